// HoMahjongBoard: the board of the tile-pair solitaire scene (HoSceneMahjong).
//
// The board lays out a mirror-symmetric stack of tiles over the scene's
// "table" element, gives the tiles types in pairs that can all be removed,
// and lets the player take away two free tiles of one type at a time. A tile
// covers one column and two half-tile rows of a layer's cell grid; it is free
// when nothing lies on it and its left or its right side is open.
//
// Tiles (EFigure) are scene elements the board makes and owns: they sit in
// the scene's element array and draw list while they live and take their
// pictures from the scene's "mj_normal_..." and "mj_special_..." templates.
// Tile objects move between the pool (off the board), the placed list (on
// the board, in placement order) and the removed list (exploding, counting
// down to deletion); a new layout reuses them.
//
// Layouts and types draw only from the C run-time generator
// (KRandom::crtRand), in a fixed order, so a seeded run repeats a board.
// Layouts that cannot be filled or cleared are retried a bounded number of
// times; after that the board keeps what it has, with a logged message.
//
// Files: HoMahjongBoard.cpp (the board, its tick, input, matching and
// events), HoMahjongLayout.cpp (layers, placement, the layout generator and
// the type assignment). Main thread only.
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"
#include "SceneObjects/ESceneElement.h"

#include <functional>
#include <memory>
#include <vector>

class HoGoing;
class HoMahjongBoard;
class HoMahjongLayer;
class HoReferenceVisitor;
class HoSceneMahjong;
class HoScriptFunction;
struct HoMahjongCell;

// One tile. Deleting it takes it out of its scene's element array and draw
// list first.
class EFigure : public ESceneElement {
public:
    EFigure();
    ~EFigure() override;
    // A tile shows its template's picture, which the template holds: the
    // tile itself loads and releases nothing.
    void loadResources() override {}
    void unloadResources() override { deleteEffects(); }

    HoMahjongCell* topCell = nullptr;
    HoMahjongCell* bottomCell = nullptr;
    bool assigned = false;  // scratch mark of the type assignment
    bool special = false;
    int type = 0;           // index among the normal, or the special, templates
    HoMahjongLayer* layer = nullptr;
    int countdown = 0;      // ticks a removed tile waits before it is deleted
};

struct HoMahjongCell {
    EFigure* tile = nullptr;
    int column = 0, row = 0;
    HoMahjongCell* left = nullptr;   // same row, previous column
    HoMahjongCell* right = nullptr;  // same row, next column
    HoMahjongCell* above = nullptr;  // same position in the upper layer
};

// One layer of cells. The board owns the bottom layer; each layer owns the
// one above it, and deleting a layer deletes those above it first.
class HoMahjongLayer {
public:
    HoMahjongLayer(HoMahjongBoard* owner, HoMahjongLayer* below);
    ~HoMahjongLayer();
    HoMahjongLayer(const HoMahjongLayer&) = delete;
    HoMahjongLayer& operator=(const HoMahjongLayer&) = delete;

    // Places a pool tile on cell index (row x columns + column), covering it
    // and the cell below (or above) it; a tile without support from the
    // layer below drops to that layer. True when a tile was placed.
    bool placeTile(int cellIndex);
    // Places (x, y) and, when that succeeds, the three mirror positions.
    bool placeMirrored(int x, int y);
    // Adds a layer on top of this one (which must have none).
    HoMahjongLayer* addUpper();
    HoMahjongCell* cellAt(int column, int row);
    // The "z" of a tile whose top cell is (column, row).
    float tileDepth(int column, int row) const;

    int index = 0;
    HoMahjongLayer* lower = nullptr;
    HoMahjongLayer* upper = nullptr;  // owned
    ESceneElement* element = nullptr; // owned; a hidden copy of the table (null once handed to the board to go)
    std::vector<HoMahjongCell> cells; // row-major
    HoMahjongBoard* board;
    EArray<EFigure*> tiles;
    ESceneElement* face = nullptr;    // owned; the size of a tile face for hit tests
};

class HoMahjongBoard {
public:
    // Ticks a removed tile waits before it is deleted.
    static constexpr int kRemovedCountdown = 100;
    // Single placement tries of one layout that may fail before the layout
    // stops growing and keeps fewer tiles.
    static constexpr int kMaxFailedTries = 2000;
    // New layouts the type assignment may ask for before it keeps what it
    // could pair and drops the rest.
    static constexpr int kMaxRelayouts = 8;
    // The most tiles a layout asks for; larger requests are cut down.
    static constexpr int kMaxTiles = 1000;
    // The fewest tiles a new board is given.
    static constexpr int kMinNewBoardTiles = 10;

    // What a layout is made for: a new board (at least kMinNewBoardTiles),
    // or the tiles in play laid out again (their number kept).
    enum class LayoutOf { kNewBoard, kTilesInPlay };

    explicit HoMahjongBoard(HoSceneMahjong* owner);
    ~HoMahjongBoard();
    HoMahjongBoard(const HoMahjongBoard&) = delete;
    HoMahjongBoard& operator=(const HoMahjongBoard&) = delete;

    // --- Layout (HoMahjongLayout.cpp) ---
    void generateLayout(int count, int maxLayers, LayoutOf purpose = LayoutOf::kNewBoard);
    void assignTypes(int attempts, int specialPairs);
    // Puts every placed tile at its position at once.
    void placeAll();
    bool isFreeForAssignment(const EFigure* tile) const;
    HoMahjongLayer* topLayer() const;

    // --- Play (HoMahjongBoard.cpp) ---
    void tick();
    void handleInput();
    void clickTile(EFigure* tile, bool free);
    bool isFree(const EFigure* tile) const;
    // The first free pair in the order the hint and the stuck test use.
    bool findFreePair(EFigure*& first, EFigure*& second) const;
    // The tiles fly together and are laid out again: the tiles in play, or
    // a new board where they cannot come free otherwise.
    void gather(LayoutOf layout = LayoutOf::kTilesInPlay);
    void spread();
    // The local position of a tile's top cell in its layer.
    void cellPosition(const EFigure* tile, float& x, float& y) const;
    void clearSelection();
    // Tiles on the board.
    int tileCount() const { return placed.count; }
    // False once the board left play: it was made without a table or
    // templates, or one of them went (the board is then inert until its
    // scene makes a new one).
    bool valid() const { return valid_; }
    // Valid, its scene's board, and no rebuild of it waiting. What the board
    // holds across a call into a script is only read again while this holds.
    bool inPlay() const;
    // The pairs of the last assignment, two tiles each, in an order in which
    // they can be taken away; the last of them is the first special pair
    // when the board has special pairs.
    const EArray<EFigure*>& assignedPairs() const { return pairs_; }

    // The element and event names the board uses.
    static constexpr const char* kStateVariable = "#e_mahjong_private_saved";

    HoSceneMahjong* scene;
    // The scene's elements the board plays over (shown by the board's
    // holder row, whose drop retires the board should one go first).
    EArray<HoKept<ESceneElement>> normalTemplates;
    EArray<HoKept<ESceneElement>> specialTemplates;
    HoKept<ESceneElement> table;
    float boardWidth = 0, boardHeight = 0;
    float boardScaleX = 1, boardScaleY = 1;
    float tileWidth = 0, tileHeight = 0;
    float stepX = 0, stepY = 0;
    float xOffset = 20, yOffset = 10, xShadow = 0, yShadow = 0;
    int columns = 15, rows = 15;
    HoMahjongLayer* bottomLayer = nullptr;  // owned
    EFigure* selected = nullptr;
    bool busy = false;
    HoKept<ESceneElement> selection;
    // The selection and the elements hanging from it at setup, parents
    // first: the scene's elements, which may go before the board does.
    std::vector<HoKept<ESceneElement>> selectionParts;
    HoKept<HoScriptFunction> onSelect;
    HoKept<HoScriptFunction> onBadSelect;
    HoKept<HoScriptFunction> onMatchNormal;
    HoKept<HoScriptFunction> onMatchSpecial;
    HoKept<HoScriptFunction> onFinish;
    bool active = false;
    // Set by retire: the board calls no more events, leaves the scene's
    // elements alone and is no longer valid; it is freed once its walk is
    // over.
    bool retired = false;
    // The scene drops the board while one of its events may be on the stack
    // (a handler rebuilt or unloaded the scene), or the sweep takes away its
    // table, selection or a template: the selection goes back under the
    // table now, as the scene's elements may go before the board does, and
    // the board leaves play.
    void retire();

    // --- Lifetimes (Gameplay/HoReferenceHolders.h) ---
    // Shows the scene's elements the board plays over to visitor.
    void visitReferences(HoReferenceVisitor& visitor);
    // Takes the board's tiles and hidden layer copies out of the scene's
    // lists (a retired board draws and ticks nothing more), adds them and
    // the board to going and marks them dead for the lifetime check.
    void unlinkInto(HoGoing& going);

    // The tile lists; every tile object is in exactly one of them.
    EArray<EFigure*> placed;
    EArray<EFigure*> pool;
    EArray<EFigure*> removed;
    // Moves of a gather or spread still running.
    int pendingMoves = 0;
    // What the running gather lays out once its tiles have met.
    LayoutOf gatherLayout = LayoutOf::kTilesInPlay;

    // Every tile (placed, in the pool, removed) and every layer's copy of
    // the table and tile face.
    void forEachPieceElement(const std::function<void(ESceneElement&)>& f);

    // Detaches a placed tile: its cells drop it and it leaves its layer and
    // the placed list; its layer becomes the bottom layer, which it then
    // hangs from (an upper layer may go while the tile lives on).
    void detachTile(EFigure* tile);
    // A tile goes to the removed list to be deleted after countdown ticks.
    void retireTile(EFigure* tile, int countdown);
    // Tiles and layer copies that go while the board plays on: they leave
    // the scene, every holder lets go of them (a script value from
    // `elements_by_name` or `if_parent`) and they wait in the content's
    // limbo until the frame ends.
    void letGo(const std::vector<EFigure*>& tiles, const std::vector<ESceneElement*>& copies);

private:
    bool valid_ = false;
    // The assignment's scratch lists, kept between calls.
    EArray<EFigure*> candidates_;
    EArray<EFigure*> blocked_;
    EArray<EFigure*> pairs_;
    // The explosion settings of this board's tiles (see explosionNumbers).
    std::unique_ptr<HoScriptFunction> explosionSettings_;

    // False when tiles were left over (unless they may be dropped).
    // One assignment attempt; specialPairs is settled by the first one.
    bool assignOnce(int& specialPairs, bool keepLeftovers);
    // centreDealt: the deal took the centre tile and the one on it into its
    // pairs (the first special pair is then the pair dealt last).
    void assignSpecialPairs(int specialPairs, bool centreDealt);
    void setTilePicture(EFigure* tile, bool special, int type);
    void select(EFigure* tile);
    void removePair(EFigure* first, EFigure* second);
    void writeState();
    // Calls an event of the scene's script; false when the board left play
    // meanwhile (the caller then stops its step for the frame).
    bool callEvent(HoScriptFunction* function);
    void moveTile(EFigure* tile, float x, float y, void (*done)(HoEffect*));
    void explode(EFigure* tile);
    static void onMoveDone(HoEffect* effect);
    static void onGatherMoveDone(HoEffect* effect);
    static void onExplosionDone(HoEffect* effect);
    // Two tiles left and no free pair: one of them steps aside.
    void separateLastTwo();
    // Where the tile steps aside to (two cells right, at the right edge two
    // left); false when the board has no room for it there.
    bool stepAsideCells(const EFigure* tile, HoMahjongCell*& top, HoMahjongCell*& bottom) const;
};
