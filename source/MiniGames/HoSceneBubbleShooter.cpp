// The bubble shooter scene: tuning, natives, binding, the gun, the flight
// of the bullet, contact, bombs and cannonballs, drawing and the game end.
// The grid side is in HoSceneBubbleShooterGrid.cpp.
#include "MiniGames/HoSceneBubbleShooter.h"

#include "Core/HoAngleTables.h"
#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoMessages.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Gameplay/HoCallOut.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoContentSettings.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Kit/Base/KRandom.h"
#include "Kit/Base/KSystem.h"
#include "MiniGames/HoSceneZuma.h"
#include "MiniGames/HoShooterShared.h"
#include "SceneObjects/ESceneElement.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"

#include <algorithm>
#include <cmath>
#include <string>

using shooter::elementNumber;
using shooter::kDegrees;
using shooter::setNative;
using shooter::truncated;
using shooter::TuningDefault;

namespace {

// In the order of HoSceneBubbleShooter::Tuning.
constexpr TuningDefault kTuning[HoSceneBubbleShooter::kTuningCount] = {
    {"#_bullet_speed", 20},          {"#_drop_speed", 20},      {"#_sticky_ceiling", 0},
    {"#_new_bubbles_after", 5},      {"#e_start_with_random_rows", 3}, {"#e_special_chance", 2},
    {"#e_special_row", 1},           {"#e_special", 0},
};

// The natives and the draw hook are registered with `this` as user data, so the cast back is
// exact. The registered pointer has to be the scene itself, not a base class pointer turned into
// void*.
HoSceneBubbleShooter* sceneOf(void* user) { return static_cast<HoSceneBubbleShooter*>(user); }

// The natives that rebuild or refill the board go through request(). A script may call them from
// an event raised inside a step that still holds pointers into the lists and the grid.
void nativeReset(void* user, HoScriptCommand*) { sceneOf(user)->request(sceneOf(user)->resetPending); }
void nativeSwitch(void* user, HoScriptCommand*) { sceneOf(user)->switchBubbles(); }
void nativeNewRow(void* user, HoScriptCommand*) { sceneOf(user)->request(sceneOf(user)->rowPending); }
void nativeEffectReset(void* user, HoScriptCommand*) { sceneOf(user)->request(sceneOf(user)->gameOverPending); }

void drawHook(void* user, float factor) { sceneOf(user)->drawBubbles(factor); }

// Angles run from the downward axis, because dx comes before dy: 0 is down the screen, 90 right,
// 180 or -180 up. This matches the velocity, which takes the sine for x and the cosine for y.
float angleOf(float dx, float dy) { return static_cast<float>(std::atan2(dx, dy) * kDegrees); }

// The point where the line through (ax, ay) with slope k meets the line
// through (bx, by) with slope m; false when the slopes are equal. The
// nearly vertical lines (slopes near 1e6 and more) need double precision.
bool intersect(double ax, double ay, double k, double bx, double by, double m, float& x, float& y)
{
    // Parallel lines have no single meeting point, and the division below would be by zero. On
    // false, x and y stay untouched, so a caller can keep its former result.
    if (k == m)
        return false;
    // Comes from setting ay + k(x - ax) equal to by + m(x - bx). With a = (0, 0), k = 1, b = (0,
    // 10) and m = 0 this gives -10 / -1 = 10, and iy is then 10 as well.
    const double ix = (m * bx - k * ax + ay - by) / (m - k);
    const double iy = ay + k * (ix - ax);
    if (!std::isfinite(ix) || !std::isfinite(iy))
        return false;
    x = static_cast<float>(ix);
    y = static_cast<float>(iy);
    return true;
}

// The small terms keep a vertical line finite: equal x values and a height of 600 give a slope of
// about 6e8 instead of a division by zero.
double slope(double x0, double y0, double x1, double y1) { return (y1 - y0 + 1e-6) / (x1 - x0 + 1e-6); }

} // namespace

int HoSceneBubbleShooter::destroyDelay = 0;
int HoSceneBubbleShooter::lastBounceTick = 0;

// The four flags are read once here, so a later change to the template element does not reach
// bubbles already made. "bomb", "cannonball" and "chance" are read from the element when they are
// needed.
HoSceneBubbleShooter::Figure::Figure(HoSceneBubbleShooter* owner, ESceneElement* templateElement, int colourIndex)
    : HoFigure(owner, templateElement, nullptr), shooter(owner), colour(colourIndex)
{
    god = elementNumber(templateElement, "god") != 0.0f;
    nodrop = elementNumber(templateElement, "nodrop") != 0.0f;
    nosticky = elementNumber(templateElement, "nosticky") != 0.0f;
    square = elementNumber(templateElement, "square") != 0.0f;
}

HoSceneBubbleShooter::HoSceneBubbleShooter(HoContent* owningContent) : HoScene(owningContent)
{
    liveobjects::madeWhole(this);
    initState();
}

HoSceneBubbleShooter::~HoSceneBubbleShooter()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
    clearGame();
    // The content's other scenes may have gone already.
    putBackRenderImage(false);
}

void HoSceneBubbleShooter::clear()
{
    // The bubbles go while their template elements still exist.
    clearGame();
    putBackRenderImage();
    HoScene::clear();
    initState();
}

void HoSceneBubbleShooter::dropGameState()
{
    // An event of this scene's own steps may rebuild it: the bubbles and
    // grid the steps hold stay until the steps end, and the game starts over
    // then (the old elements wait in the limbo meanwhile).
    if (walking_ > 0) {
        // This also makes playing() false, which is how the steps still on the stack learn to
        // stop. runPending() does the clearing once walking_ is back at 0.
        rebuildPending_ = true;
        // Callers into the script learn that the game went.
        if (content != nullptr)
            content->countRetirement();
        return;
    }
    clearGame();
    putBackRenderImage();
}

void HoSceneBubbleShooter::startGameStateOver()
{
    // While a rebuild waits, initState() must not run: it sets the bullet pointer to null without
    // deleting it, and the steps still use the old state. runPending() calls it later, after
    // clearGame().
    if (!rebuildPending_)
        initState();
}

void HoSceneBubbleShooter::putBackRenderImage(bool others)
{
    ::putBackRenderImage(others ? content : nullptr, renderElement, renderImage, savedImage);
}

// The three lists own their bubbles and the grid owns its cells; the links between cell and bubble
// own nothing. While a landing bullet is handled it is both in a list and in `bullet`, so clearing
// at that moment would delete it twice. The walking_ count keeps the clearing out of the steps.
void HoSceneBubbleShooter::clearGame()
{
    for (std::vector<Figure*>* list : {&stuck, &destroying, &falling}) {
        for (Figure* bubble : *list)
            delete bubble;
        list->clear();
    }
    for (Field* cell : grid)
        delete cell;
    grid.clear();
    delete bullet;
    bullet = nullptr;
    for (auto& layout : layouts.layouts)
        layout.reset();
}

// Puts the scene back to unbound, so that tick() binds it afresh. It drops pointers without
// freeing them, so clearGame() has to run first wherever a game exists. The render element is left
// alone here.
void HoSceneBubbleShooter::initState()
{
    bound = false;
    outOfPlay_ = false;
    // clearGame() empties the layouts, so they have to be read again before the next binding.
    layoutsRead = false;
    topRowParity = true;
    columns = rows = 0;
    gun = nullptr;
    place0 = nullptr;
    place1 = nullptr;
    place0Picture.forget();
    place1Picture.forget();
    templatesValue = nullptr;
    bullet = nullptr;
    velocityX = velocityY = 0;
    distanceToTarget = distanceFlown = 0;
    // Placeholder sizes until bindElements() measures template 0.
    halfWidth = 1;
    bubbleWidth = 2;
    templateScaleY = 1;
    rowHeight = 0;
    current = next = 0;
    busy = 0;
    shots = 0;
    resetTime = 0;
    specialColumn = generatedRows = layoutRow = loseIndex = 0;
    std::fill(std::begin(corners), std::end(corners), 0.0f);
    aimX = aimY = impactX = impactY = 0;
    for (int i = 0; i < kTuningCount; ++i) {
        tuningValues[i] = shooter::variableValue(this, kTuning[i].name);
        EValue* value = tuningValues[i];
        // A variable that is unset or 0 gets its default on each start, so a "#_new_bubbles_after"
        // of 0 becomes 5 here. A script that wants 0 has to write it after the start or reset, and
        // tuning() then reads it live.
        if (value != nullptr && (value->isNone() || (value->isNumber() && value->number == 0.0f)))
            value->setNumber(kTuning[i].value);
    }
    setNative(script, "bubbleshooter_reset", nativeReset, this);
    // Two script names lead to the same native, so both have to stay registered.
    setNative(script, "e_switch_bubble", nativeSwitch, this);
    setNative(script, "change_bubble_in_gun", nativeSwitch, this);
    setNative(script, "e_new_row", nativeNewRow, this);
    setNative(script, "bubbleshooter_effect_reset", nativeEffectReset, this);
    cannonball = false;
    std::fill(std::begin(scratchFlags), std::end(scratchFlags), false);
    firePause = 0;
    rowModifier = contentsettings::integer(content != nullptr ? content->engine() : nullptr,
                                           "bubbleshooter.ios.disabled_row_modifier", 0);
    refusalReported = false;
    resetPending = rowPending = gameOverPending = false;
}

float HoSceneBubbleShooter::tuning(int index) const
{
    // Read from the script variable at each call, so a change in the script works at once. A
    // missing variable or a value that is not a number falls back to the default.
    const EValue* value = tuningValues[index];
    return value != nullptr && value->isNumber() ? value->number : kTuning[index].value;
}

float HoSceneBubbleShooter::tickValue(const char* variableName, float fallback)
{
    const EValue* value = shooter::variableValue(this, variableName);
    return value != nullptr && value->isNumber() ? value->number : fallback;
}

ESceneElement* HoSceneBubbleShooter::tableElement()
{
    return HoSceneZuma::elementOf(shooter::variableValue(this, "#_table"));
}

void HoSceneBubbleShooter::tableEdges(float& left, float& top, float& right, float& bottom)
{
    ESceneElement* table = tableElement();
    left = top = right = bottom = 0;
    if (table == nullptr)
        return;
    // The table's x and y are its centre, and its size is scaled: x = 400 with a width of 600 and
    // scale 1 gives edges at 100 and 700. Without a table the four edges stay 0.
    const float w = table->width * table->sx.numberOr(1.0f), h = table->height * table->sy.numberOr(1.0f);
    left = table->x.numberOr(0.0f) - w / 2;
    top = table->y.numberOr(0.0f) - h / 2;
    right = left + w;
    bottom = top + h;
}

int HoSceneBubbleShooter::templateCount() const
{
    EValueArray* all = templatesValue != nullptr ? templatesValue->getArray() : nullptr;
    if (all == nullptr)
        return 0;
    // The value may be a plain list of templates or a list whose first item is itself a list. In
    // the second case the inner list is the one that counts.
    EValueArray* first = all->count > 0 && all->items[0] != nullptr ? all->items[0]->getArray() : nullptr;
    return first != nullptr ? first->count : all->count;
}

ESceneElement* HoSceneBubbleShooter::templateAt(int index) const
{
    EValueArray* all = templatesValue != nullptr ? templatesValue->getArray() : nullptr;
    if (all == nullptr)
        return nullptr;
    // Has to unwrap the list in the same way as templateCount(), or an index below the count could
    // miss. An index out of range gives null.
    EValueArray* first = all->count > 0 && all->items[0] != nullptr ? all->items[0]->getArray() : nullptr;
    EValueArray* list = first != nullptr ? first : all;
    return index >= 0 && index < list->count ? HoSceneZuma::elementOf(list->items[index]) : nullptr;
}

// --- Tick ---------------------------------------------------------------------------------

void HoSceneBubbleShooter::tick()
{
    HoScene::tick();
    // The rebuild's own setup ticks the scene while the old game's steps are
    // still on the stack: that game is walked no more.
    if (rebuildPending_)
        return;
    if (tickCount < 2)
        return;
    if (!bound) {
        // bindElements() may return without binding, and it is then tried again on the next tick.
        // outOfPlay_ stops these tries after a part was lost, until initState() clears it.
        if (!outOfPlay_)
            bindElements();
        return;
    }
    if (leftPlayForLostParts())
        return;
    const EValue* enable = shooter::variableValue(this, "#bubbleshooter_enable");
    // With the game disabled nothing moves, but what scripts have asked for is still carried out.
    // A missing variable counts as enabled.
    if (enable != nullptr && enable->isNumber() && enable->number == 0.0f) {
        runPending();
        return;
    }
    // Events run scripts; what they ask of the board waits for the steps.
    ++walking_;
    if (playing())
        playTick();
    --walking_;
    if (leftPlayForLostParts())
        return;
    // Runs with walking_ back at 0, so the resets and rows asked for during the steps happen now.
    runPending();
}

bool HoSceneBubbleShooter::leftPlayForLostParts()
{
    // Inside the steps the answer is false, because leaving play deletes the bubbles they are
    // walking. tick() asks before and after the steps instead.
    if (!bound || rebuildPending_ || walking_ > 0)
        return false;
    std::string lost;
    const std::pair<const char*, bool> parts[] = {{"gun", gun == nullptr},
                                                  {"place 0", place0 == nullptr},
                                                  {"place 1", place1 == nullptr},
                                                  {"render element", renderElement == nullptr}};
    for (const auto& [part, gone] : parts) {
        if (gone)
            lost += (lost.empty() ? "" : ", ") + std::string(part);
    }
    if (lost.empty())
        return false;
    // The sweep took a part while nothing rebuilds the scene: the game would
    // stand still for ever, so it leaves play and says why.
    const std::string message = "Bubble shooter of scene '" + std::string(name != nullptr ? name : "?") +
                                "': its " + lost +
                                " went; the game leaves play until the scene is entered or reset again";
    if (!HoMessages::report(message.c_str()))
        KSystem::log("%s", message.c_str());
    clearGame();
    putBackRenderImage();
    initState();
    // Set after initState(), which clears it. In the other order the scene would try to bind again
    // on the next tick.
    outOfPlay_ = true;
    return true;
}

void HoSceneBubbleShooter::playTick()
{
    aimGun();
    if (shooter::secondaryPressed(content))
        switchBubbles();
    // Each step may raise events that take the game away, so playing() is asked before each one
    // and not just once.
    for (void (HoSceneBubbleShooter::*step)() : {&HoSceneBubbleShooter::stepBullet, &HoSceneBubbleShooter::stepFalling,
                                                 &HoSceneBubbleShooter::stepDestroying,
                                                 &HoSceneBubbleShooter::keepMinimumRows}) {
        if (!playing())
            return;
        (this->*step)();
    }
    // A figure's tick may run an emitter's loop hook: the lists are walked
    // by index, and the walk stops once the game went.
    HoCallOut out(content);
    if (bullet != nullptr)
        bullet->tick();
    for (std::vector<Figure*>* list : {&stuck, &destroying, &falling}) {
        for (size_t i = 0; i < list->size(); ++i) {
            if (out.changed() && !playing())
                return;
            (*list)[i]->tick();
        }
    }
    if (!playing())
        return;
    checkGameOver(false);
    if (!playing())
        return;
    const EValue* gunEnable = shooter::variableValue(this, "#bubbleshooter_gun_enable");
    if (!(gunEnable != nullptr && gunEnable->isNumber() && gunEnable->number == 0.0f)) {
        if (shooter::primaryClicked(content, this))
            fire();
        // Counts down once a tick, after the click test. stepBullet() sets it to 10 while a bullet
        // flies, so a bullet that ends on tick 100 leaves 9 after that tick, and the gun can fire
        // again on tick 110 at the earliest. With the gun disabled the count stands still.
        firePause -= 1;
    }
}

void HoSceneBubbleShooter::request(bool& flag)
{
    // The flag is set first, then served at once if no step is on the stack. Otherwise
    // runPending() returns early and the flag waits for the call at the end of the tick.
    flag = true;
    runPending();
}

// Serves one kind of request after another by rank: rebuild, reset, game over, new row. A rebuild
// or reset ends the old game, so a row or game over asked for before it is dropped with it.
void HoSceneBubbleShooter::runPending()
{
    if (walking_ > 0)
        return;
    if (rebuildPending_) {
        // Started over as after an unload: no reset event.
        rebuildPending_ = false;
        clearGame();
        putBackRenderImage();
        initState();
        return;
    }
    if (resetPending) {
        resetPending = rowPending = gameOverPending = false;
        // Unlike a rebuild, a reset keeps the render element and its image. bindElements() then
        // finds them still in place.
        clearGame();
        initState();
        plainEvent("onReset");
        return;
    }
    if (gameOverPending) {
        gameOverPending = false;
        // The count is raised around the call so that a request made by one of its events just
        // sets a flag and does not clear the board under the loop.
        ++walking_;
        checkGameOver(true);
        --walking_;
    }
    if (rowPending) {
        rowPending = false;
        ++walking_;
        pushNewRow();
        --walking_;
    }
    // Events of the two calls above may have raised new flags, and checkGameOver() may itself ask
    // for a reset. Another round serves them in rank order.
    if (rebuildPending_ || resetPending || rowPending || gameOverPending)
        runPending();
}

// --- Binding ------------------------------------------------------------------------------

void HoSceneBubbleShooter::bindElements()
{
    if (!layoutsRead) {
        loadLayouts();
        layoutsRead = true;
    }
    // Still set after a plain reset, so the draw hook is not taken a second time.
    if (renderElement == nullptr)
        takeRenderElement(this, drawHook, this, renderElement, renderImage, savedImage);
    if (gun == nullptr)
        gun = findElement("gun");
    shooter::bindPlaces(this, place0, place1);
    if (templatesValue == nullptr) {
        EValue* value = shooter::variableValue(this, "$bubble");
        if (value != nullptr && value->getArray() != nullptr)
            templatesValue = value;
    }
    ESceneElement* table = tableElement();
    const int count = templateCount();
    // Nothing is bound until the parts are all there. The finds made so far are kept, and the next
    // tick goes on from them.
    if (renderElement == nullptr || gun == nullptr || place0 == nullptr || place1 == nullptr || table == nullptr ||
        count < 1 || templateAt(0) == nullptr)
        return;

    // Binding is tried again each tick, so the reason is reported once and then held back until
    // initState() clears the flag.
    auto refuse = [this](const char* why) {
        if (!refusalReported)
            HoMessages::report(("Scene " + std::string(name != nullptr ? name : "bubbleshooter") + ": " + why).c_str());
        refusalReported = true;
    };
    bool loadable = false, plain = false;
    for (int m = 0; m < count; ++m) {
        ESceneElement* element = templateAt(m);
        loadable = loadable || elementNumber(element, "gunshot_disable") == 0.0f;
        plain = plain || (elementNumber(element, "cannonball") == 0.0f && elementNumber(element, "bomb") == 0.0f &&
                          elementNumber(element, "god") == 0.0f && elementNumber(element, "square") == 0.0f);
    }
    // The two draws for the gun further down repeat until they hit a template without
    // "gunshot_disable". With no such template they would loop for ever.
    if (!loadable) {
        refuse("every bubble template has \"gunshot_disable\" set, so the gun has nothing to load; the game waits");
        return;
    }
    // The width of template 0 sets the grid step and the contact distances for bubbles of every
    // template.
    ESceneElement* first = templateAt(0);
    const float width = first->width * first->sx.numberOr(1.0f);
    if (!(width > 0.0f) || !std::isfinite(width)) {
        refuse("bubble template 0 has no width; the game waits");
        return;
    }
    const float tableWidth = table->width * table->sx.numberOr(1.0f);
    const float tableHeight = table->height * table->sy.numberOr(1.0f);
    const float left = table->x.numberOr(0.0f) - tableWidth / 2, top = table->y.numberOr(0.0f) - tableHeight / 2;
    // Rows are packed like honeycomb, so their distance is the height of a triangle with sides of
    // one bubble width. A width of 40 gives sqrt(1600 - 400), about 34.6.
    const float rowStep = std::sqrt(width * width - (width / 2) * (width / 2));
    const long long newColumns = truncated(tableWidth / width), newRows = truncated(tableHeight / rowStep);
    // Checked before a cell is allocated, so a tiny bubble on a large table is refused instead of
    // filling memory.
    if (newColumns < 0 || newRows < 0 || newColumns * newRows > kMaxCells) {
        refuse("the table holds more than 10000 bubbles; the game waits");
        return;
    }
    if (!plain && !refusalReported) {
        HoMessages::report(("Scene " + std::string(name != nullptr ? name : "bubbleshooter") +
                            ": no bubble template is free of \"cannonball\", \"bomb\", \"god\" and \"square\"; "
                            "generated rows take template 0")
                               .c_str());
    }

    // The corners are x, y pairs going round from the top left: top right, bottom right, bottom
    // left. updateAimTarget() picks the table edges by these indices.
    corners[0] = left, corners[1] = top;
    corners[2] = left + tableWidth, corners[3] = top;
    corners[4] = left + tableWidth, corners[5] = top + tableHeight;
    corners[6] = left, corners[7] = top + tableHeight;
    bubbleWidth = width;
    halfWidth = width / 2;
    templateScaleY = first->sy.numberOr(1.0f);
    rowHeight = rowStep;
    columns = static_cast<int>(newColumns);
    rows = static_cast<int>(newRows);

    for (Field* cell : grid)
        delete cell;
    grid.clear();
    const float gunLine = place0->y.numberOr(0.0f) + gun->y.numberOr(0.0f);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            auto* cell = new Field();
            cell->row = i;
            cell->column = j;
            cell->y = top + halfWidth + static_cast<float>(i) * rowHeight;
            // Odd rows sit half a bubble to the right. With left = 100 and a width of 40, row 0
            // starts at x = 120 and row 1 at x = 140.
            cell->x = (i % 2 == 0 ? left + halfWidth : left + width) + static_cast<float>(j) * width;
            // The shift can push the last cell of an odd row past the right edge: in a table 600
            // wide, column 14 of row 1 is centred at 700, on the edge itself. findFreeField()
            // skips these cells.
            cell->overhang = i % 2 == 1 && j == columns - 1;
            // The lose index counts the cells above the gun line; a row
            // modifier larger than that count leaves it at 0.
            if (loseIndex == 0 && cell->y > gunLine)
                loseIndex = std::max(0, static_cast<int>(grid.size()) - rowModifier);
            grid.push_back(cell);
        }
    }
    fillStartRows();

    int r;
    // Draws again until a template the gun may load comes up. The loadable test above guarantees
    // that there is one.
    do
        r = KRandom::crtRand() % count;
    while (elementNumber(templateAt(r), "gunshot_disable") != 0.0f);
    place0Picture.show(this, place0, templateAt(r));
    current = r;
    do
        r = KRandom::crtRand() % count;
    while (elementNumber(templateAt(r), "gunshot_disable") != 0.0f);
    place1Picture.show(this, place1, templateAt(r));
    next = r;
    bound = true;
    // Three quarters of a bubble: 30 for a width of 40. testBubbleContact() lets a bullet pass a
    // bubble that is farther off than this.
    snapDistance = width - width * 0.25f;
}

// --- Gun ----------------------------------------------------------------------------------

void HoSceneBubbleShooter::aimGun()
{
    float px, py;
    shooter::pointerPosition(content, px, py);
    float angle = angleOf(px - gun->x.numberOr(0.0f), py - gun->y.numberOr(0.0f));
    if (angle < 0)
        angle += 360.0f;
    // Straight up is 180, so the gun turns 80 degrees to either side. The stops lie just outside
    // 100 to 260 on purpose: updateAimTarget() then returns early and the last good aim point
    // stays. A pointer at 300 gives 260.1, one at 20 gives 99.9.
    if (angle > 260.0f)
        angle = 260.1f;
    else if (angle < 100.0f)
        angle = 99.9f;
    gun->angle.setNumber(angle);
    updateAimTarget();
}

void HoSceneBubbleShooter::updateAimTarget()
{
    const float angle = gun->angle.numberOr(0.0f);
    if (angle < 100.0f || angle > 260.0f)
        return;
    float px, py;
    shooter::pointerPosition(content, px, py);
    const float gx = gun->x.numberOr(0.0f), gy = gun->y.numberOr(0.0f);
    // The aim line is first met with the top edge, then with a side if that point lies beyond it.
    // With the gun at (400, 500), the pointer at (500, 400), the top at 0 and the right edge at
    // 700, the top is met at x = 900, so the side is used and the aim is (700, 200).
    const double k = slope(gx, gy, px, py);
    float x, y;
    if (intersect(gx, gy, k, corners[0], corners[1], slope(corners[0], corners[1], corners[2], corners[3]), x, y)) {
        aimX = x;
        aimY = y;
    }
    if (aimX < corners[0]) {
        if (intersect(gx, gy, k, corners[6], corners[7], slope(corners[6], corners[7], corners[0], corners[1]), x, y))
            aimX = x, aimY = y;
    } else if (aimX > corners[2]) {
        if (intersect(gx, gy, k, corners[2], corners[3], slope(corners[2], corners[3], corners[4], corners[5]), x, y))
            aimX = x, aimY = y;
    }
}

void HoSceneBubbleShooter::fire()
{
    // One bullet at a time, and none while bubbles counted in `busy` are still on their way out.
    if (firePause > 0 || bullet != nullptr || busy != 0)
        return;
    ESceneElement* element = templateAt(current);
    bullet = new Figure(this, element, current);
    bullet->stamp = tickCount;
    // The shot starts at place 0 and not at the gun, so its direction is worked out again from
    // there to the aim point.
    const float cx = place0->cx.numberOr(place0->x.numberOr(0.0f)), cy = place0->cy.numberOr(place0->y.numberOr(0.0f));
    const float dx = aimX - cx, dy = aimY - cy;
    shotAngle = angleOf(dx, dy);
    distanceToTarget = std::hypot(dx, dy);
    distanceFlown = 0;
    // Sine and cosine of one angle, so the velocity has a length of about 1. The speed is the
    // number of such steps a tick, not a factor on them.
    velocityX = tableSin(shotAngle);
    velocityY = tableCos(shotAngle);
    bullet->setX(cx);
    bullet->setY(cy);
    // The hidden place 0 is the sign of an empty gun: refillGun() does nothing while it is
    // visible.
    place0->visible = false;
    shots += 1;
    cannonball = elementNumber(element, "cannonball") != 0.0f;
    callBubbleEvent("onGunFired", bullet);
}

bool HoSceneBubbleShooter::isColourOnBoard(int colour) const
{
    for (const Field* cell : grid) {
        if (cell->bubble != nullptr && cell->bubble->colour == colour)
            return true;
    }
    return false;
}

// Moves the waiting bubble into the gun and draws a new one by weight. Templates with a "chance"
// use it as their percentage, and the free ones share the rest of 100. With chances 10, 0, 0, 0,
// `next` = 1 and the others on the board, templates 2 and 3 get 45 each; a draw of 50 passes 10
// and 10, and stops at 55 on template 2.
void HoSceneBubbleShooter::refillGun()
{
    const int count = templateCount();
    if (!playing() || place0->visible || count < 1)
        return;
    std::vector<float> chance(static_cast<size_t>(count));
    std::vector<bool> excluded(static_cast<size_t>(count));
    float fixed = 0;
    int free = 0;
    for (int m = 0; m < count; ++m) {
        ESceneElement* element = templateAt(m);
        chance[static_cast<size_t>(m)] = elementNumber(element, "chance");
        // Leaves out the colour already waiting and colours no longer on the board. A chance above
        // 0 still counts for an excluded template, which lets a special bubble come up though none
        // lies on the board.
        excluded[static_cast<size_t>(m)] =
            elementNumber(element, "gunshot_disable") != 0.0f || m == next || !isColourOnBoard(m);
        if (chance[static_cast<size_t>(m)] > 0 || excluded[static_cast<size_t>(m)])
            fixed += chance[static_cast<size_t>(m)];
        else
            ++free;
    }
    float scale = 1;
    // Chances that add up to more than 100 are scaled down: with a sum of 250, a chance of 100
    // weighs 40, and the free templates get nothing.
    if (fixed > 100) {
        scale = fixed * 0.01f;
        fixed = 100;
    }
    const float share = free > 0 ? (100 - fixed) / static_cast<float>(free) : 0.0f;
    const int r = KRandom::crtRand() % 100;
    int chosen = 0;
    float sum = 0;
    for (int m = 0; m < count; ++m) {
        const float c = chance[static_cast<size_t>(m)];
        const float weight = c > 0 ? c : (excluded[static_cast<size_t>(m)] ? 0.0f : share);
        sum += weight / scale;
        if (sum > static_cast<float>(r)) {
            chosen = m;
            break;
        }
    }
    current = next;
    next = chosen;
    place0Picture.show(this, place0, templateAt(current));
    place1Picture.show(this, place1, templateAt(next));
    place0->visible = true;
    // A temporary bubble that just carries colour and position into the event. It joins no list
    // and goes at the end of the function.
    Figure loaded(this, templateAt(current), current);
    loaded.setX(place0->cx.numberOr(place0->x.numberOr(0.0f)));
    loaded.setY(place0->cy.numberOr(place0->y.numberOr(0.0f)));
    callBubbleEvent("onGunAddFigure", &loaded);
}

void HoSceneBubbleShooter::switchBubbles()
{
    // During a flight place 0 is empty, so there is nothing to swap with.
    if (bullet != nullptr || !bound)
        return;
    place0Picture.show(this, place0, templateAt(next));
    place1Picture.show(this, place1, templateAt(current));
    std::swap(current, next);
    plainEvent("onGunChangeFigure");
}

// --- Flight -------------------------------------------------------------------------------

void HoSceneBubbleShooter::newRowRule()
{
    const float after = tuning(kNewBubblesAfter);
    // A setting of 0 turns the rule off. With 5, the row comes when a shot ends and the count has
    // reached 5.
    if (after != 0.0f && shots >= after)
        pushNewRow();
}

// Unlinks the bubble from its cell and moves its ownership from `stuck` to `destroying`. It erases
// from `stuck`, so a caller must not be walking that list: the bomb and the cannonball collect
// their hits first.
void HoSceneBubbleShooter::beginDestroying(Figure* bubble)
{
    if (bubble->cell != nullptr) {
        bubble->cell->bubble = nullptr;
        bubble->cell = nullptr;
    }
    auto at = std::find(stuck.begin(), stuck.end(), bubble);
    if (at != stuck.end())
        stuck.erase(at);
    bubble->stamp = tickCount;
    destroying.push_back(bubble);
    ++busy;
}

// The cell has to be free, as findFreeField() returns it; an older bubble there would lose its
// link. Cell and bubble are linked both ways here, and beginDestroying() cuts both.
void HoSceneBubbleShooter::stick(Figure* bubble, Field* cell)
{
    cell->bubble = bubble;
    bubble->cell = cell;
    bubble->setX(cell->x);
    bubble->setY(cell->y);
    stuck.push_back(bubble);
}

void HoSceneBubbleShooter::stepBullet()
{
    if (bullet == nullptr || tableElement() == nullptr)
        return;
    firePause = 10;
    // Ends a bullet that keeps bouncing without touching anything. It leaves through `destroying`,
    // and the gun is loaded again.
    if (tickCount - bullet->stamp > kMaxFlightTicks) {
        Figure* given = bullet;
        bullet = nullptr;
        ++busy;
        given->stamp = tickCount;
        destroying.push_back(given);
        refillGun();
        return;
    }
    float left, top, right, bottom;
    tableEdges(left, top, right, bottom);
    const float r = halfWidth;
    // The flight works on a local position that is written back after the loop. Wall events raised
    // inside the loop therefore report where the bullet stood when the tick began.
    float px = bullet->x, py = bullet->y;
    const float speed = tuning(kBulletSpeed);
    // A cannonball that ends: it is destroyed where it stopped. At the top
    // edge the new-row rule comes before the gun is loaded again, as for
    // every bullet that ends there; at a side wall it does not.
    auto endCannonball = [&](bool atTop) {
        Figure* ball = bullet;
        bullet = nullptr;
        ball->setX(px);
        ball->setY(py);
        if (Field* cell = findFreeField(px, py)) {
            ball->setX(cell->x);
            ball->setY(cell->y);
        }
        ball->stamp = tickCount;
        destroying.push_back(ball);
        ++busy;
        dropLoose();
        if (atTop)
            newRowRule();
        refillGun();
    };
    // Moves about one unit at a time and tests after each step. At a speed of 20 that means up to
    // 20 tests a tick, so a fast bullet does not jump over a bubble or an edge.
    for (int step = 1; step <= speed; ++step) {
        px += velocityX;
        py += velocityY;
        if (cannonball) {
            sweepCannonball();
        } else if (testBubbleContact(px, py)) {
            // The bubble is already in `stuck` and matched by testBubbleContact(). The bomb still
            // reads `bullet`, so the pointer is cleared after it; the bubble itself now belongs to
            // a list.
            explodeBomb();
            bullet = nullptr;
            refillGun();
            newRowRule();
            return;
        }
        // The contact's events may have taken the game away.
        if (!playing())
            return;
        if (top >= py - r) {
            // Deep inside the edge, the bullet is put back and the rest of this tick's steps are
            // dropped. With top = 50, r = 20 and py = 67 it is 3 too far, and py becomes 72.
            if (top - (py - r) > 2 && !cannonball) {
                py = top + 2 + r;
                velocityY = -velocityY;
                if (!callBubbleEvent("onBulletWallHit", bullet))
                    return;
                break;
            }
            if (tuning(kStickyCeiling) != 0.0f || cannonball) {
                if (cannonball) {
                    endCannonball(true);
                    return;
                }
                Field* cell = findFreeField(px, py);
                Figure* ball = bullet;
                bullet = nullptr;
                if (cell != nullptr) {
                    stick(ball, cell);
                    bullet = ball;  // the bomb and the match read the bullet
                    explodeBomb();
                    matchAt(ball);
                    bullet = nullptr;
                } else {
                    // No cell is free: the bubble is lost like one that left the table.
                    delete ball;
                }
                newRowRule();
                refillGun();
                return;
            }
            velocityY = -velocityY;
            if (!callBubbleEvent("onBulletWallHit", bullet))
                return;
        }
        // A bullet that leaves at the bottom is deleted at once without an event. The shot still
        // counts for the new-row rule.
        if (py + r >= bottom) {
            delete bullet;
            bullet = nullptr;
            newRowRule();
            refillGun();
            return;
        }
        if (px + r >= right || px - r <= left) {
            if (px + r - right > 1 && !cannonball) {
                px = right - 1 - r;
                velocityX = -velocityX;
                if (!callBubbleEvent("onBulletWallHit", bullet))
                    return;
                break;
            }
            if (left - (px - r) > 1 && !cannonball) {
                px = left + 1 + r;
                velocityX = -velocityX;
                if (!callBubbleEvent("onBulletWallHit", bullet))
                    return;
                break;
            }
            // A cannonball does not bounce: the first touch of a side wall ends it, as the top
            // edge does.
            if (cannonball) {
                endCannonball(false);
                return;
            }
            if (!callBubbleEvent("onBulletWallHit", bullet))
                return;
            velocityX = -velocityX;
        }
    }
    bullet->setX(px);
    bullet->setY(py);
}

bool HoSceneBubbleShooter::testBubbleContact(float px, float py)
{
    if (stuck.empty())
        return false;
    Figure* nearest = nullptr;
    // The search starts from the screen width, so a bubble farther away than that is not
    // considered.
    float best = screenMetrics().width;
    for (Figure* bubble : stuck) {
        const float d = std::hypot(bubble->x - px, bubble->y - py);
        if (d < best) {
            best = d;
            nearest = bubble;
        }
    }
    if (nearest == nullptr)
        return false;
    if (nearest->nosticky && best <= bubbleWidth) {
        // The bullet is still within reach on the next small steps. Without a gap of two ticks it
        // would bounce again at once and turn back into the bubble.
        if (tickCount - lastBounceTick >= 2) {
            bounceOffBubble(nearest, px, py);
            callBubbleEvent("onBulletWallHit", bullet);
            lastBounceTick = tickCount;
        }
        return false;
    }
    if (best > bubbleWidth)
        return false;
    float left, top, right, bottom;
    tableEdges(left, top, right, bottom);
    // Between three quarters and one full width counts as a touch just at the top edge. With a
    // width of 40, a bullet 35 away from a bubble flies on, which lets it slip through narrow
    // gaps.
    if (best > snapDistance && py - halfWidth > top)
        return false;
    if (!callBubbleEvent("onBulletHit", bullet))
        return false;
    impactX = px;
    impactY = py;
    // Takes the free cell nearest to the bullet, not to the bubble it touched. If the grid is full
    // the bullet flies on.
    Field* cell = findFreeField(px, py);
    if (cell == nullptr)
        return false;
    stick(bullet, cell);
    matchAt(bullet);
    return true;
}

void HoSceneBubbleShooter::bounceOffBubble(const Figure* bubble, float px, float py)
{
    auto full = [](float degrees) { return degrees < 0 ? degrees + 360.0f : degrees; };
    const float a = full(angleOf(velocityX, velocityY));
    const float d = full(angleOf(bubble->x - px, bubble->y - py));
    if (bubble->square) {
        // The angle points from the bullet to the bubble. The quarters around straight up and
        // straight down turn the vertical speed, the two at the sides the horizontal one.
        if (d > 315 || d < 45 || (d > 135 && d < 225))
            velocityY = -velocityY;
        else
            velocityX = -velocityX;
        return;
    }
    // Mirrors the flight on the tangent, which lies 90 degrees from the line between the centres.
    // Flying up (a = 180) into a bubble straight above (d = 180) gives 270 * 2 - 180 = 360,
    // straight down. With the bubble up and to the right (d = 135) it gives 270, to the left.
    const float direction = (d + 90) * 2 - a;
    velocityX = tableSin(direction);
    velocityY = tableCos(direction);
}

void HoSceneBubbleShooter::explodeBomb()
{
    if (bullet == nullptr)
        return;
    const int power = truncated(elementNumber(bullet->element, "bomb"));
    if (power == 0)
        return;
    // The extra tenth of a width keeps bubbles at exactly the full distance from being lost to
    // rounding. Power 2 and a width of 40 reach 84.
    const float reach = bubbleWidth * static_cast<float>(power) + bubbleWidth * 0.1f;
    // stick() has already moved the bullet to its cell, so the blast is centred on the cell and
    // not on the point of contact.
    impactX = bullet->x;
    impactY = bullet->y;
    std::vector<Figure*> hit;
    for (Figure* bubble : stuck) {
        const float d = std::hypot(bubble->x - impactX, bubble->y - impactY);
        if (!bubble->god && d <= reach) {
            bubble->distance = d;
            hit.push_back(bubble);
        }
    }
    for (Figure* bubble : hit)
        beginDestroying(bubble);
    // Sorts the whole list, including bubbles a match has put there before. Equal distances keep
    // their order.
    std::stable_sort(destroying.begin(), destroying.end(),
                     [](const Figure* a, const Figure* b) { return a->distance < b->distance; });
    dropLoose();
}

// Called at each small step of a flight, and it leaves "god" bubbles in place. dropLoose() is not
// called here; endCannonball() does that once at the end.
void HoSceneBubbleShooter::sweepCannonball()
{
    std::vector<Figure*> hit;
    for (Figure* bubble : stuck) {
        if (!bubble->god && bubble->cell != nullptr &&
            std::hypot(bubble->cell->x - bullet->x, bubble->cell->y - bullet->y) <= bubbleWidth)
            hit.push_back(bubble);
    }
    for (Figure* bubble : hit)
        beginDestroying(bubble);
}

HoSceneBubbleShooter::Field* HoSceneBubbleShooter::findFreeField(float px, float py)
{
    Field* found = nullptr;
    float best = 0;
    for (Field* cell : grid) {
        if (cell->bubble != nullptr || cell->overhang)
            continue;
        const float d = std::hypot(cell->x - px, cell->y - py);
        // With equal distances the earlier cell wins, which is the one higher up or farther left.
        // There is no limit on the distance, so null means that no usable cell is free.
        if (found == nullptr || d < best) {
            found = cell;
            best = d;
        }
    }
    return found;
}

// --- Drawing, events, game end ------------------------------------------------------------

void HoSceneBubbleShooter::drawBubbles(float factor)
{
    for (std::vector<Figure*>* list : {&stuck, &destroying, &falling}) {
        for (Figure* bubble : *list)
            bubble->draw(factor);
    }
    // The bullet is drawn last and so lies over the bubbles. The flush sends the batch out before
    // the hook returns.
    if (bullet != nullptr)
        bullet->draw(factor);
    HoTextureBatch::flush();
}

bool HoSceneBubbleShooter::playing() const
{
    // The parts are tested as well as the flags, since an element can go while the game is bound.
    // Code that has raised an event asks this before it touches the board again.
    return bound && !rebuildPending_ && gun != nullptr && place0 != nullptr && place1 != nullptr &&
           renderElement != nullptr;
}

bool HoSceneBubbleShooter::callBubbleEvent(const char* eventName, const Figure* bubble)
{
    if (bubble == nullptr)
        return playing();
    const float values[3] = {static_cast<float>(bubble->colour), bubble->x, bubble->y};
    HoCallOut out(content);
    // The old game tells the new script nothing while it waits to go.
    if (!rebuildPending_)
        shooter::callEvent(script, eventName, values, 3);
    // False tells the caller to return at once without touching the board. A change in the content
    // that leaves this game playing still gives true.
    return !out.changed() || playing();
}

bool HoSceneBubbleShooter::plainEvent(const char* eventName)
{
    HoCallOut out(content);
    if (!rebuildPending_)
        shooter::callEvent(script, eventName, nullptr, 0);
    return !out.changed() || playing();
}

void HoSceneBubbleShooter::checkGameOver(bool force)
{
    bool over = force;
    // Cells are stored row by row from the top, so each index from loseIndex on lies at or behind
    // the losing cell. One bubble there ends the game.
    for (size_t i = static_cast<size_t>(std::max(loseIndex, 0)); i < grid.size() && !over; ++i)
        over = grid[i]->bubble != nullptr;
    if (over) {
        if (!plainEvent("onStartReset"))
            return;
        ESceneElement* effect = HoSceneZuma::elementOf(shooter::variableValue(this, "#_destroying_element"));
        // Walks from the last cell back to the first, so the lowest bubbles enter `destroying`
        // first.
        for (size_t i = grid.size(); i-- > 0;) {
            Figure* bubble = grid[i]->bubble;
            if (bubble == nullptr)
                continue;
            grid[i]->bubble = nullptr;
            bubble->cell = nullptr;
            bubble->announced = true;
            if (effect != nullptr) {
                auto* figure = new HoFigure(this, effect, nullptr);
                figure->setX(bubble->x);
                figure->setY(bubble->y);
                bubble->addChild(figure);
                bubble->stamp = tickCount + 1000;
            }
            destroying.push_back(bubble);
            ++busy;
        }
        // One count more than the bubbles moved. initState() sets `busy` back to 0 when the reset
        // comes.
        ++busy;
        // Clearing without deleting loses nothing: a bubble in `stuck` has a cell, so the loop
        // above has already handed it to `destroying`.
        stuck.clear();
        resetTime = tickCount + 200;
    }
    // Runs on later ticks, once the wait is over: a game lost at tick 1000 asks for its reset at
    // tick 1201. A resetTime of 0 means that none is due.
    if (stuck.empty() && resetTime != 0 && tickCount > resetTime) {
        resetTime = 0;
        // Just raises the flag. Resetting here would delete the lists while the caller is still in
        // its steps, so runPending() does it afterwards.
        resetPending = true;
    }
}
