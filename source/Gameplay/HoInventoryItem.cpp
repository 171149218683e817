/*
 * Keeps one inventory item from pick-up to use: its script values, its pictures and frame copies,
 * its place in the bar and its drawing. Pieces are counted with addPiece before resolveImages,
 * which looks up a texture for each numbered one. updateInBar then advances the item by a tick: it
 * takes the bar's hold on the resources, reports hovering to scripts and computes the box, fade
 * and growth that render draws with. The bar and loaded scene elements share the resources through
 * one counter of holds, and giving back the last hold unloads them. take, untake and use change
 * the script values and move the item into or out of the bar and the hand.
 */
#include "Gameplay/HoInventoryItem.h"

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoBuiltinNames.h"
#include "Core/HoMath.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoContentScripts.h"
#include "Gameplay/HoContentSettings.h"
#include "Gameplay/HoFigure.h"
#include "Kit/KTrueText.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace contentscripts;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Script values are floats; counts beyond this stay put rather than lose
// whole steps to rounding.
constexpr float kLargestExactCount = 16777216.0f;
constexpr float kDefaultHoverPointer = 4.0f;

// Moves value toward target by step without passing it.
float approach(float value, float target, float step)
{
    // With a step of 0.04, 0.98 moves toward 1 and stops at 1, not 1.02. A value already at the
    // target falls through to the maximum below and stays there.
    if (value < target)
        return std::min(value + step, target);
    return std::max(value - step, target);
}

} // namespace

// A null name becomes an empty one. The name is interned, so it can be compared by pointer and
// needs no freeing here.
HoInventoryItem::HoInventoryItem(const char* itemName, HoContent* owningContent, int itemKind)
    : name(internName(itemName != nullptr ? itemName : "")), content(owningContent), kind(itemKind)
{
    liveobjects::made(this, sizeof(HoInventoryItem), typeid(HoInventoryItem).name());
    nameValue.setText(name);
    for (EValue* number : {&pickedValue, &usedValue, &countValue, &maxCountValue, &totalCountValue, &xValue,
                           &yValue})
        number->setNumber(0.0f);
    indexValue.setNumber(-1.0f);
    hoverPointer.setNumber(setting("hud.inventory.item.hover_pointer", kDefaultHoverPointer));
    // Gives the box its size and the x, y and index values a start before the first tick. The -1
    // put into index above is replaced by the displayed slot in this call.
    HoInventoryItem::updateInBar();
}

HoInventoryItem::~HoInventoryItem()
{
    keptrefs::released(this, sizeof(*this));
    liveobjects::freed(this);
    // Virtual calls here reach this class only: each kind releases its own
    // first in its destructor.
    releaseAllResources();
    // The particle came from the content's pools and goes back there rather than being deleted;
    // without a content the pointer is just dropped.
    if (hoverParticle != nullptr && content != nullptr)
        content->particlePools().recycleInstance(hoverParticle);
    hoverParticle = nullptr;
}

float HoInventoryItem::setting(const char* key, float fallback) const
{
    return contentsettings::number(content != nullptr ? content->engine() : nullptr, key, fallback);
}

// The fallback is 0, so a switch that is not set counts as off.
bool HoInventoryItem::switchOn(const char* key) const
{
    return contentsettings::switchNumber(content != nullptr ? content->engine() : nullptr, key, 0.0f) != 0.0f;
}

// No separator is added after the inventory path, so that setting must end in a slash. With folder
// "game", path "inv/", item "lamp" and suffix "_02" the result is "data/game/inv/lamp_02.png".
std::string HoInventoryItem::picturePath(const char* itemName, const char* suffix) const
{
    Strova* engine = content != nullptr ? content->engine() : nullptr;
    std::string folder = content != nullptr && content->folder() != nullptr ? content->folder() : "";
    return "data/" + folder + "/" + contentsettings::text(engine, "scenes.paths.inventory", "data/interface/inventory/") +
           itemName + suffix + ".png";
}

// Lets the items fade together with the band; without a band, or when its alpha holds no number,
// they are drawn in full.
float HoInventoryItem::bandAlpha() const
{
    ESceneElement* band = content != nullptr ? content->globals().inventoryBand.get() : nullptr;
    return band != nullptr ? band->a.numberOr(1.0f) : 1.0f;
}

// Only reports: the callers skip what lies beyond the limit themselves. resolveImages passes the
// total count here, take the number of one piece.
void HoInventoryItem::refusePiece(int piece) const
{
    char text[256];
    std::snprintf(text, sizeof text, "Inventory item %s: piece %d is ignored, an item has at most %d pieces", name,
                  piece, kMaxPieces);
    HoMessages::report(text);
}

// --- Pictures -----------------------------------------------------------------------

void HoInventoryItem::spawnHoverParticle()
{
    // One particle at a time. When the particles scene or its emitter is missing nothing is kept,
    // so a later call tries again.
    if (content == nullptr || hoverParticle != nullptr)
        return;
    HoScene* particles = content->particlesScene();
    ESceneElement* emitter = particles != nullptr ? particles->findElement(lookupName("inventory_hover")) : nullptr;
    if (emitter != nullptr)
        hoverParticle = content->spawnParticle(emitter, nullptr, 1, content->hudScene(), boxCentreX(), boxCentreY(),
                                               false, -1.0f);
}

// Looks the pictures up but takes no hold on them; that is left to acquireResources. The flag is
// set even without a content or engine, and from then on updateInBar may acquire for the bar.
void HoInventoryItem::resolveImages()
{
    imagesResolved = true;
    if (content == nullptr)
        return;
    spawnHoverParticle();
    Strova* engine = content->engine();
    if (engine == nullptr)
        return;
    image = engine->getTexture(internName(picturePath(name, "").c_str()));
    if (!complex)
        return;
    int pieces = totalCount();
    if (pieces > kMaxPieces)
        refusePiece(pieces);
    // Piece numbers start at 1 and the array at 0: piece 3 has the suffix "_03" and lands in
    // pieceImages[2]. collectTextures builds the same names, so the two have to change together.
    for (int piece = 1; piece <= std::min(pieces, kMaxPieces); ++piece) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%.2d", piece);
        pieceImages[piece - 1] = engine->getTexture(internName(picturePath(name, suffix).c_str()));
    }
}

// True tells the caller to load. It depends on loaded and not on the number of holds, so further
// holds on a loaded item only count up.
bool HoInventoryItem::addHold()
{
    ++holds;
    return !loaded;
}

// True tells the caller to unload. Two holds become one and give false; one becomes none and gives
// loaded. With no hold left the counter stays at 0, and an unloaded item has nothing more to
// release.
bool HoInventoryItem::dropHold()
{
    if (holds > 0 && --holds > 0)
        return false;
    return loaded;
}

// Cutting the counter to 1 makes the single release below the last one, however many elements
// still held the item. With no holds it still unloads an item that is loaded.
void HoInventoryItem::releaseAllResources()
{
    barHold_ = false;
    if (holds > 1)
        holds = 1;
    releaseResources();
}

// Can be called each tick: the flag lets the bar take at most one hold.
void HoInventoryItem::acquireForBar()
{
    if (barHold_)
        return;
    // A used plus item, or one without its template, takes no hold.
    int before = holds;
    acquireResources();
    barHold_ = holds > before;
}

void HoInventoryItem::releaseBarHold()
{
    if (!barHold_)
        return;
    // Cleared before the release, so a second call gives nothing back.
    barHold_ = false;
    releaseResources();
}

// For elements that unload. An item not picked, or already used, is not needed by the bar, so its
// hold simply goes. Two elements with no bar hold show the rest: the first leaves the counter at 2
// and sets the flag, the second brings it to 1, which is now the bar's.
void HoInventoryItem::releaseElementHold()
{
    if (!isPicked() || isUsed()) {
        releaseResources();
        return;
    }
    if (holds == 0)
        return;
    // The bar needs one hold to go on showing the item: the first element
    // to unload hands its hold over, later ones give theirs back.
    if (!barHold_)
        barHold_ = true;
    else if (holds > 1)
        releaseResources();
}

// The first hold loads pictures and frame; later ones return at once. resolveImages should have
// run before, as the texture pointers are held as they stand now.
void HoInventoryItem::acquireResources()
{
    if (!addHold())
        return;
    Strova* engine = content != nullptr ? content->engine() : nullptr;
    if (engine != nullptr) {
        engine->resources().acquire(image);
        for (HoTexture* piece : pieceImages)
            engine->resources().acquire(piece);
        // Remembers that the textures were acquired, since without an engine the frame is loaded
        // but no picture is. The release checks it to stay in balance.
        picturesHeld_ = true;
    }
    loadFrame();
    loaded = true;
}

// Without a "ROOT" element the scene pointer is cleared too. A scene without a root thus means
// just one thing, that the root went after loading, and reloadGoneFrame relies on that.
void HoInventoryItem::loadFrame()
{
    frameScene = content != nullptr ? content->findScene("inventory_frame") : nullptr;
    frameRoot = frameScene != nullptr ? frameScene->findElement(lookupName("ROOT")) : nullptr;
    if (frameRoot == nullptr) {
        frameScene = nullptr;
        return;
    }
    // The scene's resources are loaded before its groups are copied, and releaseResources gives
    // this load back while the root still exists.
    frameScene->loadResources();
    backFigure = copyFramePieces(frameScene, frameRoot, "back", nullptr);
    countFigure = copyFramePieces(frameScene, frameRoot, "count", nullptr);
}

// Called at the start of each updateInBar, before anything there uses the figures. An item that
// found no frame has no frameScene and is left alone.
void HoInventoryItem::reloadGoneFrame()
{
    // The frame's elements went (a `goto_clean` of its scene took the root
    // with them): the copies draw nothing and the load taken on them went
    // with them. The figures go, and the frame is loaded from the scene as
    // it is now.
    if (!loaded || frameScene == nullptr || frameRoot != nullptr)
        return;
    HoFigure::retire(backFigure, content);
    HoFigure::retire(countFigure, content);
    loadFrame();
}

// Gives back one hold and unloads with the last. Clearing loaded at the end lets the next
// acquireResources load everything afresh.
void HoInventoryItem::releaseResources()
{
    if (!dropHold())
        return;
    Strova* engine = content != nullptr ? content->engine() : nullptr;
    if (engine != nullptr && picturesHeld_) {
        engine->resources().release(image);
        for (HoTexture* piece : pieceImages)
            engine->resources().release(piece);
    }
    picturesHeld_ = false;
    // The figures first: they hand their template loads back to the scene.
    HoFigure::retire(backFigure, content);
    HoFigure::retire(countFigure, content);
    // The load was taken on the frame scene's elements of then: once they
    // went (a `goto_clean` of the scene, which took its root too), the
    // scene's elements now are loaded for others, not for this item.
    if (frameScene != nullptr && frameRoot != nullptr)
        frameScene->unloadResources();
    frameScene = nullptr;
    frameRoot = nullptr;
    loaded = false;
}

// The same size updateInBar gives the box; with the default settings 76 - 10 - 11 = 55.
float HoInventoryItem::layoutBoxWidth() const
{
    return setting("hud.inventory.w", 76.0f) - setting("hud.inventory.bound1", 10.0f) -
           setting("hud.inventory.bound2", 11.0f);
}

float HoInventoryItem::layoutBoxHeight() const
{
    return setting("hud.inventory.h", 76.0f) - setting("hud.inventory.bound1", 10.0f) -
           setting("hud.inventory.bound2", 11.0f);
}

// Builds a new figure with one child for each group member that has no parent, placed relative to
// the root's position. Null when the scene lacks the group. The caller owns the figure and hands
// it to HoFigure::retire.
HoFigure* HoInventoryItem::copyFramePieces(HoScene* scene, ESceneElement* root, const char* groupName,
                                           HoScene* childScene) const
{
    // lookupName may give null for a name it does not know, which is treated like a missing group.
    const char* interned = lookupName(groupName);
    ESceneGroup* group = interned != nullptr ? scene->findGroup(interned) : nullptr;
    if (group == nullptr)
        return nullptr;
    const float rootW = root->width * root->sx.numberOr(0.0f);
    const float rootH = root->height * root->sy.numberOr(0.0f);
    const float rootX = root->transform.absX.numberOr(0.0f);
    const float rootY = root->transform.absY.numberOr(0.0f);
    auto* figure = new HoFigure(scene);
    figure->setWidth(rootW);
    figure->setHeight(rootH);
    for (ESceneElement* member : group->memberList()) {
        if (member == nullptr || member->parent != nullptr)
            continue;
        auto* child = new HoFigure(scene, member, figure);
        if (childScene != nullptr)
            child->scene = childScene;
        child->setX(member->transform.absX.numberOr(0.0f) - rootX);
        child->setY(member->transform.absY.numberOr(0.0f) - rootY);
        child->setWidth(child->displayedWidth());
        child->setHeight(child->displayedHeight());
        figure->addChild(child);
    }
    // The box size comes from the settings, not from a layout: the first
    // acquire runs before the first layout has sized the box. An empty box
    // or root leaves the pieces at the frame's own size.
    const float boxW = layoutBoxWidth(), boxH = layoutBoxHeight();
    // The width is stretched by root over box: a figure 110 wide with a root of 110 and a box of
    // 55 becomes 110 * 110 / 55 = 220. The test on both sizes also keeps the division from meeting
    // a zero.
    if (boxW > 0.0f && rootW > 0.0f)
        figure->setWidth(figure->width * figure->scaleX * rootW / boxW);
    if (boxH > 0.0f && rootH > 0.0f)
        figure->setHeight(figure->height * figure->scaleY * rootH / boxH);
    return figure;
}

void HoInventoryItem::drawFrameFigure(HoFigure* figure, float scale, float drawAlpha) const
{
    if (figure == nullptr)
        return;
    // render computes 1 + upscale * upscaleSize, and upscale reaches down to -1: with a size of
    // 1.5 that is -0.5, which is drawn as 0 instead of mirrored.
    scale = std::max(scale, 0.0f);
    figure->setScaleX(scale);
    figure->setScaleY(scale);
    figure->setX(boxCentreX());
    figure->setY(boxCentreY());
    figure->draw(drawAlpha);
}

void HoInventoryItem::collectTextures(EArray<const char*>& names)
{
    auto add = [&names](const std::string& path) {
        const char* interned = internName(path.c_str());
        // Names are interned, so comparing pointers is enough to list a picture shared by several
        // items once.
        if (!names.contains(interned))
            names.add(interned);
    };
    add(picturePath(name, ""));
    if (!complex)
        return;
    for (int piece = 1; piece <= std::min(totalCount(), kMaxPieces); ++piece) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%.2d", piece);
        add(picturePath(name, suffix));
    }
}

// --- Picking and using ----------------------------------------------------------------

void HoInventoryItem::take(int amount, int piece)
{
    // An item that no element registered as a piece becomes a single one, since a maximum of 0
    // would hold its count at 0.
    if (totalCount() < 1) {
        totalCountValue.setNumber(1.0f);
        maxCountValue.setNumber(1.0f);
    }
    // Makes the next centred layout in updateInBar start a sideways slide from where the box is
    // then.
    slideStart = true;
    pickedValue.setNumber(1.0f);
    int limit = roundToInt(maxCountValue.numberOr(0.0f));
    // Widened so a huge amount cannot overflow on its way to the limit.
    long long total = static_cast<long long>(roundToInt(countValue.numberOr(0.0f))) + amount;
    countValue.setNumber(static_cast<float>(std::clamp<long long>(total, 0, std::max(limit, 0))));
    if (complex) {
        if (piece > kMaxPieces)
            refusePiece(piece);
        else if (piece > 0)
            piecePicked[piece - 1] = true;
        // A full count shows the whole picture, also when some pieces were taken without a number
        // and so set no flag of their own.
        if (roundToInt(countValue.numberOr(0.0f)) == limit)
            std::fill(std::begin(piecePicked), std::end(piecePicked), true);
    }
    if (content == nullptr)
        return;
    content->addToInventoryBar(this);
    // The hook gets the slot relative to the scroll position, which is why the item enters the bar
    // first.
    callWithNumber(content->globals().onPickedInventoryItem, displayedSlot - content->inventoryScrollPosition());
    if (switchOn("item_tooltip.visible")) {
        // The setting is stored a hundredfold: the default 2 becomes 200.
        content->setItemTooltipTimer(setting("item_tooltip.plane.show_time", 2.0f) * 100.0f);
        content->setItemTooltipName(name);
    }
}

// Only picked is cleared; the count and the piece flags stay as they are.
void HoInventoryItem::untake()
{
    pickedValue.setNumber(0.0f);
    if (content == nullptr)
        return;
    content->removeFromInventoryBar(this);
    if (content->handItem() == this)
        content->setHandItem(nullptr);
    // Out of the bar: what the bar held goes; loaded elements keep theirs.
    releaseBarHold();
}

// Marks the item used, takes it out of the bar and the hand, then tells the script, and releases
// the resources last.
void HoInventoryItem::use()
{
    usedValue.setNumber(1.0f);
    if (content != nullptr) {
        content->removeFromInventoryBar(this);
        if (content->handItem() == this)
            content->setHandItem(nullptr);
        // Called after the removal, so the number passed is that of the items left in the bar.
        callWithNumber(content->globals().onUseInventory, static_cast<float>(content->barItems().count));
    }
    // Elements keep their holds on a picked item for the bar: all go now,
    // and those elements have nothing left to give back at their unload.
    ++uses_;
    releaseAllResources();
}

void HoInventoryItem::addPiece(bool numberedPiece)
{
    // The total is rounded first and then stops at 16777216, beyond which adding 1 to a float no
    // longer changes it.
    float pieces = static_cast<float>(roundToInt(totalCountValue.numberOr(0.0f)));
    if (pieces < kLargestExactCount)
        pieces += 1.0f;
    totalCountValue.setNumber(pieces);
    // The maximum follows the total, so each registered piece can also be held. A numbered piece
    // makes the item complex for good, and only then are piece pictures looked up and drawn.
    maxCountValue.setNumber(pieces);
    if (numberedPiece)
        complex = true;
}

// --- Properties -------------------------------------------------------------------------

EValue* HoInventoryItem::getProperty(const char* propertyName)
{
    if (propertyName == nullptr)
        return nullptr;
    const struct {
        const char* name;
        EValue* slot;
    } builtins[] = {
        {name_name, &nameValue},          {name_picked, &pickedValue},
        {name_used, &usedValue},          {name_count, &countValue},
        {name_max_count, &maxCountValue}, {name_total_count, &totalCountValue},
        {name_index, &indexValue},        {name_x, &xValue},
        {name_y, &yValue},                {name_on_hovering, &onHovering},
        {name_on_hover, &onHover},        {name_on_mouse_out, &onMouseOut},
        {name_hover_pointer, &hoverPointer},
    };
    for (const auto& builtin : builtins) {
        if (builtin.name == propertyName)
            return builtin.slot;
    }
    return nullptr;
}

// Picked and used live in script values that getProperty hands out, so they are read back through
// rounding: 0.4 counts as no, 0.6 as yes.
bool HoInventoryItem::isPicked() const { return roundToInt(pickedValue.numberOr(0.0f)) != 0; }
bool HoInventoryItem::isUsed() const { return roundToInt(usedValue.numberOr(0.0f)) != 0; }
int HoInventoryItem::totalCount() const { return roundToInt(totalCountValue.numberOr(0.0f)); }

// --- The bar layout ------------------------------------------------------------------

void HoInventoryItem::dispatchHover()
{
    if (content == nullptr)
        return;
    auto call = [this](EValue& hook) {
        // A hook that holds no function is passed over, but the hovered state still changes.
        HoScriptFunction* function = hook.getFunction();
        if (function == nullptr)
            return;
        EValue self;
        self.setInventoryItem(this);
        callWith(function, self);
    };
    if (content->barHoverItem() == this) {
        if (hovered) {
            call(onHovering);
        } else {
            hovered = true;
            if (onHover.getFunction() != nullptr) {
                call(onHover);
                content->setItemTooltipTimer(0.0f);
            }
        }
    } else if (hovered && !content->isBusy()) {
        hovered = false;
        call(onMouseOut);
    }
}

// Advances the item by one tick. Resources and hover come first, then the slot, wobble, box, fade
// and growth, each built on the ones before, and last the particle and the script values that need
// the finished box.
void HoInventoryItem::updateInBar()
{
    reloadGoneFrame();
    if (!loaded && imagesResolved)
        acquireForBar();
    // The sparks went with their source (`goto_clean particles`): the
    // rebuilt scene's emitter starts them again.
    if (imagesResolved)
        spawnHoverParticle();
    dispatchHover();

    // The shown slot glides to the real one by 0.04 a tick, so moving up one place takes 25 ticks.
    displayedSlot = approach(displayedSlot, static_cast<float>(barSlot), 0.04f);
    indexValue.setNumber(displayedSlot);

    float w = setting("hud.inventory.w", 76.0f), h = setting("hud.inventory.h", 76.0f);
    float dx = setting("hud.inventory.dx", 76.0f);
    float bound1 = setting("hud.inventory.bound1", 10.0f), bound2 = setting("hud.inventory.bound2", 11.0f);
    int centrePick = roundToInt(setting("hud.inventory.center_pick", 0.0f));
    int visibleItems = roundToInt(setting("hud.inventory.visible_items", 8.0f));
    bool wobbleOn = switchOn("hud.inventory.wooble");
    float wobbleIntensity = setting("hud.inventory.wooble_intensity", 10.0f);
    float upscaleSpeed = setting("hud.inventory.upscale_speed", 3.0f);

    ESceneElement* band = content != nullptr ? content->globals().inventoryBand.get() : nullptr;
    float bandLeft = 0.0f, bandTop = 0.0f, bandCentre = 0.0f;
    if (band != nullptr) {
        // The band's position is its centre, so half its size is taken off to get the left and top
        // edges.
        bandCentre = band->transform.absX.numberOr(0.0f);
        bandLeft = bandCentre - band->transform.w.numberOr(0.0f) * 0.5f;
        bandTop = band->transform.absY.numberOr(0.0f) - band->transform.h.numberOr(0.0f) * 0.5f;
    }
    float startLeft = content != nullptr ? content->globals().inventoryBandLeft : 0.0f;
    float startTop = content != nullptr ? content->globals().inventoryBandTop : 0.0f;
    int firstVisible = content != nullptr ? content->inventoryFirstVisible() : 0;
    float scroll = content != nullptr ? content->inventoryScrollPosition() : 0.0f;
    int barCount = content != nullptr ? content->barItems().count : 0;
    int visibleCount = content != nullptr ? content->inventoryVisibleCount() : 8;

    boxTop = bound1 + bandTop;
    boxWidth = w - bound1 - bound2;
    boxHeight = h - bound1 - bound2;
    // Home uses the item's final slot and the stored band origin, while the box follows the
    // gliding slot and the band as it stands now. A picking flight therefore does not chase a
    // moving target.
    homeX = static_cast<float>(barSlot - firstVisible) * dx + startLeft + bound1;
    homeY = startTop + bound1;
    float d = displayedSlot - scroll;

    HoInventoryItem* hoveredItem = content != nullptr ? content->barHoverItem() : nullptr;
    bool barHovered = content != nullptr && content->inventoryBarHovered();
    float step = upscaleSpeed * 0.1f;
    // Items after the hovered one are pushed right and those before it left, up to the intensity.
    // With the default speed of 3 that is 0.3 a tick; once the cause is gone the offset returns to
    // 0 at the same rate.
    if (wobbleOn && barHovered && hoveredItem != nullptr && hoveredItem != this) {
        if (displayedSlot > static_cast<float>(hoveredItem->barSlot)) {
            wobble = std::min(wobble + step, wobbleIntensity);
            wobbleRight = true;
        } else {
            wobbleRight = false;
            wobble = std::max(wobble - step, -std::fabs(wobbleIntensity));
        }
    } else {
        wobble = approach(wobble, 0.0f, step);
    }

    // The plain row: relative slot 2, spacing 76, band edge 100 and bound 10 put the box at 2 * 76
    // + 100 + 10 = 262 before the wobble.
    float plainLeft = d * dx + bandLeft + bound1 + wobble;
    if (centrePick == 0 || barCount > visibleItems) {
        boxLeft = plainLeft;
    } else if (barCount == visibleItems) {
        // The row has just filled up. The box moves left by 3 a tick from its centred place to the
        // plain one; the last slot, or a box already at or left of it, is set there directly.
        if (d == static_cast<float>(visibleItems - 1) || boxLeft <= plainLeft)
            boxLeft = plainLeft;
        else
            boxLeft = std::max(boxLeft - 3.0f, plainLeft);
    } else {
        // The centred place for a row not yet full. Box width 55, bound2 11, spacing 76 and centre
        // 500 put two items at 500 - 38.5 * 2 = 423 and 499, and a single one at 500 - 27.5 + 11 =
        // 483.5.
        float place = barCount <= 1 ? bandCentre - boxWidth * 0.5f + bound2 + wobble
                                    : static_cast<float>(barSlot) * dx + bandCentre -
                                          (boxWidth * 0.5f + bound2) * static_cast<float>(barCount) + wobble;
        int lastRemoved = content != nullptr ? content->lastRemovedSlot() : -1;
        if (slideStart) {
            slideStart = false;
            slideFrom = boxLeft;
            // The slide covers half a box: left when the item's slot is at or after the one last
            // removed, right when it is before.
            slideTo = barSlot >= lastRemoved ? boxLeft - boxWidth * 0.5f : boxLeft + boxWidth * 0.5f;
        }
        bool leftward = slideFrom > slideTo;
        bool sliding = !noSlide && (leftward ? boxLeft > slideTo : boxLeft < slideTo);
        // For a box of 55 the way is 27.5: nine ticks of 3, then the remaining 0.5 is dropped and
        // the box is set to its computed place.
        if (sliding && std::fabs(slideTo - boxLeft) > 3.0f) {
            boxLeft += leftward ? -3.0f : 3.0f;
        } else {
            if (sliding && content != nullptr)
                content->setLastRemovedSlot(-1);
            boxLeft = place;
            // Equal ends mean no slide, so in the following ticks the box goes straight to its
            // place.
            slideFrom = slideTo = place;
        }
        // In the centred row the box itself is the home, since the slot formula above does not fit
        // there.
        homeX = boxLeft;
    }

    float visible = static_cast<float>(visibleCount);
    // Full inside the visible range, fading over half a slot beyond each end. With 8 visible
    // slots, positions -0.25 and 7.25 both give 0.5, and from -0.5 or 7.5 outward the item is
    // gone.
    if (d >= 0.0f && d <= visible - 1.0f)
        appearFactor = 1.0f;
    else if (d >= -0.5f && d < 0.0f)
        appearFactor = (d + 0.5f) * 2.0f;
    else if (d > visible - 1.0f && d <= visible - 0.5f)
        appearFactor = (visible - 0.5f - d) * 2.0f;
    else
        appearFactor = 0.0f;

    float upStep = upscaleSpeed * 0.01f;
    HoInventoryItem* hand = content != nullptr ? content->handItem() : nullptr;
    if (hoveredItem == this) {
        upscale = std::min(upscale + upStep, 1.0f);
        particleOn = upscale >= setting("hud.inventory.upscale_ps_factor", 0.5f);
    } else if (hand == this) {
        // The item in the hand pulses: upscale climbs to 1, jumps to -1 and climbs again, by 0.01
        // a tick at the default speed.
        upscale += setting("hud.inventory.taken_upscale_speed", 1.0f) * 0.01f;
        if (upscale >= 1.0f)
            upscale = -1.0f;
    } else {
        if (wobbleOn && barHovered) {
            if (displayedSlot < 0.0f) {
                // keeps its upscale
            } else if (hoveredItem != nullptr &&
                       std::fabs(displayedSlot - static_cast<float>(hoveredItem->barSlot)) == 1.0f) {
                // With the wobble on, the direct neighbours of the hovered item shrink to make
                // room. The distance must be exactly one slot, so an item still gliding to its
                // place is not affected.
                upscale = std::max(upscale - upStep, -0.6f);
            } else if (upscale < 0.0f) {
                upscale = std::min(upscale + upStep, 0.0f);
            }
        } else if (wobbleOn) {
            upscale = approach(upscale, 0.0f, upStep);
        } else {
            // Without the wobble an item never rests below 0: a negative upscale, as left by the
            // hand's pulse, is cleared at once and a positive one runs down in steps.
            upscale = upscale < 0.0f ? 0.0f : std::max(upscale - upStep, 0.0f);
        }
        particleOn = false;
    }

    if (hoverParticle != nullptr) {
        hoverParticle->positionX = boxCentreX();
        hoverParticle->positionY = boxCentreY();
        // Resting (mode 0) lets the sparks already out die away.
        hoverParticle->update(particleOn ? HoParticleSystemInstance::kModeSpawn : HoParticleSystemInstance::kModeReset);
    }
    xValue.setNumber(boxCentreX());
    // Unlike x, y is measured from the bottom of the screen and not from the box: with a slot
    // height of 76 it lies 38 above the lower edge.
    yValue.setNumber(screenMetrics().height - h * 0.5f);
}

// --- Drawing ----------------------------------------------------------------------------

void HoInventoryItem::drawIntoBox(HoTexture* picture, float scale, float drawAlpha) const
{
    if (picture == nullptr || picture->picture() == nullptr)
        return;
    float halfW = boxWidth * 0.5f * scale, halfH = boxHeight * 0.5f * scale;
    float cx = boxCentreX(), cy = boxCentreY();
    float quad[8] = {cx - halfW, cy - halfH, cx + halfW, cy - halfH, cx + halfW, cy + halfH, cx - halfW, cy + halfH};
    float rect[4] = {0.0f, 0.0f, picture->width(), picture->height()};
    // rect is handed over to be mapped, so the source corners are built from it only after this
    // call. They run in the same order as quad, from the top left clockwise.
    if (!picture->mapSourceRect(rect, quad))
        return;
    float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
    HoTextureBatch::bind(picture, 0);
    HoTextureBatch::setColor(1.0f, 1.0f, 1.0f, drawAlpha);
    picture->blitQuad(source, quad);
}

// Draws back, picture, pieces and count frame in that order, each over the one before. An upscale
// of 0.5 with an upscaleSize of 0.4 gives scale 1.2; the fade, the item's alpha and the band's
// alpha are multiplied.
void HoInventoryItem::render(float upscaleSize)
{
    float scale = 1.0f + upscale * upscaleSize;
    float drawAlpha = appearFactor * alpha * bandAlpha();
    Strova* engine = content != nullptr ? content->engine() : nullptr;
    if (backFigure != nullptr) {
        drawFrameFigure(backFigure, scale, drawAlpha);
        if (engine != nullptr)
            engine->flushBatch();
    }
    drawIntoBox(image, scale, drawAlpha);
    if (complex) {
        for (int piece = 0; piece < kMaxPieces; ++piece) {
            if (piecePicked[piece])
                drawIntoBox(pieceImages[piece], scale, drawAlpha);
        }
    }
    // Shown from a total of two; 1.5 is the middle between one and two, so small inaccuracies do
    // not matter.
    if (countFigure == nullptr || !(totalCountValue.numberOr(0.0f) > 1.5f))
        return;
    KTrueText* font = content != nullptr ? content->inventoryCounterFont() : nullptr;
    float halfLine = font != nullptr ? font->getHeight() * 0.5f : 0.0f;
    // Set near the box's lower right corner and shifted by the settings. This figure does not get
    // the hover scale, so the count frame keeps its size while the item grows.
    countFigure->setX(boxLeft + boxWidth - 3.0f + setting("hud.inventory.num.counter.x", 0.0f));
    countFigure->setY(boxTop + boxHeight - 23.0f + halfLine + setting("hud.inventory.num.counter.y", 0.0f));
    countFigure->draw(drawAlpha);
    if (engine != nullptr)
        engine->flushBatch();
}

// --- Names --------------------------------------------------------------------------------

std::string HoInventoryItem::itemNameOf(const char* elementName, bool* numberedPiece)
{
    std::string itemName = elementName != nullptr ? elementName : "";
    size_t length = itemName.size();
    bool numbered = length > 3 && itemName[length - 3] == '_' && isDigit(itemName[length - 2]) &&
                    isDigit(itemName[length - 1]);
    if (numbered)
        itemName.resize(length - 3);
    if (numberedPiece != nullptr)
        *numberedPiece = numbered;
    return itemName;
}

// "lamp_03" gives 3 and "lamp_12" gives 12. A name without a number gives 0, and so does
// "lamp_00"; take marks no single piece for 0.
int HoInventoryItem::pieceNumberOf(const char* elementName)
{
    bool numbered = false;
    std::string base = itemNameOf(elementName, &numbered);
    if (!numbered)
        return 0;
    // Reached only for a numbered name, so elementName is not null here and has at least four
    // characters.
    size_t length = std::strlen(elementName);
    return (elementName[length - 2] - '0') * 10 + (elementName[length - 1] - '0');
}
