// HoInventoryItem: an item the player collects into the inventory bar and
// uses on scene elements.
//
// The content owns its items and finds them by interned name
// (HoContent::findInventoryItem); the inventory list makes them at start-up
// (HoContentInventory.cpp) and the bar keeps the picked ones in pick order.
// Elements stand for an item through their `inventory` value; an item made
// of numbered pieces ("key_01", "key_02") counts its pieces in `total_count`
// and `max_count` as the scenes that hold them are set up. Scripts read and
// write the item's values through its property table (getProperty), then
// through its named values.
//
// This class is also the plain kind (0) and the base of the other kinds:
// apparatus and group items (HoAparatusInventoryItem.h), plus items
// (HoPlusInventoryItem.h) and the interactive hidden-object item. Each kind
// overrides the virtual operations it draws or lays out differently.
//
// Pieces: at most kMaxPieces; a piece number above that is refused with a
// message, and the save forms always carry exactly kMaxPieces flags.
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"
#include "Script/ENamedValue.h"
#include "Script/EValue.h"

#include <iterator>
#include <string>
#include <type_traits>

class ESceneElement;
class HoContent;
class HoFigure;
class HoScene;
class HoParticleSystemInstance;
class HoSaveStream;
class HoTexture;
class HoXmlArchive;

class HoInventoryItem {
public:
    enum Kind : int {
        kKindPlain = 0,
        kKindAparatus = 1,  // drawn between two layers of the hud
        kKindIho = 2,       // an interactive hidden-object item
        kKindPlus = 3,      // opens a scene of its own (plus items)
        kKindGroup = 4,     // drawn as groups of the inventory scene
    };
    static constexpr int kMaxPieces = 16;

    // An item named itemName (interned here) of content (may be null in
    // tools and tests); every number 0, nothing picked or used, laid out
    // once.
    explicit HoInventoryItem(const char* itemName, HoContent* owningContent = nullptr, int itemKind = kKindPlain);
    virtual ~HoInventoryItem();

    HoInventoryItem(const HoInventoryItem&) = delete;
    HoInventoryItem& operator=(const HoInventoryItem&) = delete;

    // --- Virtual operations ---
    // Finds the pictures (not yet held) and starts the hover particle.
    virtual void resolveImages();
    // Holds the pictures while the item shows in the bar or an element
    // showing it is loaded. Each call is one hold; releaseResources gives one
    // back, and the pictures go with the last.
    virtual void acquireResources();
    virtual void releaseResources();
    // The bar layout of one tick: hover hooks, slot animation, box, slide,
    // appear factor, upscale and particle.
    virtual void updateInBar();
    // Draws the item in the bar; upscaleSize scales the hover enlargement.
    virtual void render(float upscaleSize);
    // Picked: amount more (or fewer) pieces, between 0 and `max_count`;
    // piece (1-based, 0 for none) marks that piece of a complex item. Into
    // the bar, then `on_picked_inventory_item`.
    virtual void take(int amount, int piece);
    // Not picked any more: out of the bar and out of the hand.
    virtual void untake();
    // Used up: out of the bar and the hand, `on_use_inventory`, resources
    // given back.
    virtual void use();
    // The value slot of a built-in property (interned name): "name",
    // "picked", "used", "count", "max_count", "total_count", "index", "x",
    // "y", "on_hovering", "on_hover", "on_mouse_out", "hover_pointer"; null
    // for any other name.
    virtual EValue* getProperty(const char* propertyName);
    // The saved state, both ways, one path per field.
    virtual bool serializeBinary(HoSaveStream& stream);
    virtual bool serializeXml(HoXmlArchive& archive);
    // Adds the interned picture names of the item to names (no duplicates).
    virtual void collectTextures(EArray<const char*>& names);

    // The hover hooks of one layout: on_hover once on entering, on_hovering
    // while staying, on_mouse_out once on leaving (not while busy).
    void dispatchHover();

    // One more piece found in a scene being set up: `total_count` becomes
    // its rounded value plus one and `max_count` the same; a numbered piece
    // marks the item complex (never cleared here).
    void addPiece(bool numberedPiece);

    // The values, rounded half away from zero.
    bool isPicked() const;
    bool isUsed() const;
    int totalCount() const;
    // Centre of the item's box in the bar.
    float boxCentreX() const { return boxLeft + boxWidth * 0.5f; }
    float boxCentreY() const { return boxTop + boxHeight * 0.5f; }
    float homeCentreX() const { return homeX + boxWidth * 0.5f; }
    float homeCentreY() const { return homeY + boxHeight * 0.5f; }
    // Draws a picture white with normal blending into the box scaled by S.
    void drawIntoBox(HoTexture* picture, float scale, float drawAlpha) const;

    // The item name an element name stands for: without a numbered-piece
    // suffix ("_" and two digits) when the name is longer than three
    // characters; numberedPiece tells whether one was removed.
    static std::string itemNameOf(const char* elementName, bool* numberedPiece = nullptr);
    // The piece number an element name ends in ("_" and two digits, name
    // longer than three characters), else 0.
    static int pieceNumberOf(const char* elementName);

    const char* name;  // interned
    HoContent* content;
    int kind = kKindPlain;
    EValue nameValue;  // vtText
    EValue pickedValue;
    EValue usedValue;
    EValue countValue;
    EValue maxCountValue;
    EValue totalCountValue;
    EValue indexValue;
    EValue xValue;
    EValue yValue;
    EValue onHovering;
    EValue onHover;
    EValue onMouseOut;
    // Per hover hook (in kItemHoverHooks' order): the interned name of the
    // inventory scene's function it waits for. Start-up sets the
    // `s_inventory_item_*` default of every hook no script set; the sweep
    // sets the name of the function a hook held when that scene's script
    // went (a `goto_clean`, a lazy unload). The hook takes the function of
    // that name once the scene's script is initialised again, unless a
    // script gave it a function meanwhile (HoContent::bindInventoryItemHooks).
    const char* hookWaitsFor[3] = {};
    EValue hoverPointer;
    // Plus items only (HoPlusInventoryItem answers them as properties).
    EValue stateValue;
    EValue markActive;
    EValue isPlusValue;
    EValue disableScene;
    EValue disableTemplate;

    // Bar layout.
    float displayedSlot = -1.0f;
    int barSlot = -1;
    float boxLeft = 0.0f;
    float boxTop = 0.0f;
    float boxWidth = 0.0f;
    float boxHeight = 0.0f;
    float slideFrom = 0.0f;
    float slideTo = 0.0f;
    float wobble = 0.0f;
    bool wobbleRight = false;
    float homeX = 0.0f;
    float homeY = 0.0f;
    float upscale = 0.0f;
    bool hovered = false;
    bool slideStart = false;
    bool noSlide = false;
    float alpha = 0.0f;
    float alphaTarget = 0.0f;
    float appearFactor = 0.0f;
    int flights = 0;  // picking flights still in the air
    HoKept<HoParticleSystemInstance> hoverParticle;  // null once its source went
    bool particleOn = false;

    HoTexture* image = nullptr;
    HoTexture* pieceImages[kMaxPieces] = {};
    bool piecePicked[kMaxPieces] = {};
    bool complex = false;       // collected in numbered pieces
    bool imagesResolved = false;
    bool loaded = false;
    EArray<HoKept<ESceneElement>> targets;  // elements it can be used on this tick
    EPropertiesArray properties;     // named values scripts add
    // The frame drawn around the item (system scene "inventory_frame" with
    // its `ROOT`): copies of its groups `back` (behind the picture) and
    // `count` (by the piece counter), owned, while the item is loaded.
    HoScene* frameScene = nullptr;
    HoKept<ESceneElement> frameRoot;
    HoFigure* backFigure = nullptr;
    HoFigure* countFigure = nullptr;

    // acquireResources calls not yet given back.
    int resourceHolds() const { return holds; }
    unsigned uses() const { return uses_; }
    // Gives back every hold at once (the item is used up or destroyed).
    void releaseAllResources();
    // The bar keeps at most one hold of its own while it shows the item:
    // taken by its layout (or a loaded save) when nothing holds the
    // pictures, or handed over by an element unloading while the item is
    // picked. untake and use give it back.
    void acquireForBar();
    bool barHoldsPictures() const { return barHold_; }
    // An element whose load held the item unloads: the hold goes back, or
    // to the bar while the bar shows the item. A used item is off the bar:
    // the hold goes back (a hold taken before a use went with it: the
    // element compares `uses`).
    void releaseElementHold();

protected:
    // One more hold; true when the pictures are still to be loaded.
    bool addHold();
    // One hold less; true when that was the last and the pictures are loaded.
    bool dropHold();

    // A number of "data/game.cfg" (the fallback without an engine).
    float setting(const char* key, float fallback) const;
    // A switch of "data/game.cfg", on when not 0 (off when missing): a
    // number or a word such as true.
    bool switchOn(const char* key) const;
    // "data/<content>/<inventory path><name><suffix>.png", the path read
    // with the pictures' default.
    std::string picturePath(const char* itemName, const char* suffix) const;
    // The band element's `a` value (1 without one).
    float bandAlpha() const;
    // Loads the frame scene as it is and copies its groups (none without
    // its root).
    void loadFrame();
    // Drops the figures of a frame whose elements went and loads it again.
    void reloadGoneFrame();
    // Starts the hover sparks from the particles scene's emitter, unless
    // they run or there is none.
    void spawnHoverParticle();
    // A figure on scene without an element holding a copy of every
    // top-level element of the group groupName, placed relative to root and
    // sized so that the root fits the item's box; null without the group.
    // The copies draw with childScene when one is given (else scene).
    HoFigure* copyFramePieces(HoScene* scene, ESceneElement* root, const char* groupName, HoScene* childScene) const;
    // The box size the bar layout gives every item (settings only).
    float layoutBoxWidth() const;
    float layoutBoxHeight() const;
    // Places a frame figure at the box centre with scale S and draws it.
    void drawFrameFigure(HoFigure* figure, float scale, float drawAlpha) const;
    // Reports a piece number above kMaxPieces once per item.
    void refusePiece(int piece) const;
    // The pictures resolveImages found are held by acquireResources.
    bool picturesHeld_ = false;

private:
    // Gives back the bar's own hold, if it keeps one.
    void releaseBarHold();

    int holds = 0;
    bool barHold_ = false;  // one of the holds is the bar's
    unsigned uses_ = 0;     // each use gives back every hold
};

// The item's hover hooks, in the order of HoInventoryItem::hookWaitsFor.
inline constexpr EValue HoInventoryItem::*kItemHoverHooks[] = {&HoInventoryItem::onHovering, &HoInventoryItem::onHover,
                                                              &HoInventoryItem::onMouseOut};
static_assert(std::extent_v<decltype(HoInventoryItem::hookWaitsFor)> == std::size(kItemHoverHooks));
