// The content's inventory: the list of every item, made once at start-up
// from the inventory list files, and the inventory bar at the bottom of the
// HUD that shows the picked items in pick order, scrolls when more are held
// than fit, and slides in and out with the pointer.
//
// The list line grammar, tried in order: "NAME:group" makes a group item,
// "NAME:anything" an apparatus item, a NAME with an item scene of its base
// name (the name without a "_sNN" state suffix) a plus item (one item per
// base name, each suffix adding a state), any other NAME a plain item.
// Values longer than kMaxValueLength are refused, and variable names longer
// than kMaxVariableName cut, each with a message naming the file and line.
#include "Gameplay/HoContent.h"

#include "Core/ELineReader.h"
#include "Core/HoConfiguration.h"
#include "Core/HoMath.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Game/Strova.h"
#include "Gameplay/HoAparatusInventoryItem.h"
#include "Gameplay/HoContentScripts.h"
#include "Gameplay/HoContentSettings.h"
#include "Gameplay/HoInventoryIhoItem.h"
#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoPickingAnimation.h"
#include "Gameplay/HoPlusInventoryItem.h"
#include "Gameplay/HoSceneHo.h"
#include "Gameplay/HoSceneIho.h"
#include "Kit/Base/KResource.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KTrueText.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptVariable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace contentscripts;

namespace {

// The limit is inclusive: a value of 263 characters passes and one of 264 is refused. The messages
// in addInventoryLine spell out 263 and 99 as text, so they must change together with these two
// constants.
constexpr size_t kMaxValueLength = 263;
constexpr size_t kMaxVariableName = 99;

// The state suffix "_sNN" at the end of a value: the text from its last
// underscore on is exactly that. NN is stored into state.
bool stateSuffix(const std::string& value, int& state)
{
    // For "key_s03" the last underscore is at 3 and 7 - 3 = 4, so the suffix matches and state
    // becomes 3. "key_s3" fails on the length, and state is left untouched whenever false is
    // returned.
    size_t underscore = value.rfind('_');
    if (underscore == std::string::npos || value.size() - underscore != 4 || value[underscore + 1] != 's')
        return false;
    char tens = value[underscore + 2], ones = value[underscore + 3];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9')
        return false;
    state = (tens - '0') * 10 + (ones - '0');
    return true;
}

// Told once a run: every content built from the list reads it again.
void reportAt(const char* path, int line, const char* what)
{
    // snprintf cuts the message to fit the buffer, so a very long path shortens the text instead
    // of overrunning it.
    char text[512];
    std::snprintf(text, sizeof text, "Inventory list %s, line %d: %s", path, line, what);
    HoMessages::reportOnce(text);
}

// "##inventory_items" of the game scene, made when the scripts never named it.
void publishBarCount(HoScene* game, int count)
{
    // The scene or its script may be absent, in which case the count is simply not published.
    HoScriptVariable* variable =
        game != nullptr && game->script != nullptr ? game->script->getVariable(internName("##inventory_items")) : nullptr;
    if (variable != nullptr && variable->value != nullptr)
        variable->value->setNumber(static_cast<float>(count));
}

bool sceneFlag(const HoScene* scene, const char* variableName)
{
    return isNonZeroNumber(sceneValue(scene, variableName));
}

} // namespace

// --- The inventory list --------------------------------------------------------------

void HoContent::loadInventoryList()
{
    // A null folder_ counts as an empty name. With folder "x" and the fallback setting the result
    // is "data/x/data/inventory/inventory.cfg"; addInventoryLine builds its scene and piece-count
    // paths from the same parts, so the three must stay in step.
    std::string path = "data/" + std::string(folder_ != nullptr ? folder_ : "") + "/" +
                       contentsettings::text(engine_, "scenes.paths.inventory", "data/inventory/") + "inventory.cfg";
    readInventoryList(path.c_str());
}

// A list that can't be loaded adds no items and reports nothing. The byte buffer stays alive until
// the loop ends, as the reader is given a pointer into it.
void HoContent::readInventoryList(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!KResource::loadWholeFile(path, bytes))
        return;
    ELineReader reader;
    reader.setText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (reader.readLine()) {
        const char* line = reader.line;
        if (line[0] == 0 || line[0] == ';')
            continue;
        // Only the text after the first '=' counts, and the key before it is dropped:
        // "item1=lamp:group" passes on "lamp:group". A line without '=' is taken whole as the
        // value.
        const char* equals = std::strchr(line, '=');
        addInventoryLine(path, reader.lineCount, equals != nullptr ? equals + 1 : line);
    }
}

// Makes or extends one item from one value: choose the kind, list the item, bind its script
// variable, then set its piece count. Each early return leaves items_ as it was.
void HoContent::addInventoryLine(const char* path, int line, const char* valueText)
{
    std::string value = valueText;
    // Checked again here because the value behind the '=' can be empty or start with ';' even when
    // the line itself does not.
    if (value.empty() || value[0] == ';')
        return;
    if (value.size() > kMaxValueLength) {
        reportAt(path, line, "the value is longer than 263 characters and is ignored");
        return;
    }
    HoInventoryItem* item = nullptr;
    std::string variableName = value;
    // The split is at the first colon and the whole rest is compared, so "lamp:group" makes a
    // group item while "lamp:group2" makes an apparatus item. Both are named "lamp".
    size_t colon = value.find(':');
    if (colon != std::string::npos) {
        variableName = value.substr(0, colon);
        if (value.compare(colon, std::string::npos, ":group") == 0)
            item = new HoGroupInventoryItem(variableName.c_str(), this);
        else
            item = new HoAparatusInventoryItem(variableName.c_str(), this);
    } else {
        int state = 0;
        bool suffixed = stateSuffix(value, state);
        // The suffix is exactly four characters, so "key_s02" gives the base "key". Without a
        // suffix the base is the value itself.
        std::string base = suffixed ? value.substr(0, value.size() - 4) : value;
        // The item scene sits in a folder of its own name, as in "key/key" below the inventory
        // path; the extension is added next.
        std::string scenePath = "data/" + std::string(folder_ != nullptr ? folder_ : "") + "/" +
                                contentsettings::text(engine_, "scenes.paths.inventory", "data/inventory/") + base +
                                "/" + base;
        std::error_code error;
        std::string compiled = scenePath + ".sceneb";
        // A ".sceneb" file is preferred when it exists, otherwise the ".scene" name is tried. The
        // error_code overload keeps a file system error from throwing; the error then counts as
        // not found.
        scenePath = std::filesystem::exists(KSystem::makeDataPath(compiled), error) ? compiled : scenePath + ".scene";
        if (KResource::getFileInfo(scenePath).exists) {
            const char* baseName = lookupName(base.c_str());
            HoInventoryItem* existing = baseName != nullptr ? items_.find(baseName) : nullptr;
            // The kind is checked before the cast, since a group, apparatus or plain item can be
            // listed under the same name. Such an item is not reused and a new plus item is made.
            auto* plus = existing != nullptr && existing->kind == HoInventoryItem::kKindPlus
                             ? static_cast<HoPlusInventoryItem*>(existing)
                             : nullptr;
            if (plus == nullptr) {
                // A suffixed line always starts the item from "_s01", whichever state it names:
                // "key_s02" read first still passes "key_s01".
                plus = new HoPlusInventoryItem(this, suffixed ? (base + "_s01").c_str() : base.c_str());
                // Without its scene the plus item can't be used. It is deleted before it reaches
                // items_ or a script variable, so the line leaves nothing behind.
                if (plus->itemScene == nullptr) {
                    delete plus;
                    return;
                }
                item = plus;
            }
            // Runs for a new and for a found item alike: "key_s01" followed by "key_s02" gives one
            // item with the states 1 and 2. A line without a suffix adds no state.
            if (suffixed)
                plus->states.push_back(state);
            // The item was found, not made, so it is in items_ already. Going on would add a null
            // pointer to the list.
            if (item == nullptr)
                return;
        } else if (contentsettings::switchValue(engine_, "hud.inventory.aparatus_background", 0) == 1) {
            // With this setting at 1, a name that has neither a colon nor an item scene becomes an
            // apparatus item too, not a plain one.
            item = new HoAparatusInventoryItem(value.c_str(), this);
        } else {
            item = new HoInventoryItem(value.c_str(), this);
        }
    }
    // Only the script variable's name is cut. The item was built above from the full name and
    // keeps it.
    if (variableName.size() > kMaxVariableName) {
        reportAt(path, line, "the item name is longer than 99 characters: its #^ variable takes the first 99");
        variableName.resize(kMaxVariableName);
    }
    items_.add(item);
    if (globalScene_ != nullptr && globalScene_->script != nullptr) {
        // Scripts reach the item through a variable of the global scene, for instance "#^lamp" for
        // the value "lamp:group". A suffixed value keeps its suffix in the variable name.
        HoScriptVariable* variable = globalScene_->script->getVariable(internName(("#^" + variableName).c_str()));
        if (variable != nullptr && variable->value != nullptr)
            variable->value->setInventoryItem(item);
    }
    // Piece counts are read here only in lazy mode; otherwise the item keeps the counts it was
    // constructed with.
    if (!lazyLoad_ || engine_ == nullptr)
        return;
    std::string numbers = "data/" + std::string(folder_ != nullptr ? folder_ : "") + "/" +
                          contentsettings::text(engine_, "scenes.paths.inventory", "data/inventory/") +
                          "inventory_num.cfg";
    HoConfiguration* config = engine_->resources().getConfiguration(numbers.c_str(), true);
    const HoConfigurationValue* entry = config != nullptr ? config->find(item->name) : nullptr;
    // An item without an entry, or a missing file, counts as one piece. The number is copied out
    // before the configuration is released below, as the entry belongs to it.
    int pieces = entry != nullptr ? entry->integer(1) : 1;
    item->totalCountValue.setNumber(static_cast<float>(pieces));
    item->maxCountValue.setNumber(static_cast<float>(pieces));
    // More than one piece makes the item complex, which addToInventoryBar and the sliding flags
    // depend on.
    if (pieces > 1)
        item->complex = true;
    if (config != nullptr)
        engine_->resources().release(config);
}

// Needs the item list to be filled first: with no items it returns before the visible count is
// even read.
void HoContent::initInventoryItems()
{
    if (items_.count == 0)
        return;
    inventoryVisibleCount_ = contentsettings::integer(engine_, "hud.inventory.visible_items", 8);
    for (HoInventoryItem* item : items_)
        item->resolveImages();
    // Every hook no script set at its initialisation waits for the
    // inventory scene's default.
    const char* const defaults[] = {"s_inventory_item_hovering", "s_inventory_item_hover",
                                    "s_inventory_item_mouse_out"};
    // Names and hooks are paired by index, so the order of defaults must follow kItemHoverHooks.
    // The assertion catches a different length, not a different order.
    static_assert(std::size(defaults) == std::size(kItemHoverHooks));
    for (HoInventoryItem* item : items_) {
        for (size_t i = 0; i < std::size(kItemHoverHooks); ++i) {
            if ((item->*kItemHoverHooks[i]).getFunction() == nullptr)
                item->hookWaitsFor[i] = internName(defaults[i]);
        }
    }
    // Binds at once if the inventory scene is ready. If it isn't, the names stay in hookWaitsFor
    // for a later call.
    bindInventoryItemHooks();
}

void HoContent::bindInventoryItemHooks()
{
    HoScene* scene = inventoryScene_;
    // A lazy inventory scene not loaded yet has no functions: the hooks wait
    // for its load.
    if (scene == nullptr || scene->script == nullptr || (scene->lazy && !scene->loaded))
        return;
    for (HoInventoryItem* item : items_) {
        for (size_t i = 0; i < std::size(kItemHoverHooks); ++i) {
            // The waiting name is taken and cleared in one step, so a repeated call does no work
            // for this hook. A name the scene has no function for is dropped as well.
            const char* name = std::exchange(item->hookWaitsFor[i], nullptr);
            HoScriptFunction* function = name != nullptr ? scene->script->functions.find(name) : nullptr;
            EValue& hook = item->*kItemHoverHooks[i];
            // A hook that was given a function while it waited keeps it; the default only fills an
            // empty one.
            if (function != nullptr && hook.getFunction() == nullptr)
                hook.setFunction(function);
        }
    }
}

// --- Membership ----------------------------------------------------------------------------

void HoContent::addToInventoryBar(HoInventoryItem* item)
{
    if (item == nullptr)
        return;
    // These items take no new place. The call then only resets the slide flags of complex items in
    // the bar that hold pieces.
    if (item->barSlot >= 0 || item->isUsed() || item->kind == HoInventoryItem::kKindIho) {
        for (HoInventoryItem* other : barItems_) {
            if (other->complex && other->totalCount() > 0) {
                other->slideStart = false;
                other->noSlide = false;
            }
        }
        return;
    }
    barItems_.add(item);
    // While an item is in the bar, barSlot is its index in barItems_; outside the bar it is -1.
    // displayedSlot starts at the same number, so the new item begins at its own place.
    item->barSlot = barItems_.count - 1;
    item->displayedSlot = static_cast<float>(item->barSlot);
    for (HoInventoryItem* other : barItems_) {
        if (other == item)
            continue;
        other->slideStart = true;
        other->noSlide = false;
    }
    // A new item may slide only when it is complex and already holds at least one piece.
    item->noSlide = !item->complex || item->totalCount() < 1;
    // Laid out right away, so its box is set before the next updateInventoryScroll.
    item->updateInBar();
    publishBarCount(globalScene_, barItems_.count);
}

// Takes the item out of the bar only; it stays in items_ and is not deleted. An item that isn't in
// the bar is ignored.
void HoContent::removeFromInventoryBar(HoInventoryItem* item)
{
    if (item == nullptr || item->barSlot < 0)
        return;
    int slot = item->barSlot;
    int index = barItems_.indexOf(item);
    if (index >= 0)
        barItems_.takeAt(index);
    // Later items move down one place, so every slot is written anew: taking slot 1 out of 0 to 3
    // leaves 0, 1 and 2.
    for (int i = 0; i < barItems_.count; ++i)
        barItems_.items[i]->barSlot = i;
    lastRemovedSlot_ = slot;
    // With 10 items left, 8 visible and slot 3 removed, 10 < 11 holds and the first visible place
    // steps back by one. It never goes below 0 here.
    if (barItems_.count < inventoryVisibleCount_ + slot && inventoryFirstVisible_ > 0)
        --inventoryFirstVisible_;
    item->barSlot = -1;
    for (HoInventoryItem* other : barItems_) {
        other->slideStart = true;
        other->noSlide = false;
    }
    publishBarCount(globalScene_, barItems_.count);
}

void HoContent::scrollInventoryTo(int target)
{
    // The speed grows with the distance, so a scroll that starts at rest takes about 40 ticks
    // however far it goes: 4 places give 0.1 a tick. updateInventoryScroll does the moving and
    // also clamps a negative target to 0.
    inventoryScrollSpeed_ =
        static_cast<float>(std::abs(static_cast<double>(target) - inventoryFirstVisible_)) * 0.025f;
    inventoryScrollTarget_ = target;
    inventoryFirstVisible_ = target;
}

// --- Per tick -----------------------------------------------------------------------------

void HoContent::updateInventoryScroll()
{
    // A hidden-object main scene has an item list instead of the bar, so scroll position, hooks
    // and layout all stand still.
    if (mainScene_ == nullptr || mainScene_->isHiddenObject)
        return;
    if (mainScene_->isInteractiveHiddenObject) {
        // The scene lays out its own bar instead, its items first sorted
        // and fitted into their slots (the scene's pre-tick).
        if (auto* interactive = dynamic_cast<HoSceneIho*>(mainScene_)) {
            interactive->preTick();
            interactive->updateBar();
        }
        return;
    }
    float speed = contentsettings::number(engine_, "hud.inventory.scroll_speed", 0.04f);
    if (HoInventoryItem* item = inventoryScrollToItem_) {
        int old = inventoryFirstVisible_;
        int first = old;
        // Moves the window just far enough to show the item. With 8 visible places from 0 and the
        // item in slot 10, first becomes 10 - 8 + 1 = 3, which shows slots 3 to 10.
        if (item->barSlot < first)
            first = item->barSlot;
        else if (item->barSlot >= first + inventoryVisibleCount_)
            first = item->barSlot - inventoryVisibleCount_ + 1;
        if (first != old) {
            inventoryFirstVisible_ = first;
            if (speed > 0.0f)
                inventoryScrollSpeed_ = static_cast<float>(std::abs(first - old)) * 0.025f;
        }
        if (hasBody(globals_.onPickInventoryItem)) {
            // The variable holds the item only while the hook runs. The hook's argument is the
            // place within the visible part: displayed slot 10 with first 3 gives 7.
            EValue* picked = gameSceneValue("##picked_inventory");
            if (picked != nullptr)
                picked->setInventoryItem(item);
            callWithNumber(globals_.onPickInventoryItem, item->displayedSlot - static_cast<float>(first));
            // Looked up again because the script has run in between; the earlier pointer is not
            // relied on.
            if ((picked = gameSceneValue("##picked_inventory")) != nullptr)
                picked->setNone();
        }
        // The request is served once. Left set, it would pull the bar back to this item and call
        // the hook on every tick.
        inventoryScrollToItem_ = nullptr;
    }
    // A negative target, from a caller or from an item with slot -1, ends at the first place.
    inventoryFirstVisible_ = std::max(inventoryFirstVisible_, 0);
    float target = static_cast<float>(inventoryFirstVisible_);
    // A speed set for one scroll wins over the configured one until the target is reached, where
    // it is reset to 0.
    float step = inventoryScrollSpeed_ != 0.0f ? inventoryScrollSpeed_ : speed;
    // Comparing floats exactly works because the min and max below stop on the target itself, not
    // near it.
    if (inventoryScrollPosition_ == target) {
        inventoryScrollSpeed_ = 0.0f;
    } else {
        if (inventoryScrollPosition_ < target)
            inventoryScrollPosition_ = std::min(inventoryScrollPosition_ + step, target);
        else
            inventoryScrollPosition_ = std::max(inventoryScrollPosition_ - step, target);
        // The scrolling hook is called for the positions in between, not on the tick that arrives.
        if (inventoryScrollPosition_ != target)
            callWithNumber(globals_.onInventoryScrolling, inventoryScrollPosition_);
    }
    if (globals_.inventoryIndexValue != nullptr)
        globals_.inventoryIndexValue->setNumber(inventoryScrollPosition_);
    // An item's hover hook may take items out of the bar: the walk goes over
    // the bar as it stood, each item laid out while it is still there.
    const std::vector<HoInventoryItem*> laidOut(barItems_.begin(), barItems_.end());
    for (HoInventoryItem* item : laidOut) {
        if (barItems_.contains(item))
            item->updateInBar();
    }
    if (inventoryScene_ != nullptr) {
        inventoryScene_->applyAllAnimations();
        inventoryScene_->tick();
    }
}

void HoContent::updateInventoryAutoHide()
{
    // Done before any return, so no item carries targets from the last tick even when a script has
    // taken over the bar's animation.
    for (HoInventoryItem* item : items_)
        item->targets.clear();
    if (isNonZeroNumber(globals_.overrideInventoryAnimValue))
        return;
    if (inventoryKeepShownTimer_ > 0)
        --inventoryKeepShownTimer_;
    if (inventorySlideOutTimer_ > 0)
        --inventorySlideOutTimer_;
    if (activeScene_ == nullptr)
        return;
    bool flying = false;
    // A flight that carries an item keeps the bar out until it has ended.
    for (const auto& animation : pickingAnimations_)
        flying = flying || (animation->kind != 0 && animation->item != nullptr);
    bool inBand = isPointerInInventoryRange();
    int from = contentsettings::integer(engine_, "hud.inventory.animate_from", 70);
    int to = contentsettings::integer(engine_, "hud.inventory.animate_to", 0);
    const EValue* disableValue = sceneValue(activeScene_, "#disable_inventory");
    bool disabled = disableValue != nullptr && disableValue->isNumber() && disableValue->number > 0.0f;

    bool wanted = false;
    if (mainScene_ != nullptr && (mainScene_->isHiddenObject || mainScene_->isInteractiveHiddenObject)) {
        wanted = true;
    } else {
        if (mainScene_ != nullptr && !sceneFlag(mainScene_, "#no_hud") && !sceneFlag(activeScene_, "#no_inventory") &&
            !disabled) {
            // Each tick with the pointer in the band reloads the timer: the fallback of 1.0 gives
            // 100 ticks, counted down at the top of this method. The bar so lingers after the
            // pointer has left.
            if (!isBusy_ && inBand)
                inventorySlideOutTimer_ = roundToInt(
                    contentsettings::number(engine_, "hud.inventory.slideout_timeout", 1.0f) * 100.0f);
            wanted = inventorySlideOutTimer_ > 0;
        }
        const EValue* force = globals_.forceInventoryValue;
        // Joined after the scene flags were checked, so a flight, the force value or the
        // keep-shown timer brings the bar in even where "#no_inventory" is set.
        wanted = wanted || flying || (force != nullptr && force->isNumber() && roundToInt(force->number) > 0) ||
                 inventoryKeepShownTimer_ > 0;
    }

    ESceneElement* band = globals_.inventoryBand;
    // The states are 0 hidden, 1 sliding in, 2 shown and 3 sliding out. A bar that is wanted again
    // during 3 first finishes sliding out and then starts anew from 0.
    switch (inventoryBarState_) {
    case 0:
        if (wanted) {
            inventoryBarState_ = 1;
            if (hasBody(globals_.onInventorySlidein))
                globals_.onInventorySlidein->call(true, nullptr);
            // With the fallback settings the band runs from -70 to 0. Without a band there is no
            // animation to wait for, so the state jumps to shown.
            if (band != nullptr)
                drawInventoryBackground(-from, -to);
            else
                inventoryBarState_ = 2;
        }
        break;
    case 1:
        if (band == nullptr || !band->animationActive)
            inventoryBarState_ = 2;
        break;
    case 3:
        if (band == nullptr || !band->animationActive)
            inventoryBarState_ = 0;
        break;
    default:
        break;
    }
    // The countdown starts at 1 and is used up just below, so the slide-out begins on the same
    // tick.
    if (inventoryBarState_ == 2 && !wanted && inventorySlideOutCountdown_ == 0)
        inventorySlideOutCountdown_ = 1;
    if (inventorySlideOutCountdown_ > 0) {
        // The pointer in the band cancels the slide-out. With "#disable_inventory" set the
        // countdown runs out without a change of state, so a shown bar stays and the countdown
        // starts again next tick.
        if (inBand) {
            inventorySlideOutCountdown_ = 0;
        } else if (--inventorySlideOutCountdown_ == 0 && !disabled) {
            inventoryBarState_ = 3;
            if (hasBody(globals_.onInventorySlideout))
                globals_.onInventorySlideout->call(true, nullptr);
            if (band != nullptr)
                drawInventoryBackground(-to, -from);
            else
                inventoryBarState_ = 0;
        }
    }
}

void HoContent::updateInventoryArrows()
{
    HoScriptFunction* hideLeft = sceneFunction(globalScene_, "hide_left_arrow");
    HoScriptFunction* hideRight = sceneFunction(globalScene_, "hide_right_arrow");
    // Both arrows are switched off first on every tick and only the ones that apply are switched
    // on again, so none of the early conditions below can leave an old arrow clickable.
    for (ESceneElement* arrow : {globals_.hudInventoryLeft, globals_.hudInventoryRight}) {
        if (arrow != nullptr)
            arrow->clickable = false;
    }
    if (hideLeft != nullptr)
        hideLeft->call(true, nullptr);
    if (hideRight != nullptr)
        hideRight->call(true, nullptr);
    // No arrows while the bar is still scrolling, or where the main scene doesn't show it.
    if (inventoryScrollPosition_ != static_cast<float>(inventoryFirstVisible_) || mainScene_ == nullptr ||
        sceneFlag(mainScene_, "#no_hud") || mainScene_->isHiddenObject || !mainScene_->isInventoryShown())
        return;
    if (inventoryFirstVisible_ > 0) {
        if (globals_.hudInventoryLeft != nullptr)
            globals_.hudInventoryLeft->clickable = true;
        if (HoScriptFunction* show = sceneFunction(globalScene_, "show_left_arrow"))
            show->call(true, nullptr);
    }
    // With 8 places visible from 0, the ninth item brings up the right arrow: 0 + 8 < 9.
    if (inventoryFirstVisible_ + inventoryVisibleCount_ < barItems_.count) {
        if (globals_.hudInventoryRight != nullptr)
            globals_.hudInventoryRight->clickable = true;
        if (HoScriptFunction* show = sceneFunction(globalScene_, "show_right_arrow"))
            show->call(true, nullptr);
    }
}

void HoContent::drawInventoryBackground(int from, int to)
{
    if (isNonZeroNumber(globals_.overrideInventoryAnimValue))
        return;
    // Band and background get the same animation so that they move together. Equal from and to
    // values put them in place without a slide, as resetHudForScene does.
    for (ESceneElement* element : {globals_.inventoryBand, globals_.hudInventoryBackground}) {
        if (element != nullptr)
            element->startAnimation(from, to, 1.0f, true, nullptr);
    }
}

void HoContent::fadeInventoryItems()
{
    // Goes over all items, not just those in the bar, so one that was used up still fades out. At
    // 0.02 a tick a full fade takes 50 ticks.
    for (HoInventoryItem* item : items_) {
        item->alphaTarget = item->isUsed() || !item->isPicked() ? 0.0f : 1.0f;
        if (item->alpha < item->alphaTarget)
            item->alpha = std::min(item->alpha + 0.02f, item->alphaTarget);
        else
            item->alpha = std::max(item->alpha - 0.02f, item->alphaTarget);
    }
}

void HoContent::resetHudForScene()
{
    if (hudScene_ == nullptr)
        return;
    bool hiddenObjectMain = mainScene_ != nullptr && mainScene_->isHiddenObject;
    if (mainScene_ != nullptr) {
        for (ESceneElement* element : hudScene_->elements()) {
            // Elements with neither mark aren't controlled by the kind of scene and keep their
            // visibility.
            if (!element->hud && !element->hoHud)
                continue;
            element->visible = hiddenObjectMain ? element->hoHud : element->hud;
            element->changed = true;
        }
    }
    for (ESceneElement* highlight : {globals_.pickupBack, globals_.pickupFront}) {
        if (highlight != nullptr) {
            highlight->visible = false;
            highlight->changed = true;
        }
    }
    if (isNonZeroNumber(globals_.overrideInventoryAnimValue))
        return;
    const EValue* force = globals_.forceInventoryValue;
    bool shown = hiddenObjectMain || (force != nullptr && force->isNumber() && roundToInt(force->number) > 0);
    // The bar goes straight to a resting state and the timers are cleared, so nothing from the
    // previous scene starts a slide. An interactive hidden-object scene may start at 0 here;
    // updateInventoryAutoHide then slides the bar in.
    inventoryBarState_ = shown ? 2 : 0;
    inventorySlideOutCountdown_ = 0;
    inventoryKeepShownTimer_ = 0;
    inventorySlideOutTimer_ = 0;
    int from = contentsettings::integer(engine_, "hud.inventory.animate_from", 70);
    int to = contentsettings::integer(engine_, "hud.inventory.animate_to", 0);
    if (shown)
        drawInventoryBackground(-to, -to);
    else
        drawInventoryBackground(-from, -from);
}

// --- What the click handling asks -----------------------------------------------------

HoInventoryItem* HoContent::barItemAt(float x, float y)
{
    // Left and top edges belong to the box, right and bottom edges don't: a box at 100 with width
    // 50 takes 149.9 but not 150. Touching boxes so never both match, and where boxes overlap the
    // first in bar order wins.
    for (HoInventoryItem* item : barItems_) {
        if (x >= item->boxLeft && x < item->boxLeft + item->boxWidth && y >= item->boxTop &&
            y < item->boxTop + item->boxHeight)
            return item;
    }
    return nullptr;
}

float HoContent::barItemAppearFactor(const HoInventoryItem* item) const
{
    return item != nullptr ? item->appearFactor : 0.0f;
}

bool HoContent::isPickingInFlight(const HoInventoryItem* item) const
{
    return item != nullptr && item->flights > 0;
}

void HoContent::clickPlusItem(HoInventoryItem* item)
{
    // The kind check is what makes the static_cast valid; other kinds ignore the click.
    if (item != nullptr && item->kind == HoInventoryItem::kKindPlus)
        static_cast<HoPlusInventoryItem*>(item)->click();
}

// --- Drawing ---------------------------------------------------------------------------------

std::string HoContent::inventoryCounterText(const HoInventoryItem* item)
{
    // The total decides whether there is a counter, while the text shows count and maximum, such
    // as "2/5". Single items get an empty string, which renderInventoryBar takes as nothing to
    // draw.
    if (item == nullptr || item->totalCount() <= 1)
        return {};
    char counter[48];
    std::snprintf(counter, sizeof counter, "%d/%d", roundToInt(item->countValue.numberOr(0.0f)),
                  roundToInt(item->maxCountValue.numberOr(0.0f)));
    return counter;
}

KTrueText* HoContent::inventoryCounterFont() const
{
    return engine_ != nullptr ? engine_->getFont(contentsettings::integer(engine_, "hud.inventory.font", 0)) : nullptr;
}

void HoContent::renderInventoryBar()
{
    if (engine_ != nullptr)
        engine_->flushBatch();
    if (mainScene_ != nullptr && mainScene_->isHiddenObject) {
        // Marked by its name: only the hidden-object class has a list.
        if (auto* hiddenObject = dynamic_cast<HoSceneHo*>(mainScene_))
            hiddenObject->renderItemList();
        return;
    }
    if (mainScene_ != nullptr && mainScene_->isInteractiveHiddenObject) {
        // The scene draws its own bar; the flights come after it so that they pass over the items.
        mainScene_->renderInventory();
        renderPickingAnimations();
        return;
    }
    // Hover particles of all items are drawn first and flushed, which puts them behind every item
    // instead of over a neighbour.
    for (HoInventoryItem* item : barItems_) {
        if (item->hoverParticle != nullptr)
            item->hoverParticle->render(1.0f, false);
    }
    if (engine_ != nullptr)
        engine_->flushBatch();
    float upscaleSize = contentsettings::number(engine_, "hud.inventory.upscale_size", 0.3f);
    KTrueText* font = inventoryCounterFont();
    float counterX = contentsettings::number(engine_, "hud.inventory.num.counter.x", 0.0f);
    float counterY = contentsettings::number(engine_, "hud.inventory.num.counter.y", 0.0f);
    for (HoInventoryItem* item : barItems_) {
        // The item in the hand is not drawn in its place in the bar.
        if (item == handItem_)
            continue;
        // While its flight is in the air an item shows in its place only
        // when it held some already, and not when it is the one flying back
        // from the hand.
        if (isPickingInFlight(item)) {
            bool returning = false;
            for (const auto& animation : pickingAnimations_)
                returning = returning || (animation->item == item && animation->kind == kPickBackToBar);
            if (roundToInt(item->countValue.numberOr(0.0f)) <= 0 || returning)
                continue;
        }
        item->render(upscaleSize);
        const std::string counter = inventoryCounterText(item);
        // The counter shows with its item: in the visible places only, and
        // fading with it at the bar's ends.
        ESceneElement* band = globals_.inventoryBand;
        // The three factors multiply, so any of them at 0 hides the counter: a full band with
        // alpha 0.5 and appear factor 0.5 gives 0.25.
        const float counterAlpha =
            (band != nullptr ? band->a.numberOr(1.0f) : 1.0f) * item->alpha * item->appearFactor;
        // inventoryCounterFont returns null without an engine, so a font here means engine_ is
        // set. The flush puts the item's image down before the text is drawn over it.
        if (font != nullptr && !counter.empty() && counterAlpha > 0.0f) {
            engine_->flushBatch();
            font->setColor(1.0f, 1.0f, 1.0f, counterAlpha);
            // The text is centred in a span of 80 around a point 3 left of the box's right edge. A
            // box at 100 with width 60 and counterX 0 gives 117 to 197, with its centre at 157.
            font->drawStringCentered(counter.c_str(), item->boxLeft + item->boxWidth - 3.0f + counterX - 40.0f,
                                     item->boxLeft + item->boxWidth - 3.0f + counterX + 40.0f,
                                     item->boxTop + item->boxHeight - 23.0f + counterY);
        }
    }
    if (engine_ != nullptr)
        engine_->flushBatch();
    // Drawn last, so flying items pass over the bar and its counters.
    renderPickingAnimations();
}

// Tells whether a pointer still names a live item. It only compares addresses and never reads
// through item, so a pointer to a deleted item can be passed.
bool HoContent::hasItem(const HoInventoryItem* item) const
{
    if (item == nullptr)
        return false;
    for (const HoInventoryItem* listed : items_) {
        if (listed == item)
            return true;
    }
    // A scene leaves the registry before it is deleted, with its items.
    for (const HoScene* scene : scenes_) {
        // The flag is checked before the static_cast below, which relies on it to tell that the
        // scene is a HoSceneIho. Those scenes own their items, which are therefore looked up there
        // as well as in items_.
        if (scene == nullptr || !scene->isInteractiveHiddenObject)
            continue;
        for (const HoInventoryIhoItem* owned : static_cast<const HoSceneIho*>(scene)->items) {
            if (owned == item)
                return true;
        }
    }
    return false;
}
