// HoSceneMahjong: the tile-pair solitaire scene, made when the templates
// list names "HoSceneMahjong" for a scene. It owns one board, built when the
// scene is entered or opened; the board, its tiles and rules come with the
// minigame, until then the scene has none and behaves as a plain scene.
#pragma once

#include "SceneObjects/HoScene.h"

class HoSaveStream;
class HoXmlArchive;

// The board of tiles; its layout and rules come with the minigame.
class HoMahjongBoard {
public:
    virtual ~HoMahjongBoard() = default;
};

class HoSceneMahjong : public HoScene {
public:
    explicit HoSceneMahjong(HoContent* owningContent) : HoScene(owningContent) {}
    ~HoSceneMahjong() override;

    void tick() override;
    void setup() override;
    void unloadResources() override;
    bool findCustomHint() override;
    void onEnter() override;
    void onEntered() override;
    void onOpen() override;
    void onOpened() override;
    bool serializeBinary(HoSaveStream& stream) override;
    bool serializeXml(HoXmlArchive& archive) override;

    HoMahjongBoard* board = nullptr;  // owned; made when the scene is entered or opened
};
