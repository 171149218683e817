// HoSceneMahjong: the tile-pair solitaire scene, made when the templates
// list names "HoSceneMahjong" for a scene.
//
// The scene owns one board (HoMahjongBoard.h), built again whenever the
// scene is entered or opened and whenever a script calls the native
// "e_mahjong_reset" (level); input reaches the board once the scene is fully
// entered or opened, or at once after a reset with a level. Scripts hear
// about the play through the events "e_mj_on_select", "e_mj_on_bad_select",
// "e_mj_on_match_normal", "e_mj_on_match_special" and "e_mj_on_finish".
// When the content's main scene is a hidden-object scene, the special pairs
// follow the objects still to find there, and each special pair matched
// finds the next one.
//
// The scene saves nothing, not even what a plain scene saves: a board is
// always made anew. Main thread only.
#pragma once

#include "Core/HoLiveObjects.h"
#include "SceneObjects/HoScene.h"

class HoMahjongBoard;
class HoSaveStream;
class HoXmlArchive;

class HoSceneMahjong : public HoScene {
public:
    explicit HoSceneMahjong(HoContent* owningContent) : HoScene(owningContent) { liveobjects::madeWhole(this); }
    ~HoSceneMahjong() override;

    void tick() override;
    void setup() override;
    void unloadResources() override;
    // The board's tiles are elements of the scene: they go before the rest.
    void clear() override;
    // A rebuild by `goto_clean` drops the board while the old elements and
    // script are still listed.
    void dropGameState() override;
    // Shows every reference the live board keeps (Gameplay/HoReferenceHolders.h).
    void visitBoardReferences(HoReferenceVisitor& visitor) override;
    // The tiles and layer copies of the live board.
    void forEachBoardPiece(const std::function<void(ESceneElement&)>& f) override;
    // Marks a free pair with the first two normal templates and offers them
    // to the content's hint search; false without a free pair.
    bool findCustomHint() override;
    void onEnter() override;
    void onEntered() override;
    void onOpen() override;
    void onOpened() override;
    bool serializeBinary(HoSaveStream& stream) override;
    bool serializeXml(HoXmlArchive& archive) override;

    // Makes a new board for level (0: the objects left in a hidden-object
    // main scene, else 12; the board then waits to be activated). Asked for
    // while the board is at work (from one of its events), it happens when
    // that work is done.
    void rebuildBoard(int level);
    void activateBoard();
    // A rebuild asked for while the board was at work waits for its end.
    bool rebuildPending() const { return rebuildPending_; }

    HoMahjongBoard* board = nullptr;  // owned; made when the scene is entered or opened

private:
    void applyPendingRebuild();
    // A board the sweep took out of play (its table or a template went)
    // leaves the scene once its walk is over.
    void dropBoardOutOfPlay();
    // Retires the board: it leaves the scene's lists, is swept out of every
    // holder and waits in the content's limbo until the end of the frame,
    // as its walk may be on the stack (an event's handler rebuilt or
    // unloaded the scene).
    void dropBoard();
    // Open while the board is at work: a rebuild asked for meanwhile waits.
    int boardWalks_ = 0;
    bool rebuildPending_ = false;
    int pendingLevel_ = 0;
};
