// The mahjong board: its records and settings, the tick (removed tiles,
// the stuck test, the End key, input, the refill of a hidden-object search,
// the selection pulse), selecting and matching tiles, gathering and
// spreading, the events and the state variable.
#include "MiniGames/HoMahjongBoard.h"

#include "Core/ETree.h"
#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoCallOut.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Gameplay/HoSceneHo.h"
#include "Kit/KInput.h"
#include "MiniGames/HoSceneMahjong.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoEffectBreakUp.h"
#include "SceneObjects/HoEffectMotion.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The End key's virtual-key code: held, it gathers the tiles.
constexpr int kKeyEnd = 35;
constexpr float kMoveSeconds = 0.3f;
constexpr float kExplosionSeconds = 0.98f;
constexpr float kDimmed = -0.7f;
constexpr float kSelectedHighlight = 0.4f;
constexpr float kPulseStep = 0.03f;

// The pulse of a selected tile, shared by every board of the process.
float pulsePhase = 0.0f;

// The explosion numbers, filled once per process by the first board made:
// every later board explodes its tiles with the first board's offsets.
struct ExplosionNumbers {
    bool initialized = false;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};
ExplosionNumbers explosionNumbers;

// An absent value and one of another type both give the fallback, so callers need no test of their
// own.
float numberOf(const EValue* value, float fallback)
{
    return value != nullptr && value->isNumber() ? value->number : fallback;
}

float sceneNumber(HoScriptContext* script, const char* name, float fallback)
{
    HoScriptVariable* variable = script != nullptr ? script->getVariable(name) : nullptr;
    return variable != nullptr ? numberOf(variable->value, fallback) : fallback;
}

// A count setting: clamped to 1 .. 20, then truncated.
int countSetting(HoScriptContext* script, const char* name)
{
    // NaN would pass through std::clamp, as every comparison with it is false, and its conversion
    // to int is undefined; it takes the default instead. Otherwise 0.4 becomes 1 and 7.9 becomes
    // 7.
    float value = sceneNumber(script, name, 15.0f);
    if (std::isnan(value))
        value = 15.0f;
    return static_cast<int>(std::clamp(value, 1.0f, 20.0f));
}

// Templates by their "index" (a missing number counts as 0), stable.
void sortByIndex(EArray<HoKept<ESceneElement>>& list)
{
    // An insertion sort: the strict comparison stops at an equal key, so templates with the same
    // index keep their scene order. The element is held aside while larger ones move up a slot.
    for (int i = 1; i < list.count; ++i) {
        ESceneElement* element = list.items[i];
        const float key = numberOf(&element->index, 0.0f);
        int j = i;
        for (; j > 0 && numberOf(&list.items[j - 1]->index, 0.0f) > key; --j)
            list.items[j] = list.items[j - 1];
        list.items[j] = element;
    }
}

bool startsWith(const char* text, const char* prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Finds the children by going through the whole scene list for elements whose parent is this
// node's. The depth limit ends the recursion even when parents form a loop.
void addTreeChildren(ETree<ESceneElement>* node, HoScene* scene, int depth)
{
    if (depth > HoScene::kMaxSceneDepth)
        return;
    for (ESceneElement* element : scene->elements()) {
        if (element != nullptr && element != node->value && element->parent == node->value)
            addTreeChildren(node->addChild(element), scene, depth + 1);
    }
}

// Changed elements get their world transform again in the next tick.
void setParent(ESceneElement* element, ESceneElement* parent)
{
    element->changed = true;
    element->parent = parent;
    element->parentName = parent != nullptr ? parent->name : nullptr;
}

// Null when the content's main scene is no hidden-object scene; the callers then skip the refill
// and the bonus for a special pair.
HoSceneHo* hiddenObjectMainScene(const HoScene* scene)
{
    return scene->content != nullptr ? dynamic_cast<HoSceneHo*>(scene->content->mainScene()) : nullptr;
}

// The cast holds because moveTile(), whose callbacks come here, puts its effects on tiles only.
// Without an owner or a layer the result is null and the callbacks leave the counts alone.
HoMahjongBoard* boardOf(HoEffect* effect)
{
    auto* tile = static_cast<EFigure*>(effect->owner);
    return tile != nullptr && tile->layer != nullptr ? tile->layer->board : nullptr;
}

} // namespace

// Reads the settings and finds the parts by name. Only with a table and at least one template of
// each kind does it work out the grid and make the bottom layer; otherwise valid_ is false and
// inPlay() keeps tick() from doing anything.
HoMahjongBoard::HoMahjongBoard(HoSceneMahjong* owner) : scene(owner)
{
    liveobjects::made(this, sizeof(HoMahjongBoard), typeid(HoMahjongBoard).name());
    HoScriptContext* script = scene->script;
    xOffset = sceneNumber(script, "#e_x_offset", 20.0f);
    yOffset = sceneNumber(script, "#e_y_offset", 10.0f);
    xShadow = sceneNumber(script, "#e_x_shadow", 0.0f);
    yShadow = sceneNumber(script, "#e_y_shadow", 0.0f);
    columns = countSetting(script, "#e_cols_count");
    // A tile covers two rows: with one row no tile could ever be placed.
    rows = std::max(2, countSetting(script, "#e_rows_count"));
    table = scene->findElement(internName("table"));
    selection = scene->findElement(internName("selection"));
    if (script != nullptr) {
        onSelect = script->getFunction("e_mj_on_select");
        onBadSelect = script->getFunction("e_mj_on_bad_select");
        onMatchNormal = script->getFunction("e_mj_on_match_normal");
        onMatchSpecial = script->getFunction("e_mj_on_match_special");
        onFinish = script->getFunction("e_mj_on_finish");
    }

    if (table != nullptr) {
        for (ESceneElement* element : scene->elements()) {
            // A template is the element its name finds: a shine's or a
            // ghost's copy bears its owner's name but goes with its effect.
            if (element == nullptr || scene->findElement(element->name) != element)
                continue;
            if (startsWith(element->name, "mj_normal_"))
                normalTemplates.add(element);
            else if (startsWith(element->name, "mj_special_"))
                specialTemplates.add(element);
        }
        sortByIndex(normalTemplates);
        sortByIndex(specialTemplates);
    }
    valid_ = table != nullptr && normalTemplates.count > 0 && specialTemplates.count > 0;
    if (valid_) {
        // After the sort this is the normal template with the lowest index; its scaled size sets
        // the grid for all tiles.
        ESceneElement* first = normalTemplates[0];
        tileWidth = first->width * numberOf(&first->sx, 1.0f);
        tileHeight = first->height * numberOf(&first->sy, 1.0f);
        // Neighbouring tiles overlap by offset and shadow, and a tile spans one column but two
        // rows, hence the half in stepY. An 80 by 100 tile with the default offsets 20 and 10 and
        // no shadow gives steps of 60 and 45.
        stepX = tileWidth - xOffset - xShadow;
        stepY = (tileHeight - yOffset - yShadow) * 0.5f;
        boardWidth = static_cast<float>(columns) * stepX;
        boardHeight = static_cast<float>(rows) * stepY;
        // The ratio of the table to the unscaled grid; an extent of 0 gives 1 instead of a
        // division by zero.
        boardScaleX = boardWidth != 0.0f ? table->width / boardWidth : 1.0f;
        boardScaleY = boardHeight != 0.0f ? table->height / boardHeight : 1.0f;
        bottomLayer = new HoMahjongLayer(this, nullptr);
        if (selection != nullptr) {
            setParent(selection, table);
            scene->raiseElement(selection);
            selection->width = stepX;
            selection->height = 2.0f * stepY;
            selection->sx.setNumber(1.0f);
            selection->sy.setNumber(1.0f);
            // Sets the frame's pivot point inside the tile's two cells, with y negative as in
            // gather()'s target. Pivots of 0.5 with steps of 60 and 45 give (30, -45).
            selection->x.setNumber(numberOf(&selection->transform.pivotX, 0.5f) * stepX);
            selection->y.setNumber(-(numberOf(&selection->transform.pivotY, 0.5f) * 2.0f * stepY));
            // The tree only serves to collect the selection and the elements below it, so that
            // select() can show them together.
            ETree<ESceneElement> selectionTree(selection);
            addTreeChildren(&selectionTree, scene, 0);
            selectionParts.clear();
            selectionTree.apply([this](ESceneElement* element) { selectionParts.emplace_back(element); });
        }
    }
    active = false;

    // A board without a table leaves the numbers unset for the next board to fill. The offsets are
    // half a cell of the table: 900 wide with 15 columns gives 900 / 15 / 2 = 30.
    if (!explosionNumbers.initialized && table != nullptr) {
        explosionNumbers.initialized = true;
        explosionNumbers.offsetX = table->width / static_cast<float>(columns) / 2.0f;
        explosionNumbers.offsetY = table->height / static_cast<float>(rows) / 2.0f;
    }
    // The settings take the form of a script function's properties because that is what
    // HoEffectExplode::create() is given. The board owns them and uses the same set for each
    // explosion.
    explosionSettings_ = std::make_unique<HoScriptFunction>();
    const struct {
        const char* name;
        float value;
    } kExplosion[] = {
        {"parts", 10.0f},
        {"min_speed", 0.1f},
        {"max_speed", 0.5f},
        {"air_friction_min", 0.98f},
        {"air_friction_max", 0.95f},
        {"offset_explode_x", explosionNumbers.offsetX},
        {"offset_explode_y", explosionNumbers.offsetY},
    };
    for (const auto& entry : kExplosion)
        explosionSettings_->properties.findValue(internName(entry.name), true)->setNumber(entry.value);
}

HoMahjongBoard::~HoMahjongBoard()
{
    // Comes before any deletion, as the selection may still hang from a tile that goes below.
    retire();
    delete bottomLayer;
    bottomLayer = nullptr;
    // The board owns its tiles through these three lists; the counts are set to 0 so that no later
    // walk meets a freed tile.
    for (EArray<EFigure*>* list : {&placed, &pool, &removed}) {
        for (EFigure* tile : *list)
            delete tile;
        list->count = 0;
    }
    explosionSettings_.reset();
    keptrefs::released(this, sizeof(*this));
    liveobjects::freed(this);
}

void HoMahjongBoard::visitReferences(HoReferenceVisitor& visitor)
{
    // The scene drops its board before its elements go; a board that
    // outlived them would stop.
    auto element = [this, &visitor](ESceneElement* target) {
        if (target != nullptr)
            visitor.reference("a board's table, selection or template", HoRefKind::element, target,
                              [this] { retire(); });
    };
    element(table);
    element(selection);
    for (ESceneElement* templateElement : normalTemplates)
        element(templateElement);
    for (ESceneElement* templateElement : specialTemplates)
        element(templateElement);
}

// Covers tiles in play, pooled and removed, then the two elements of each layer. f runs while the
// lists are being walked, so it must not move tiles between them.
void HoMahjongBoard::forEachPieceElement(const std::function<void(ESceneElement&)>& f)
{
    for (EArray<EFigure*>* list : {&placed, &pool, &removed}) {
        for (EFigure* tile : *list) {
            if (tile != nullptr)
                f(*tile);
        }
    }
    for (HoMahjongLayer* layer = bottomLayer; layer != nullptr; layer = layer->upper) {
        for (ESceneElement* copy : {layer->element, layer->face}) {
            if (copy != nullptr)
                f(*copy);
        }
    }
}

// Ends play without freeing anything: the flags make inPlay() false and the pointers to the
// scene's elements are dropped. The tiles and layers stay until the destructor.
void HoMahjongBoard::retire()
{
    retired = true;
    valid_ = false;
    clearSelection();
    // The selection may hang from a tile about to go.
    if (selection != nullptr && selection->parent != table) {
        // Needs the table, so it has to run before the pointer is cleared below.
        setParent(selection, table);
        selection->visible = false;
    }
    selection = nullptr;
    selectionParts.clear();
    table = nullptr;
}

// --- Play ----------------------------------------------------------------------------------

bool HoMahjongBoard::inPlay() const
{
    // Being valid is not enough: the scene may already hold another board, or be about to rebuild
    // this one.
    return valid_ && !retired && scene->board == this && !scene->rebuildPending();
}

// A tile fills two cells of one column, so each direction is tested with both. Anything above
// either half blocks it; beyond that one open side is enough, and a side is open when both its
// cells are empty. The board's edge counts as open. A neighbour shifted by one row, touching only
// one half, still blocks its side.
bool HoMahjongBoard::isFree(const EFigure* tile) const
{
    auto holds = [](const HoMahjongCell* cell) { return cell != nullptr && cell->tile != nullptr; };
    const HoMahjongCell* a = tile->topCell;
    const HoMahjongCell* b = tile->bottomCell;
    if (holds(a->above) || holds(b->above))
        return false;
    if (a->left == nullptr || (!holds(a->left) && !holds(b->left)))
        return true;
    return a->right == nullptr || (!holds(a->right) && !holds(b->right));
}

// Takes the last free tile, compares it with the rest and drops it if it has no partner, so no two
// tiles are compared twice. A pair needs the same type and the same special flag; first and second
// are written only on success.
bool HoMahjongBoard::findFreePair(EFigure*& first, EFigure*& second) const
{
    std::vector<EFigure*> free;
    for (EFigure* tile : placed) {
        if (isFree(tile))
            free.push_back(tile);
    }
    while (free.size() >= 2) {
        EFigure* last = free.back();
        free.pop_back();
        for (EFigure* other : free) {
            if (other->type == last->type && other->special == last->special) {
                first = last;
                second = other;
                return true;
            }
        }
    }
    return false;
}

// The order matters: removed tiles run out first, then come the stuck test, the End key, the
// pointer, the refill and the pulse. The stuck test waits until no removed tile is left and no
// move runs, so tiles are not dealt again while a pair is still going.
void HoMahjongBoard::tick()
{
    if (!inPlay())
        return;
    // clearSelection() only forgets the tile; the frame is unhooked and hidden here, before
    // letGo() handles the tile it may have hung from.
    if (selection != nullptr && selected == nullptr) {
        setParent(selection, nullptr);
        selection->visible = false;
    }

    std::vector<EFigure*> done;
    for (int i = 0; i < removed.count;) {
        EFigure* tile = removed.items[i];
        // A countdown of 3 goes 2, 1, 0, -1, so the tile leaves on the fourth tick. After
        // takeAt(i) another tile stands at i, hence i advances only when one is kept.
        if (--tile->countdown < 0) {
            removed.takeAt(i);
            done.push_back(tile);
        } else {
            ++i;
        }
    }
    letGo(done, {});

    EFigure* first = nullptr;
    EFigure* second = nullptr;
    // No free pair means the player cannot go on. Two last tiles are set apart, since a new layout
    // could stack them again; any other number is gathered and dealt anew.
    if (placed.count > 0 && removed.count == 0 && !busy && !findFreePair(first, second)) {
        if (placed.count == 2)
            separateLastTwo();
        else
            gather();
    }

    // busy is asked again because the stuck test above may just have started moves.
    if (KInput::isKeyDown(kKeyEnd) && !busy)
        gather();

    if (active)
        handleInput();
    // An event's handler may have rebuilt, reset or unloaded the scene, or
    // taken away what the board plays over.
    if (!inPlay())
        return;

    // A cleared board is refilled while the search still has items: six tiles for each, up to
    // kMaxTiles, so 4 items ask for 24. Without a hidden-object main scene left is 0 and the board
    // stays empty.
    if (placed.count == 0 && removed.count == 0) {
        HoSceneHo* ho = hiddenObjectMainScene(scene);
        const int left = ho != nullptr ? ho->countItemsToFind() : 0;
        if (left > 0) {
            generateLayout(static_cast<int>(std::min<long long>(6LL * left, kMaxTiles)), 3);
            assignTypes(5, 0);
            placeAll();
        }
    }

    // Only for scenes without a selection frame. The absolute sine runs between 0 and 0.4 and
    // repeats after about 105 ticks (pi / 0.03); the phase is not reset, so a new selection joins
    // it where it stands.
    if (selected != nullptr && selection == nullptr) {
        pulsePhase += kPulseStep;
        selected->highlight.setNumber(std::fabs(std::sin(pulsePhase) * kSelectedHighlight));
    }
}

// Only works out the cells and moves nothing; false when either is missing. With 15 columns a tile
// in column 12 goes to 14, and one in 13 goes to 11. With 3 columns a tile in column 1 has no room
// on either side.
bool HoMahjongBoard::stepAsideCells(const EFigure* tile, HoMahjongCell*& top, HoMahjongCell*& bottom) const
{
    HoMahjongLayer* layer = tile->layer;
    // Two cells to the right; at the right edge two to the left, where the
    // tile would otherwise step off the board and never come free.
    int column = tile->topCell->column + 2;
    if (layer->cellAt(column, tile->topCell->row) == nullptr)
        column = tile->topCell->column - 2;
    top = layer->cellAt(column, tile->topCell->row);
    bottom = layer->cellAt(column, tile->bottomCell->row);
    return top != nullptr && bottom != nullptr;
}

void HoMahjongBoard::separateLastTwo()
{
    EFigure* tile = placed.items[1];
    HoMahjongCell* top = nullptr;
    HoMahjongCell* bottom = nullptr;
    // A layout of two tiles stacks them again: without room to step apart
    // they make way for a new board.
    if (!stepAsideCells(tile, top, bottom)) {
        // The wish for a new board waits in gatherLayout until the tiles have met in the middle.
        gather(LayoutOf::kNewBoard);
        return;
    }
    for (HoMahjongCell* cell : {tile->topCell, tile->bottomCell}) {
        if (cell->tile == tile)
            cell->tile = nullptr;
    }
    tile->topCell = top;
    tile->bottomCell = bottom;
    tile->changed = true;
    busy = true;
    spread();
}

void HoMahjongBoard::moveTile(EFigure* tile, float x, float y, void (*done)(HoEffect*))
{
    // A move still running would report its end into the new count.
    for (HoEffect* running : tile->effects) {
        if (running != nullptr && running->typeCode == HoEffect::kMove) {
            // Callers set pendingMoves to 0 before they start new moves. An old callback would
            // lower the new count, and the next step would begin one tile too early.
            running->finishCallback = HoEffectCallback{};
            running->done = true;
        }
    }
    tile->changed = true;
    auto* move = new HoEffectMove(tile, x, y, 0.0f, kMoveSeconds);
    move->finishCallback.kind = HoEffectCallback::kNative;
    move->finishCallback.native = done;
    tile->addEffect(move);
    ++pendingMoves;
}

// Sends the tiles to the middle of the board; the last to arrive deals the new layout in
// onGatherMoveDone(). The layout kind is kept in a member because that callback receives nothing
// but the effect.
void HoMahjongBoard::gather(LayoutOf layout)
{
    busy = true;
    pendingMoves = 0;
    gatherLayout = layout;
    for (HoMahjongLayer* layer = bottomLayer; layer != nullptr; layer = layer->upper) {
        for (EFigure* tile : layer->tiles)
            moveTile(tile, boardWidth * 0.5f, -boardHeight * 0.5f, &HoMahjongBoard::onGatherMoveDone);
    }
    // With no tile on any layer no callback would come and busy would stay set, so the next steps
    // run at once.
    if (pendingMoves == 0) {
        generateLayout(placed.count, 3, gatherLayout);
        assignTypes(5, 0);
        spread();
    }
}

void HoMahjongBoard::onGatherMoveDone(HoEffect* effect)
{
    HoMahjongBoard* board = boardOf(effect);
    // With 24 tiles the first 23 arrivals return here. The count is lowered before valid() is
    // asked, so it stays right on a retired board too.
    if (board == nullptr || --board->pendingMoves > 0 || !board->valid())
        return;
    board->generateLayout(board->placed.count, 3, board->gatherLayout);
    board->assignTypes(5, 0);
    board->spread();
}

void HoMahjongBoard::spread()
{
    busy = true;
    pendingMoves = 0;
    for (HoMahjongLayer* layer = bottomLayer; layer != nullptr; layer = layer->upper) {
        for (EFigure* tile : layer->tiles) {
            // The depth changes before the move starts, so tiles slide in with the stacking of
            // their new cells.
            tile->z.setNumber(layer->tileDepth(tile->topCell->column, tile->topCell->row));
            float x = 0.0f;
            float y = 0.0f;
            cellPosition(tile, x, y);
            moveTile(tile, x, y, &HoMahjongBoard::onMoveDone);
        }
    }
    // Nothing moves, so onMoveDone() will not come to clear the flag.
    if (pendingMoves == 0)
        busy = false;
}

void HoMahjongBoard::onMoveDone(HoEffect* effect)
{
    HoMahjongBoard* board = boardOf(effect);
    if (board != nullptr && --board->pendingMoves <= 0)
        board->busy = false;
}

void HoMahjongBoard::handleInput()
{
    HoContent* content = scene->content;
    if (content == nullptr)
        return;
    const HoPointerSlots& pointer = content->pointer();
    // A click that found another element of the content is left to that element.
    if (!pointer.clickThisTick || content->findClickedElement() != nullptr)
        return;
    // From the top layer down, so that where tiles overlap the upper one takes the click.
    for (HoMahjongLayer* layer = topLayer(); layer != nullptr; layer = layer->lower) {
        const float faceWidth = numberOf(&layer->face->transform.w, 0.0f);
        const float faceHeight = numberOf(&layer->face->transform.h, 0.0f);
        for (EFigure* tile : layer->tiles) {
            float local[2] = {};
            // The hit must also lie within the size of the layer's face; a click on a part of the
            // tile beyond it goes on to the tiles and layers below.
            if (tile->hitTest(pointer.x, pointer.y, local) && local[0] >= 0.0f && local[0] < faceWidth &&
                local[1] >= 0.0f && local[1] < faceHeight) {
                clickTile(tile, isFree(tile));
                return;
            }
        }
    }
    if (selected != nullptr) {
        selected->highlight.setNumber(0.0f);
        clearSelection();
    }
}

// A blocked tile dims all blocked tiles and drops the selection; a click on a free tile takes the
// dimming back. A free tile becomes the selection, gives it up when clicked again, replaces one
// that does not match, or is removed together with one that does.
void HoMahjongBoard::clickTile(EFigure* tile, bool free)
{
    if (!free) {
        for (EFigure* other : placed) {
            if (!isFree(other))
                other->highlight.setNumber(kDimmed);
        }
        if (selected != nullptr) {
            // Must come before clearSelection(), which drops the pointer to the tile.
            selected->highlight.setNumber(0.0f);
            clearSelection();
        }
        callEvent(onBadSelect);
        return;
    }
    for (EFigure* other : placed) {
        if (!isFree(other))
            other->highlight.setNumber(0.0f);
    }
    if (selected == nullptr) {
        select(tile);
        callEvent(onSelect);
        return;
    }
    EFigure* previous = selected;
    previous->highlight.setNumber(0.0f);
    if (tile == previous) {
        clearSelection();
        return;
    }
    if (tile->type != previous->type || tile->special != previous->special) {
        select(tile);
        callEvent(onSelect);
        return;
    }
    removePair(previous, tile);
}

void HoMahjongBoard::select(EFigure* tile)
{
    selected = tile;
    if (selection == nullptr) {
        // Without a frame the tile itself lights up, and tick() takes over with the pulse.
        tile->highlight.setNumber(kSelectedHighlight);
        return;
    }
    for (ESceneElement* element : selectionParts) {
        if (element == nullptr)
            continue;
        element->visible = true;
        element->active.setNumber(1.0f);
    }
    selection->z.setNumber(tile->worldDepth - 0.01f);
    // As a child of the tile the frame follows it when it moves; tick() unhooks it once nothing is
    // selected.
    setParent(selection, tile);
    scene->raiseElement(selection);
}

void HoMahjongBoard::clearSelection() { selected = nullptr; }

void HoMahjongBoard::removePair(EFigure* first, EFigure* second)
{
    // Read before the tiles are taken off the board; clickTile() has checked that both carry the
    // same flag.
    const bool special = second->special;
    for (EFigure* tile : {first, second}) {
        detachTile(tile);
        // The countdown, run down by tick(), keeps the tile in existence while its explosion
        // plays.
        retireTile(tile, kRemovedCountdown);
        explode(tile);
    }
    // Written before any script runs, so handlers find the pair already gone. After the last pair
    // nothing is written and the variable keeps what it held.
    if (placed.count > 0)
        writeState();
    // Each call below runs scripts, which may take the board away: what
    // follows a call reads the board again, and only while it is in play.
    if (special) {
        if (HoSceneHo* ho = hiddenObjectMainScene(scene)) {
            HoCallOut out(scene->content);
            ho->findRandomItem();
            if (out.changed() && !inPlay())
                return;
        }
    }
    // False means the board is out of play, so nothing of it may be touched any more. The finish
    // event follows the match event of the last pair.
    if (!callEvent(special ? onMatchSpecial : onMatchNormal))
        return;
    if (placed.count == 0 && !callEvent(onFinish))
        return;
    clearSelection();
}

void HoMahjongBoard::explode(EFigure* tile)
{
    HoEffectExplode* effect = HoEffectExplode::create(tile, explosionSettings_.get(), kExplosionSeconds);
    // Without an effect the tile simply waits out its countdown.
    if (effect == nullptr)
        return;
    effect->finishCallback.kind = HoEffectCallback::kNative;
    effect->finishCallback.native = &HoMahjongBoard::onExplosionDone;
    tile->addEffect(effect);
}

// The tile may outlast its explosion in the removed list, so it is hidden as soon as the effect
// ends.
void HoMahjongBoard::onExplosionDone(HoEffect* effect)
{
    if (effect->owner != nullptr)
        effect->owner->visible = false;
}

// Tells the caller whether it may go on. An event the script does not define counts as success; a
// board out of play, before or after the call, gives false.
bool HoMahjongBoard::callEvent(HoScriptFunction* function)
{
    if (!inPlay())
        return false;
    if (function == nullptr)
        return true;
    HoCallOut out(scene->content);
    function->call(true, nullptr);
    return !out.changed() || inPlay();
}

// Written for the game's own records; nothing reads it back.
void HoMahjongBoard::writeState()
{
    HoScene* main = scene->content != nullptr ? scene->content->mainScene() : nullptr;
    HoScriptContext* script = main != nullptr ? main->script : nullptr;
    HoScriptVariable* variable = script != nullptr ? script->getVariable(kStateVariable) : nullptr;
    if (variable == nullptr || variable->value == nullptr)
        return;
    EValueArray* array = variable->value->getArray();
    // A variable that holds no array yet gets one from the script's pool, and its former value is
    // replaced.
    if (array == nullptr) {
        array = script->arrayPool.alloc(1);
        if (array == nullptr)
            return;
        variable->value->setArray(array);
    }
    // Three numbers for the board, then four for each tile: 24 tiles take 3 + 96 = 99 slots.
    const int size = 3 + 4 * placed.count;
    while (array->count < size)
        array->add(nullptr);
    // Cuts off what a fuller board left behind; slots added by the loop above are null until put()
    // fills them.
    array->count = size;
    int slot = 0;
    auto put = [&](float number) {
        // A reference to the slot, so a new value is stored in the array and an existing one is
        // used again. The slot advances even if no value can be made, which keeps later numbers in
        // place.
        EValue*& value = array->items[slot++];
        if (value == nullptr)
            value = script->newSceneValue();
        if (value != nullptr)
            value->setNumber(number);
    };
    put(static_cast<float>(placed.count));
    put(static_cast<float>(columns));
    put(static_cast<float>(rows));
    for (EFigure* tile : placed) {
        put(static_cast<float>(tile->layer->index));
        // The cell as one number: with 15 columns row 2, column 4 is 2 * 15 + 4 = 34.
        put(static_cast<float>(tile->topCell->row * columns + tile->topCell->column));
        put(static_cast<float>(tile->type));
        put(tile->special ? 1.0f : 0.0f);
    }
}
