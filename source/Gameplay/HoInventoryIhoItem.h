// HoInventoryIhoItem: one item of the bar of an interactive hidden-object
// scene (HoSceneIho), made from a silhouette element "sil_<name>" of that
// scene. Its pieces are the scene's "iho_<name>" elements (and those of its
// zoom zones); each piece found lands in the item, and once all are there
// the item can be taken from the bar into the pointer and used, after which
// it shrinks away and leaves the bar.
//
// The item is drawn as its silhouette's picture fitted into a bar slot,
// with the collected pieces' pictures over it and a "found/total" counter.
#pragma once

#include "Core/EArray.h"
#include "Gameplay/HoInventoryItem.h"
#include "SceneObjects/ESceneElementTransform.h"

class ESceneElement;
class HoSaveStream;
class HoSceneIho;
class HoXmlArchive;

class HoInventoryIhoItem : public HoInventoryItem {
public:
    static constexpr int kKind = 2;

    struct Piece {
        HoKept<ESceneElement> picked;   // drawn over the item once collected
        HoKept<ESceneElement> element;  // the "iho_" element
        const char* name = nullptr;        // interned element name
        bool isPicked = false;
        bool flying = false;  // a picking flight carries it to the item
    };

    HoInventoryIhoItem(HoSceneIho* scene, ESceneElement* silhouetteElement);
    ~HoInventoryIhoItem() override;

    // Collected piece by piece (landPiece), never taken whole.
    void take(int amount, int piece) override;
    // Taken back or used: the item shrinks out of the bar.
    void untake() override;
    void use() override;

    // Fits the item into its bar slot (every tick, from the scene).
    void resolveImages() override;
    // Registers an "iho_" element as a piece; total_count counts it always.
    void addPiece(ESceneElement* element);
    // A picking flight of one of its pieces landed.
    void landPiece(ESceneElement* element);
    // Per tick from the bar: shrink, spread, hover and click, placement.
    void layoutInBar(float left, float top, bool inputAllowed);
    // Copies the transform into element's world transform and hides the
    // element in its scene (the item draws it); returns it.
    ESceneElement* applyTransform(ESceneElement* element);
    void shrinkAway();
    void startSpread(float duration);
    // Draws the item in the bar (its own size rules: no upscale argument).
    using HoInventoryItem::render;
    void render();
    bool serializeBinary(HoSaveStream& stream) override;
    bool serializeXml(HoXmlArchive& archive) override;

    Piece* findPiece(const char* elementName) const;

    ESceneElementTransform transform;
    HoSceneIho* iho;
    HoKept<ESceneElement> silhouette;
    bool inHand = false;
    float shrinkDuration = 0.0f;
    float shrinkTimer = -1.0f;
    float spreadDuration = 0.0f;
    float spreadTimer = -1.0f;
    int usedTick = 0;
    bool shownInBar = false;
    float maxUpscale = 1.0f;
    EArray<Piece*> pieces;  // owned
    // The item box is the base's (boxLeft, boxTop, boxWidth, boxHeight,
    // also its home, where picking flights land); upscale is its hover
    // growth, 1 at rest.

private:
    // Puts the box (and the home of picking flights) around the transform's
    // centre.
    void placeBox();
    // Sets the transform's size to the box times f, its scale to the
    // silhouette's size over that (0 for an empty size).
    void sizeTransform(float f);
    // Draws element's picture (frame of its animation time) into the
    // transform's corners.
    void drawInTransform(ESceneElement* element);
};
