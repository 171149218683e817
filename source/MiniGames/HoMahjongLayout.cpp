// The mahjong board's layers and layouts: placing tiles with support from
// the layer below, the random mirror-symmetric layout generator, the floor
// shading of lower layers, and the type assignment that pairs tiles so that
// the board can be cleared.
#include "MiniGames/HoMahjongBoard.h"

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Gameplay/HoRetired.h"
#include "Gameplay/HoSceneHo.h"
#include "Kit/Base/KRandom.h"
#include "Kit/Base/KSystem.h"
#include "Core/HoMessages.h"
#include "MiniGames/HoSceneMahjong.h"
#include "Script/HoScriptContext.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

float numberOf(const EValue& value, float fallback = 0.0f) { return value.numberOr(fallback); }

// Makes element part of the scene: it is ticked and drawn from now on.
void joinScene(HoScene* scene, ESceneElement* element)
{
    // A tile that went back to the pool keeps its entries here, since detachTile does not take it
    // out of the scene. Without the two tests each new layout would list it a second time.
    if (!scene->elements().contains(element))
        scene->elements().add(element);
    if (!scene->drawList.contains(element))
        scene->drawList.add(element);
    element->placedInDrawList = true;
}

// May run twice for one tile: letGo calls it, and the tile's destructor calls it again when its
// scene is still set. The second run then has nothing left to take out.
void leaveScene(HoScene* scene, ESceneElement* element)
{
    scene->elements().remove(element);
    scene->drawList.remove(element);
    element->placedInDrawList = false;
}

// The parent pointer and the parent's name are set together, so the two cannot disagree; a null
// parent clears both.
void setParent(ESceneElement* element, ESceneElement* parent)
{
    element->parent = parent;
    element->parentName = parent != nullptr ? parent->name : nullptr;
}

// A hidden copy of source, a child of parent, that shows nothing: the board
// uses it only for its place and size.
ESceneElement* hiddenCopy(HoScene* scene, const ESceneElement* source, ESceneElement* parent)
{
    ESceneElement* copy = ESceneElement::constructCopy(*source);
    copy->scene = scene;
    copy->sceneValue.setScene(scene);
    copy->name = internName("");
    copy->nameValue.setText(copy->name);
    // Whatever the copy took over from source as resource, picture and hotspots is cleared before
    // it joins the scene, which comes last so that the lists receive it fully set up.
    copy->resourceName = nullptr;
    copy->renderable = nullptr;
    copy->ownRenderable = nullptr;
    copy->hotspots = nullptr;
    copy->hotspotCount = 0;
    copy->visible = false;
    copy->changed = true;
    // Its "z" is a depth of its own, not one added to its parent's.
    copy->inherit[kInheritDepth] = false;
    setParent(copy, parent);
    joinScene(scene, copy);
    return copy;
}

void report(const std::string& message)
{
    // The log is the fallback when HoMessages::report returns false.
    if (!HoMessages::report(message.c_str()))
        KSystem::log("%s", message.c_str());
}

// The content's main scene when it is a hidden-object scene.
HoSceneHo* hiddenObjectMainScene(const HoScene* scene)
{
    // Null both without content and when the main scene is of another kind; assignOnce then takes
    // its number of special pairs from the tiles.
    return scene->content != nullptr ? dynamic_cast<HoSceneHo*>(scene->content->mainScene()) : nullptr;
}

} // namespace

// --- Tiles ---------------------------------------------------------------------------------

EFigure::EFigure()
{
    liveobjects::madeWhole(this);
    // The position starts as plain numbers because the first placement reads it back and keeps it.
    x.setNumber(0.0f);
    y.setNumber(0.0f);
}

EFigure::~EFigure()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
    if (scene != nullptr)
        leaveScene(scene, this);
}

// --- Lifetimes -----------------------------------------------------------------------------

void HoMahjongBoard::unlinkInto(HoGoing& going)
{
    going.addObject(this);
    liveobjects::markDead(this);
    // Takes one element out of the scene and marks it dead without deleting it. Null is let
    // through because a layer may already have given up its face and element.
    auto goes = [this, &going](ESceneElement* element) {
        if (element == nullptr)
            return;
        leaveScene(scene, element);
        going.addObject(element);
        liveobjects::markDead(element);
    };
    // The layers' own tile lists are not walked: they repeat tiles that are in the placed list,
    // which would then be added twice.
    for (EArray<EFigure*>* list : {&placed, &pool, &removed}) {
        for (EFigure* tile : *list)
            goes(tile);
    }
    for (HoMahjongLayer* layer = bottomLayer; layer != nullptr; layer = layer->upper) {
        goes(layer->face);
        goes(layer->element);
    }
}

void HoMahjongBoard::letGo(const std::vector<EFigure*>& tiles, const std::vector<ESceneElement*>& copies)
{
    // A layout calls this even when it had no empty layer to drop, and the early return spares it
    // a sweep. The board's own lists and layers are not touched here, so the caller must have
    // dropped its pointers first.
    if (tiles.empty() && copies.empty())
        return;
    HoGoing going;
    for (EFigure* tile : tiles) {
        leaveScene(scene, tile);
        going.addObject(tile);
        liveobjects::markDead(tile);
    }
    for (ESceneElement* copy : copies) {
        leaveScene(scene, copy);
        going.addObject(copy);
        liveobjects::markDead(copy);
    }
    // The sweep comes after the whole batch is marked and before anything is retired or deleted,
    // so one pass covers all of it while the objects still exist. Without content there is no
    // limbo, and they are deleted at once.
    HoContent* content = scene->content;
    if (content != nullptr)
        content->sweepReferencesInto(going);
    for (EFigure* tile : tiles) {
        if (content != nullptr)
            content->retiredObjects().retire(tile);
        else
            delete tile;
    }
    for (ESceneElement* copy : copies) {
        if (content != nullptr)
            content->retiredObjects().retire(copy);
        else
            delete copy;
    }
}

// --- Layers --------------------------------------------------------------------------------

HoMahjongLayer::HoMahjongLayer(HoMahjongBoard* owner, HoMahjongLayer* below) : lower(below), board(owner)
{
    const int columns = board->columns;
    const int rows = board->rows;
    index = lower != nullptr ? lower->index + 1 : 0;
    // Sized once, before any pointer to a cell is taken. Resizing it later would leave the left,
    // right and above links and the tiles' cell pointers dangling.
    cells.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            HoMahjongCell& cell = cells[static_cast<size_t>(row * columns + column)];
            cell.column = column;
            cell.row = row;
            // Neighbours lie next to each other in memory, but a row's end is an edge: with 15
            // columns, index 15 is column 0 of row 1 and has no left neighbour although index 14
            // precedes it.
            cell.left = column > 0 ? &cell - 1 : nullptr;
            cell.right = column + 1 < columns ? &cell + 1 : nullptr;
        }
    }
    // The same index means the same position in both layers, so the board's columns and rows must
    // not change while layers exist.
    if (lower != nullptr) {
        lower->upper = this;
        for (size_t i = 0; i < cells.size(); ++i)
            lower->cells[i].above = &cells[i];
    }

    HoScene* scene = board->scene;
    ESceneElement* table = board->table;
    // Each copy hangs from the one below it and the bottom one from the table, so the layers'
    // offsets add up along the chain.
    element = hiddenCopy(scene, table, lower != nullptr ? lower->element : table);
    element->transform.pivotX.setNumber(0.0f);
    element->transform.pivotY.setNumber(0.0f);
    element->width = board->boardWidth;
    element->height = board->boardHeight;
    // Layers lie one whole unit apart: with the table at 10, layer 0 is at 9 and layer 1 at 8.
    // tileDepth fits a layer's tiles into that gap.
    element->z.setNumber(numberOf(table->z) - static_cast<float>(index) - 1.0f);
    if (lower == nullptr) {
        // Goes from the table's pivot to its corner and then out by the offset. With a pivot of
        // 0.5, a table 600 wide, an offset of 20 and a scale of 1, x is -300 - 20 = -320.
        element->x.setNumber(-(numberOf(table->transform.pivotX) * table->width) - board->xOffset * board->boardScaleX);
        element->y.setNumber(numberOf(table->transform.pivotY) * table->height + board->yOffset * board->boardScaleY);
        element->sx.setNumber(board->boardScaleX);
        element->sy.setNumber(board->boardScaleY);
    } else {
        // Relative to the layer below, whose scale already carries the board's, hence the 1.0
        // below. With offsets of 20 and 10, layer 2 is shifted by (-40, 20) against layer 0.
        element->x.setNumber(-board->xOffset);
        element->y.setNumber(board->yOffset);
        element->sx.setNumber(1.0f);
        element->sy.setNumber(1.0f);
    }

    // Needs at least one normal template. The face is one column step wide and two row steps high
    // because a tile covers two cells of a column.
    face = hiddenCopy(scene, board->normalTemplates[0], element);
    face->width = board->stepX;
    face->height = 2.0f * board->stepY;
    face->sx.setNumber(1.0f);
    face->sy.setNumber(1.0f);
}

HoMahjongLayer::~HoMahjongLayer()
{
    delete upper;
    upper = nullptr;
    // detachTile takes the tile out of this list, which is what ends the loop. retireTile then
    // moves it to the removed list, so the tile object outlives its layer.
    while (tiles.count > 0) {
        EFigure* tile = tiles.items[tiles.count - 1];
        board->detachTile(tile);
        board->retireTile(tile, 0);
    }
    if (lower != nullptr) {
        lower->upper = nullptr;
        for (HoMahjongCell& cell : lower->cells)
            cell.above = nullptr;
    }
    HoScene* scene = board->scene;
    // The face goes before the element it hangs from. Both are null when generateLayout has taken
    // them over for letGo.
    for (ESceneElement* own : {face, element}) {
        if (own == nullptr)
            continue;
        leaveScene(scene, own);
        delete own;
    }
}

HoMahjongLayer* HoMahjongLayer::addUpper()
{
    // The new layer is not lost: its constructor stores it in this layer's upper, which owns it
    // from then on.
    return upper != nullptr ? upper : new HoMahjongLayer(board, this);
}

HoMahjongCell* HoMahjongLayer::cellAt(int column, int row)
{
    // Null off the grid is what lets placeTile ask for the cell beyond the first or last row.
    if (column < 0 || row < 0 || column >= board->columns || row >= board->rows)
        return nullptr;
    return &cells[static_cast<size_t>(row * board->columns + column)];
}

float HoMahjongLayer::tileDepth(int column, int row) const
{
    const float columns = static_cast<float>(board->columns);
    const float rows = static_cast<float>(board->rows);
    // Runs down each column in turn and stays below 1, so a tile does not reach the next layer's
    // depth. On 15 x 15 cells, column 2, row 3 takes off 33/225 and the last cell 224/225.
    return numberOf(element->z) - (static_cast<float>(column) * rows + static_cast<float>(row)) / (columns * rows);
}

bool HoMahjongLayer::placeTile(int cellIndex)
{
    EArray<EFigure*>& pool = board->pool;
    if (pool.count == 0 || cellIndex < 0 || cellIndex >= static_cast<int>(cells.size()))
        return false;
    HoMahjongCell* s = &cells[static_cast<size_t>(cellIndex)];
    if (s->tile != nullptr)
        return false;
    HoMahjongCell* top = nullptr;
    HoMahjongCell* bottom = nullptr;
    HoMahjongCell* below = cellAt(s->column, s->row + 1);
    HoMahjongCell* above = cellAt(s->column, s->row - 1);
    // The given cell becomes the top half if the cell below it is empty, otherwise the bottom
    // half. On 15 x 15 cells, index 112 is column 7, row 7: the tile covers rows 7 and 8, or 6 and
    // 7 when row 8 is taken.
    if (below != nullptr && below->tile == nullptr) {
        top = s;
        bottom = below;
    } else if (above != nullptr && above->tile == nullptr) {
        top = above;
        bottom = s;
    } else {
        return false;
    }
    const int topIndex = top->row * board->columns + top->column;
    // Support is tested under the top cell alone. The lower layer chooses the second cell afresh
    // and may pass the tile further down; the bottom layer needs no support, which ends the
    // recursion. It can still fail there, and then nothing is placed.
    if (lower != nullptr && lower->cells[static_cast<size_t>(topIndex)].tile == nullptr)
        return lower->placeTile(topIndex);

    EFigure* tile = pool.items[pool.count - 1];
    pool.takeAt(pool.count - 1);
    board->placed.add(tile);
    tiles.add(tile);
    HoScene* scene = board->scene;
    // The old position is carried over the initialisation: placing a tile assigns its cells, not
    // its place on screen, which placeAll sets from those cells.
    const float keptX = numberOf(tile->x);
    const float keptY = numberOf(tile->y);
    tile->initFromSceneName(scene, "");
    tile->x.setNumber(keptX);
    tile->y.setNumber(keptY);
    tile->visible = true;
    tile->inherit[kInheritDepth] = false;  // tiles are ordered by their own "z"
    setParent(tile, element);
    tile->width = board->tileWidth;
    tile->height = board->tileHeight;
    tile->sx.setNumber(1.0f);
    tile->sy.setNumber(1.0f);
    tile->transform.pivotX.setNumber(0.0f);
    tile->transform.pivotY.setNumber(0.0f);
    tile->z.setNumber(tileDepth(top->column, top->row));
    // From here the tile, its two cells, its layer and the placed list all refer to each other.
    // detachTile undoes these links, so a link added here needs its undoing there.
    tile->topCell = top;
    tile->bottomCell = bottom;
    tile->layer = this;
    top->tile = tile;
    bottom->tile = tile;
    joinScene(scene, tile);
    return true;
}

// The result speaks for the first position alone; the mirrors may fail on a taken cell or an empty
// pool, so one call places one to four tiles. On 15 x 15 cells, (3, 4) is mirrored to (11, 10),
// (11, 4) and (3, 10). Both coordinates must be on the board: placeTile sees just an index, and x
// = 15 in row 2 would mean column 0 of row 3.
bool HoMahjongLayer::placeMirrored(int x, int y)
{
    const int columns = board->columns;
    const int rows = board->rows;
    if (!placeTile(y * columns + x))
        return false;
    const int mirrorX = columns - 1 - x;
    const int mirrorY = rows - 1 - y;
    placeTile(mirrorY * columns + mirrorX);
    placeTile(y * columns + mirrorX);
    placeTile(mirrorY * columns + x);
    return true;
}

// --- Tile lists ----------------------------------------------------------------------------

void HoMahjongBoard::detachTile(EFigure* tile)
{
    // The tile keeps its old cell pointers after this, so the test protects a cell that another
    // tile has taken since.
    for (HoMahjongCell* cell : {tile->topCell, tile->bottomCell}) {
        if (cell != nullptr && cell->tile == tile)
            cell->tile = nullptr;
    }
    if (tile->layer != nullptr)
        tile->layer->tiles.remove(tile);
    placed.remove(tile);
    tile->layer = bottomLayer;
    // Its "x" and "y" are kept, as a placement keeps them; an exploding tile
    // is drawn by its explosion, which started where the tile was.
    if (bottomLayer != nullptr) {
        setParent(tile, bottomLayer->element);
        tile->changed = true;
    }
}

// Only adds to the removed list: the caller must have taken the tile out of the placed list or the
// pool first. With a countdown of 0 the tile is hidden at once; otherwise it stays visible while
// it waits.
void HoMahjongBoard::retireTile(EFigure* tile, int countdown)
{
    tile->countdown = countdown;
    if (countdown == 0)
        tile->visible = false;
    // The selection must not go on pointing at a tile that is waiting to be deleted.
    if (selected == tile)
        clearSelection();
    removed.add(tile);
}

HoMahjongLayer* HoMahjongBoard::topLayer() const
{
    HoMahjongLayer* layer = bottomLayer;
    while (layer != nullptr && layer->upper != nullptr)
        layer = layer->upper;
    return layer;
}

// --- Layout --------------------------------------------------------------------------------

void HoMahjongBoard::generateLayout(int count, int maxLayers, LayoutOf purpose)
{
    if (!valid_)
        return;
    // Only a count of 0 means "as many as now"; for a new board any other
    // count, a negative one too, is raised to the smallest board below.
    int n = count != 0 ? count : placed.count;
    if (n == 0)
        return;
    if (n > kMaxTiles) {
        report("Mahjong board of scene '" + std::string(scene->name != nullptr ? scene->name : "?") + "': " +
               std::to_string(n) + " tiles asked for; the board makes at most " + std::to_string(kMaxTiles));
        n = kMaxTiles;
    }
    // Tiles go in pairs, so 17 becomes 18; the upper limit is even and is not passed. A negative
    // count becomes 10 for a new board, and 0 for tiles in play, which ends the call before
    // anything has changed.
    n += n % 2;
    n = std::max(n, purpose == LayoutOf::kNewBoard ? kMinNewBoardTiles : 0);
    if (n == 0)
        return;

    // Surplus tile objects go (pool tiles first); deleting waits for the
    // next tick, as a layout may be made from inside a tile's own effect.
    while (pool.count + placed.count > n) {
        if (pool.count > 0) {
            EFigure* tile = pool.items[pool.count - 1];
            pool.takeAt(pool.count - 1);
            retireTile(tile, 0);
        } else {
            EFigure* tile = placed.items[placed.count - 1];
            detachTile(tile);
            retireTile(tile, 0);
        }
    }
    // Detaching shortens the placed list, so the first item is the next one each time. After this
    // and the filling up below, the grid is empty and the pool holds exactly n tiles, which
    // placements then move to the placed list.
    while (placed.count > 0) {
        EFigure* tile = placed.items[0];
        detachTile(tile);
        pool.add(tile);
    }
    while (pool.count < n)
        pool.add(new EFigure());

    // The random choices of this layout, in their fixed order.
    const int dx = KRandom::crtRand() % 3 - 1;
    const int dy = KRandom::crtRand() % 5 - 2;
    bool directions[9];
    // Each flag is set for a remainder of 3 or 4, two cases in five, and all nine are drawn again
    // until two are set. The centre entry counts here although growth skips it, so a single
    // working direction is possible.
    for (;;) {
        int set = 0;
        for (bool& flag : directions) {
            flag = KRandom::crtRand() % 5 > 2;
            set += flag ? 1 : 0;
        }
        if (set >= 2)
            break;
    }
    static const int kOffsets[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

    // The first placements need a second layer, so these are made whatever maxLayers says; those
    // left empty are dropped at the end.
    if (bottomLayer->upper == nullptr)
        bottomLayer->addUpper()->addUpper();

    // These two must be placed first, on an empty grid: the type assignment finds the centre tile
    // and the one on it as the first two entries of the placed list. On 15 x 15 cells the index is
    // 7 x 15 + 7 = 112.
    const int centre = (rows / 2) * columns + columns / 2;
    bottomLayer->placeTile(centre);
    bottomLayer->upper->placeTile(centre);

    // With 100 tiles this gives 0 to 10 seeds. On 15 rows a seed's row is 7 minus 0 to 4, so seeds
    // start between the centre and one corner, and mirroring spreads them to the other quarters.
    const int seeds = (KRandom::crtRand() % (n + 1)) / 10;
    for (int i = 0; i < seeds; ++i) {
        const int row = rows / 2 - (KRandom::crtRand() % rows) / 3;
        const int column = columns / 2 - (KRandom::crtRand() % columns) / 3;
        bottomLayer->placeMirrored(column, row);
    }

    auto onBoard = [this](int x, int y) { return x >= 0 && y >= 0 && x < columns && y < rows; };
    int failedTries = 0;
    bool gaveUp = false;
    while (pool.count > 0 && !gaveUp) {
        // The pass covers the tiles present at its start; those it adds grow in the next pass.
        const int before = placed.count;
        for (int i = 0; i < before && pool.count > 0; ++i) {
            EFigure* tile = placed.items[i];
            const int x = tile->topCell->column;
            const int y = tile->topCell->row;
            HoMahjongLayer* layer = tile->layer;
            for (int d = 0; d < 9; ++d) {
                const int nx = x + kOffsets[d][0];
                const int ny = y + kOffsets[d][1];
                if (d != 4 && directions[d] && onBoard(nx, ny))
                    layer->placeMirrored(nx, ny);
            }
            // Keeps growth to maxLayers: with 3, layers 0 and 1 may get a layer above them and
            // layer 2 may not. The single tries further down can add layers beyond that.
            if (layer->upper == nullptr && layer->index < maxLayers - 1)
                layer->addUpper();
            if (layer->upper != nullptr && onBoard(x + dx, y + dy))
                layer->upper->placeMirrored(x + dx, y + dy);
        }
        if (placed.count != before || pool.count == 0)
            continue;
        // Stuck: single tries in the topmost layer, a new layer on top after
        // every hundred misses. A board too small for the count would miss
        // for ever, so the misses are bounded.
        for (;;) {
            // On 15 rows and columns both values run from 0 to 7, one quarter with the middle
            // lines; placeMirrored reaches the rest. A tile without support drops, so these tries
            // also fill gaps in lower layers.
            const int row = (KRandom::crtRand() % rows) / 2;
            const int column = (KRandom::crtRand() % columns) / 2;
            if (topLayer()->placeMirrored(column, row))
                break;
            // Counted over the whole layout and not reset by a hit. The limit of 2000 is tested
            // before the new layer, so at most 19 layers are added here, at misses 100 to 1900.
            ++failedTries;
            if (failedTries >= kMaxFailedTries) {
                gaveUp = true;
                break;
            }
            if (failedTries % 100 == 0)
                topLayer()->addUpper();
        }
    }
    if (gaveUp) {
        report("Mahjong board of scene '" + std::string(scene->name != nullptr ? scene->name : "?") + "': " +
               std::to_string(columns) + " x " + std::to_string(rows) + " cells hold only " +
               std::to_string(placed.count) + " of " + std::to_string(n) + " tiles; the board keeps those");
        // The unplaced tiles stay in the pool for a later layout. They may still be in the scene's
        // draw list from an earlier one, so they are hidden; placing a tile shows it again.
        for (EFigure* tile : pool)
            tile->visible = false;
    }

    // Empty layers on top go; a script value may hold their copies.
    std::vector<ESceneElement*> copies;
    for (HoMahjongLayer* top = topLayer(); top != bottomLayer && top->tiles.count == 0; top = topLayer()) {
        copies.push_back(top->face);
        copies.push_back(top->element);
        // Cleared so that the layer's destructor does not delete the two elements, which letGo
        // must first detach from every holder.
        top->face = top->element = nullptr;
        delete top;
    }
    letGo({}, copies);

    // Sorts each layer's tiles by rising depth, so higher columns come first. The placed list
    // keeps its placement order, on which the assignment relies.
    for (HoMahjongLayer* layer = bottomLayer; layer != nullptr; layer = layer->upper) {
        EArray<EFigure*>& tiles = layer->tiles;
        for (int i = 1; i < tiles.count; ++i) {
            EFigure* tile = tiles.items[i];
            const float depth = numberOf(tile->z);
            int j = i;
            for (; j > 0 && numberOf(tiles.items[j - 1]->z) > depth; --j)
                tiles.items[j] = tiles.items[j - 1];
            tiles.items[j] = tile;
        }
    }

    // Lower layers are drawn darker.
    HoScriptVariable* shadowVariable = scene->script != nullptr ? scene->script->getVariable("mj_floor_shadow") : nullptr;
    float shadow = shadowVariable != nullptr && shadowVariable->value != nullptr && shadowVariable->value->isNumber()
                       ? shadowVariable->value->number
                       : 0.3f;
    shadow = std::clamp(shadow, 0.0f, 1.0f);
    const float topIndex = static_cast<float>(topLayer()->index);
    if (shadow > 0.0f) {
        for (HoMahjongLayer* layer = bottomLayer; layer != nullptr; layer = layer->upper) {
            // The top layer gets 1 and the others fall off evenly. With three layers and a shadow
            // of 0.3 the levels are 0.8, 0.9 and 1.0 from the bottom up.
            const float level = (static_cast<float>(layer->index) + 1.0f) * shadow / (topIndex + 1.0f) + (1.0f - shadow);
            for (EFigure* tile : layer->tiles) {
                tile->r.setNumber(level);
                tile->g.setNumber(level);
                tile->b.setNumber(level);
                tile->highlight.setNumber(0.0f);
            }
        }
    }
    clearSelection();
}

void HoMahjongBoard::placeAll()
{
    for (EFigure* tile : placed) {
        float x = 0.0f;
        float y = 0.0f;
        cellPosition(tile, x, y);
        tile->holdPosition = false;
        tile->changed = true;
        tile->x.setNumber(x);
        tile->y.setNumber(y);
        // The same depth as at placement, so a value changed since then is put back.
        tile->z.setNumber(tile->layer->tileDepth(tile->topCell->column, tile->topCell->row));
    }
}

void HoMahjongBoard::cellPosition(const EFigure* tile, float& x, float& y) const
{
    // Relative to the layer's element, with rows running towards negative y: steps of 40 and 20
    // put column 2, row 3 at (80, -60).
    x = static_cast<float>(tile->topCell->column) * stepX;
    y = -static_cast<float>(tile->topCell->row) * stepY;
}

// --- Types ---------------------------------------------------------------------------------

bool HoMahjongBoard::isFreeForAssignment(const EFigure* tile) const
{
    // An assigned tile counts as already taken away. This is how the deal plays the board through
    // without removing anything.
    auto present = [](const HoMahjongCell* cell) {
        return cell != nullptr && cell->tile != nullptr && !cell->tile->assigned;
    };
    const HoMahjongCell* a = tile->topCell;
    const HoMahjongCell* b = tile->bottomCell;
    if (present(a->above) || present(b->above))
        return false;
    // Both cells lie in one column, so the edge test on the top cell holds for the bottom one too.
    // A side is open only when neither half has a neighbour there.
    if (a->left == nullptr || (!present(a->left) && !present(b->left)))
        return true;
    return a->right == nullptr || (!present(a->right) && !present(b->right));
}

void HoMahjongBoard::setTilePicture(EFigure* tile, bool special, int type)
{
    ESceneElement* source = special ? specialTemplates[type] : normalTemplates[type];
    tile->renderable = source->renderable;
    tile->imageElement = source;
    tile->special = special;
    tile->type = type;
    // This mark also opens the tile's neighbours for isFreeForAssignment, so both tiles of a pair
    // must be chosen before either gets its picture.
    tile->assigned = true;
}

// A start value of 5 gives six deals on the present layout, since the value must fall below 0
// before a new layout is made; a negative one starts with a new layout. Each of the up to 8 new
// layouts gets six deals, then one last deal drops what it cannot pair. That deal succeeds
// whatever is left, so the loop ends.
void HoMahjongBoard::assignTypes(int attempts, int specialPairs)
{
    if (!valid_)
        return;
    int relayouts = 0;
    for (;;) {
        bool lastChance = false;
        if (attempts < 0) {
            if (relayouts >= kMaxRelayouts) {
                lastChance = true;
            } else {
                // Allows one layer more than now: a top index of 2 means three layers, and the new
                // layout may grow to four.
                generateLayout(placed.count, topLayer()->index + 2, LayoutOf::kTilesInPlay);
                attempts = 5;
                ++relayouts;
            }
        }
        if (placed.count == 0)
            return;
        if (assignOnce(specialPairs, lastChance))
            break;
        --attempts;
    }
}

bool HoMahjongBoard::assignOnce(int& specialPairs, bool keepLeftovers)
{
    int& s = specialPairs;
    if (HoSceneHo* ho = hiddenObjectMainScene(scene)) {
        // A special pair finds an object of the search below.
        s = std::max(0, ho->countItemsToFind());
    } else if (s == 0) {
        // Must be counted before the marks are cleared below: a repeated attempt would find none.
        // The number therefore goes back to the caller through the reference, and six special
        // tiles give three pairs in every attempt.
        int specials = 0;
        for (EFigure* tile : placed)
            specials += tile->special ? 1 : 0;
        s = specials / 2;
    }
    // Nothing to go by (a finished search too): every pair of a board below
    // 25 tiles, else 12.
    if (s <= 0)
        s = placed.count < 25 ? placed.count / 2 : 12;

    // One tile of an odd number has no partner. It is taken from the highest layer that has tiles,
    // where nothing can lie on it.
    if (placed.count % 2 != 0) {
        HoMahjongLayer* layer = topLayer();
        while (layer != nullptr && layer->tiles.count == 0)
            layer = layer->lower;
        if (layer != nullptr) {
            EFigure* tile = layer->tiles.items[layer->tiles.count - 1];
            detachTile(tile);
            retireTile(tile, 0);
        }
    }
    // Marks left by a failed attempt would make tiles count as gone and falsify the new deal.
    for (EFigure* tile : placed) {
        tile->assigned = false;
        tile->special = false;
    }

    // The tiles are dealt into pairs, each pair free once the pairs dealt
    // before it are gone: the board can be cleared in the order dealt. With
    // special pairs, the centre tile and the one on it stay out of the deal
    // as the first of them: lying stacked they are the last two left, and
    // the board's tick sets the upper one aside then. A board too narrow for
    // that deals them too (its first special pair is the pair dealt last),
    // or it could never be finished.
    HoMahjongCell* asideTop = nullptr;
    HoMahjongCell* asideBottom = nullptr;
    // The count is tested before the second entry is read. Only the yes or no of stepAsideCells
    // matters here; the two cells it finds are not used.
    const bool centreDealt = s == 0 || placed.count < 2 || !stepAsideCells(placed.items[1], asideTop, asideBottom);
    candidates_.count = 0;
    blocked_.count = 0;
    pairs_.count = 0;
    // When the first two tiles are left out they stay unassigned, so they go on blocking their
    // neighbours through the whole deal. Every dealt pair can thus be removed while they still lie
    // there.
    for (int i = centreDealt ? 0 : 2; i < placed.count; ++i) {
        EFigure* tile = placed.items[i];
        (isFreeForAssignment(tile) ? candidates_ : blocked_).add(tile);
    }
    // The last candidate fills the gap, as the order of the list does not matter. The list must
    // not be empty, or the remainder would divide by zero.
    auto takeRandom = [this]() {
        const int index = KRandom::crtRand() % candidates_.count;
        EFigure* tile = candidates_.items[index];
        candidates_.items[index] = candidates_.items[candidates_.count - 1];
        --candidates_.count;
        return tile;
    };
    while (candidates_.count >= 2) {
        // Both tiles are drawn while neither is marked, so each is free with the other still in
        // place.
        EFigure* first = takeRandom();
        EFigure* second = takeRandom();
        pairs_.add(first);
        pairs_.add(second);
        const int type = KRandom::crtRand() % normalTemplates.count;
        setTilePicture(first, false, type);
        setTilePicture(second, false, type);
        // After a swap the index stays, so the tile moved into the gap is tested too. One pass is
        // enough: moving a tile to the candidates does not mark it, and so frees no other.
        for (int i = 0; i < blocked_.count;) {
            EFigure* tile = blocked_.items[i];
            if (isFreeForAssignment(tile)) {
                candidates_.add(tile);
                blocked_.items[i] = blocked_.items[blocked_.count - 1];
                --blocked_.count;
            } else {
                ++i;
            }
        }
    }
    // Either a single free tile is left or all the rest are blocked. On false the marks and pairs
    // stay half done; the next attempt clears them before it deals again.
    if (candidates_.count > 0 || blocked_.count > 0) {
        if (!keepLeftovers)
            return false;
        // No layout could be cleared whole: the tiles that could not be
        // paired leave the board, which stays clearable with fewer tiles.
        report("Mahjong board of scene '" + std::string(scene->name != nullptr ? scene->name : "?") +
               "': no layout of " + std::to_string(placed.count) + " tiles can be cleared on " +
               std::to_string(columns) + " x " + std::to_string(rows) + " cells; " +
               std::to_string(candidates_.count + blocked_.count) + " tiles are left out");
        for (EArray<EFigure*>* leftovers : {&candidates_, &blocked_}) {
            for (EFigure* tile : *leftovers) {
                detachTile(tile);
                retireTile(tile, 0);
            }
            leftovers->count = 0;
        }
    }
    assignSpecialPairs(s, centreDealt);
    return true;
}

void HoMahjongBoard::assignSpecialPairs(int s, bool centreDealt)
{
    const int pairCount = pairs_.count / 2;
    if (s <= 0 || (centreDealt ? pairCount == 0 : placed.count < 2))
        return;
    // Type 0 is given to this pair alone. It replaces the normal picture when the deal included
    // the pair; otherwise the first two placed tiles get their first picture here.
    if (centreDealt) {
        setTilePicture(pairs_.items[pairs_.count - 2], true, 0);
        setTilePicture(pairs_.items[pairs_.count - 1], true, 0);
    } else {
        setTilePicture(placed.items[0], true, 0);
        setTilePicture(placed.items[1], true, 0);
    }
    --s;
    // The search for a normal pair is what ends the loop when more special pairs are wanted than
    // exist: with 10 wanted and 4 dealt, the random picks would otherwise repeat for ever. It also
    // stops before the remainder below when no pair was dealt.
    while (s > 0 && specialTemplates.count > 1) {
        bool normalLeft = false;
        for (int i = 0; i < pairs_.count && !normalLeft; ++i)
            normalLeft = !pairs_.items[i]->special;
        if (!normalLeft)
            break;
        const int pair = KRandom::crtRand() % pairCount;
        EFigure* first = pairs_.items[2 * pair];
        EFigure* second = pairs_.items[2 * pair + 1];
        if (first->special)
            continue;
        // Leaves out type 0: with five special templates the result is 1 to 4.
        const int type = KRandom::crtRand() % (specialTemplates.count - 1) + 1;
        setTilePicture(first, true, type);
        setTilePicture(second, true, type);
        --s;
    }
}
