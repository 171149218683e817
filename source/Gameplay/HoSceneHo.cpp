/*
 * Runs the hidden-object search of a scene: it gathers the elements whose names begin with "ho_"
 * into items, decides which take part, orders them and follows the finds until the search ends.
 * setup binds script functions, variables and natives; a script call then goes through doInit to
 * startHo, which builds a new set of items. tick updates the list or silhouettes and ends in
 * checkCompletion, which starts the next iteration, brings in a riddle's reward or reports the
 * finish. The scene owns what is in items. Script callbacks may restart the search from inside it,
 * so startHo compares itemsGeneration_ after each callback it runs.
 */
#include "Gameplay/HoSceneHo.h"

#include "Core/HoConfiguration.h"
#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoNameTable.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Gameplay/HoRetired.h"
#include "Kit/Base/KRandom.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptSignal.h"
#include "Script/HoScriptVariable.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool startsWith(const char* text, const char* prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A fraction in [0, 1) from the kit's MT19937.
double mersenneFraction() { return KRandom::mersenneNext() / 4294967296.0; }

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN gives 0, and the clamp comes
// before the cast because converting a value outside the range of int is undefined.
int roundedHalfAway(float x)
{
    const double r = std::round(static_cast<double>(x));
    if (!(r == r))
        return 0;
    return static_cast<int>(std::clamp(r, -2147483648.0, 2147483647.0));
}

// Drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2, with the same guards against
// NaN and values too large for int.
int truncated(float x)
{
    if (!(x == x))
        return 0;
    return static_cast<int>(std::clamp(static_cast<double>(x), -2147483648.0, 2147483647.0));
}

// The pattern must take exactly one int: "#ho_forced_object_%.2d" with 7 gives
// "#ho_forced_object_07". A result longer than 63 characters is cut.
std::string numbered(const char* pattern, int number)
{
    char name[64];
    std::snprintf(name, sizeof name, pattern, number);
    return name;
}

// The element name up to its first '|', cut like an item name.
std::string baseName(const char* elementName) { return HoSceneHOItem::nameOf(elementName); }

// Frees items let go of at once, with one walk over the kept references
// for all of them, not one each.
void freeTogether(const std::vector<HoSceneHOItem*>& gone)
{
    if (gone.empty())
        return;
    keptrefs::InSweptFree swept;
    for (HoSceneHOItem* item : gone)
        swept.add(item, sizeof(HoSceneHOItem));
    // Every address has to be added before this call, since the deletes below no longer look for
    // kept references themselves. swept must stay open until the last delete, so it lives to the
    // end of the function.
    swept.sweepAndStart();
    for (HoSceneHOItem* item : gone)
        delete item;
}

// Null is accepted, so callers can pass the result of a failed look-up, such as an element without
// a target.
void setShown(ESceneElement* element, bool shown)
{
    if (element == nullptr)
        return;
    element->visible = shown;
    element->changed = true;
}

// --- Natives ---------------------------------------------------------------

HoSceneHo* hoSceneOf(void* user)
{
    // The cast is right only because installNatives stores a HoSceneHo pointer as the native's
    // user; a pointer of another type put there would be misread.
    auto* scene = static_cast<HoSceneHo*>(user);
    return scene != nullptr && scene->isHiddenObject ? scene : nullptr;
}

// The call's argument at position (0 = first after the function), or null.
EValue* argument(HoSceneHo* scene, HoScriptCommand* command, int position)
{
    if (scene == nullptr || scene->script == nullptr || command == nullptr)
        return nullptr;
    HoScriptParameter* slot = command->parameter(position + 1);
    if (slot == nullptr || slot->isNone())
        return nullptr;
    EValue* value = scene->script->read(slot);
    return value != nullptr && !value->isNone() ? value : nullptr;
}

// "ho_do_init" and "ho_reset": debug, count, a, b; a missing count is 12.
void startFromCall(HoSceneHo* scene, HoScriptCommand* command)
{
    // An argument that is missing or none keeps its default, while one that is present but not a
    // number becomes 0. A call without arguments therefore asks for doInit(false, 12, 0, 0), a
    // search without iterations.
    int numbers[4] = {0, HoSceneHo::kDefaultObjectCount, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EValue* value = argument(scene, command, i);
        if (value != nullptr)
            numbers[i] = value->isNumber() ? roundedHalfAway(value->number) : 0;
    }
    scene->doInit(numbers[0] != 0, numbers[1], numbers[2], numbers[3]);
}

void nativeDoInit(void* user, HoScriptCommand* command)
{
    if (HoSceneHo* scene = hoSceneOf(user))
        startFromCall(scene, command);
}

// Unlike ho_do_init, this first clears the marks of earlier iterations, so that elements already
// used in a search are collected again.
void nativeReset(void* user, HoScriptCommand* command)
{
    if (HoSceneHo* scene = hoSceneOf(user)) {
        scene->resetHoState();
        startFromCall(scene, command);
    }
}

void nativeGetItem(void* user, HoScriptCommand* command)
{
    HoSceneHo* scene = hoSceneOf(user);
    if (scene == nullptr || scene->script == nullptr || command == nullptr)
        return;
    // The first argument is the variable that receives the result, so it is opened for writing;
    // the index is the second argument. The script gets the first element of the item, not the
    // item itself.
    HoScriptParameter* slot = command->parameter(1);
    EValue* result = slot != nullptr ? scene->script->write(slot) : nullptr;
    if (result == nullptr)
        return;
    EValue* indexValue = argument(scene, command, 1);
    const int index = indexValue != nullptr && indexValue->isNumber() ? truncated(indexValue->number) : -1;
    HoSceneHOItem* item = scene->items.at(index);
    if (item != nullptr && item->elements.count > 0)
        result->setElement(item->elements[0]);
    else
        result->setNone();
}

void nativeFindRandomItem(void* user, HoScriptCommand*)
{
    if (HoSceneHo* scene = hoSceneOf(user))
        scene->findRandomCandidate();
}

// This takes the next element in list order, while ho_find_random_item above draws among the
// candidates.
void nativePickNextItem(void* user, HoScriptCommand*)
{
    if (HoSceneHo* scene = hoSceneOf(user))
        scene->findRandomItem();
}

} // namespace

// Both built-in values start as numbers, so a script that reads them before any search gets 0
// rather than none.
HoSceneHo::HoSceneHo(HoContent* owningContent) : HoScene(owningContent)
{
    liveobjects::madeWhole(this);
    isHiddenObject = true;
    extraItemsTotal.setNumber(0.0f);
    currentIterationValue.setNumber(0.0f);
}

HoSceneHo::~HoSceneHo()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
    // The strip's emitters are the content's: those it still keeps are told
    // to stop emitting so that they end, and all are forgotten.
    stopSilhouetteParticles();
    silhouettes.clear();
    deleteItems();
}

// --- Helpers ------------------------------------------------------------------

EValue* HoSceneHo::variableValue(const char* variableName) const
{
    if (script == nullptr)
        return nullptr;
    // Null comes back when the name, the variable or the script is missing, which lets callers
    // probe for variables that a scene's script may not have.
    const char* interned = lookupName(variableName);
    HoScriptVariable* variable = interned != nullptr ? script->findVariable(interned) : nullptr;
    return variable != nullptr ? variable->value.get() : nullptr;
}

// On failure out is left untouched, so a caller puts its default there first and may ignore the
// result, as chooseItems does with 2.
bool HoSceneHo::variableNumber(const char* variableName, float& out) const
{
    EValue* value = variableValue(variableName);
    if (value == nullptr || !value->isNumber())
        return false;
    out = value->number;
    return true;
}

bool HoSceneHo::isRiddle() const
{
    float riddle = 0.0f;
    return variableNumber("#ho_is_riddle", riddle) && riddle == 1.0f;
}

Strova* HoSceneHo::engineOf() const { return content != nullptr ? content->engine() : Strova::instance(); }

// The fallback is returned when the engine, its configuration or the key is missing, and it is
// also handed to the value's own number conversion.
float HoSceneHo::configFloat(const char* key, float fallback) const
{
    Strova* engine = engineOf();
    HoConfiguration* config = engine != nullptr ? engine->gameConfig() : nullptr;
    const HoConfigurationValue* value = config != nullptr ? config->find(lookupName(key)) : nullptr;
    return value != nullptr ? value->number(fallback) : fallback;
}

// Lets go of all items. They leave the list before anything is swept or freed, and must not be
// used by the caller afterwards.
void HoSceneHo::deleteItems()
{
    silhouettes.clear();
    if (items.count == 0)
        return;
    // Changes only when there were items to delete. startHo remembers this number to notice that a
    // script callback replaced the set it was working on; the trimming in chooseItems and
    // nextIteration does not touch it.
    ++itemsGeneration_;
    EArray<HoSceneHOItem*> gone = std::move(items);
    // An element of any scene may stand for one (`pick` makes an element a
    // found piece of another scene's object): whatever keeps one lets go of
    // them now, in one sweep for all of them, and they are freed without a
    // walk of their own.
    HoGoing going;
    for (HoSceneHOItem* item : gone)
        going.addObject(item);
    // A callback may get here while startHo, further up the stack, still holds one of these items.
    // With an open limbo they are swept first and then retired, so their memory stays until the
    // next safe point; without a content, or once the limbo is closed, they are freed at once.
    HoRetiredObjects* limbo = content != nullptr ? content->openLimbo() : nullptr;
    if (limbo != nullptr) {
        content->sweepReferencesInto(going);
        for (HoSceneHOItem* item : gone)
            limbo->retire(item);
        return;
    }
    freeTogether(std::vector<HoSceneHOItem*>(gone.begin(), gone.end()));
}

// Does nothing when the function is neither declared nor native, so scenes may leave out
// callbacks. The called script can use ho_do_init or ho_reset, so a caller that goes on working
// with items has to check itemsGeneration_ afterwards.
void HoSceneHo::callScript(const char* functionName, const EValue* argumentValue)
{
    if (script == nullptr)
        return;
    HoScriptFunction* function = script->functions.find(lookupName(functionName));
    if (function == nullptr || (!function->isDeclared() && function->native == nullptr))
        return;
    if (argumentValue != nullptr)
        function->callWithArgument(argumentValue);
    else
        function->call(true, nullptr);
}

// Only marks a signal the script already has; a signal that is not found is ignored and none is
// created.
void HoSceneHo::fireExistingSignal(const char* signalName)
{
    if (script == nullptr)
        return;
    if (HoScriptSignal* signal = script->signals.find(lookupName(signalName)))
        signal->fired = true;
}

// Item names are base names, so an element's name has to go through baseName before it is looked
// up here.
HoSceneHOItem* HoSceneHo::findItem(const char* itemName) const
{
    if (itemName == nullptr)
        return nullptr;
    for (HoSceneHOItem* item : items) {
        if (std::strcmp(item->name, itemName) == 0)
            return item;
    }
    return nullptr;
}

int HoSceneHo::countItemsToFind() const
{
    int count = 0;
    for (const HoSceneHOItem* item : items)
        count += item->isFound() ? 0 : 1;
    return count;
}

// --- Scene operations ------------------------------------------------------------

void HoSceneHo::tick()
{
    HoScene::tick();
    if (tickCount < 3)
        return;
    bindListBackground();
    measureListEntries();
    updateSilhouetteParticles();
    updateSilhouetteMode();
    applyDisabledItems();
    float mode = 0.0f;
    // Read again on every tick, so a script can switch between list and silhouettes during a
    // search. A missing variable, or any number other than 1, means the list.
    silhouetteMode = variableNumber("#ho_is_siluete", mode) && mode == 1.0f;
    if (silhouetteMode)
        layoutSilhouettes();
    else
        layoutList();
    updateDisappear();
    updateStrikeOut();
    // Comes last because it can run startHo and script callbacks, which may replace all the items
    // that the steps above work on.
    checkCompletion();
}

// total_items is handed out as the stored value itself, so what a script writes there is the base
// countExtraItems adds to. current_iteration is copied from the int counter at each read, so
// writing to it does not change the iteration.
EValue* HoSceneHo::getProperty(const char* propertyName)
{
    if (propertyName != nullptr && std::strcmp(propertyName, "total_items") == 0)
        return &extraItemsTotal;
    if (propertyName != nullptr && std::strcmp(propertyName, "current_iteration") == 0) {
        currentIterationValue.setNumber(static_cast<float>(currentIteration));
        return &currentIterationValue;
    }
    return HoScene::getProperty(propertyName);
}

// getProperty hands these two values to scripts, which could store a reference in them, so the
// sweep has to see them. A further value handed out there needs a line here as well.
void HoSceneHo::visitScriptValues(HoReferenceVisitor& visitor)
{
    visitValue(visitor, "a scene's built-in value", extraItemsTotal);
    visitValue(visitor, "a scene's built-in value", currentIterationValue);
    HoScene::visitScriptValues(visitor);
}

void HoSceneHo::dropGameState()
{
    // The emitters the content keeps for a find (its dissolve, its sparkle)
    // end with the elements' records, rather than running on over the
    // scene's next state where no find places them any more.
    for (ESceneElement* element : elements()) {
        if (element != nullptr && element->hoInfo != nullptr)
            dropEmitters(*element->hoInfo);
    }
}

void HoSceneHo::clear()
{
    // The emitters must be dropped before the base class clears, because finding them means
    // walking the elements that it lets go of.
    dropGameState();
    HoScene::clear();
    deleteItems();
    resetSilhouettes();
    finished = false;
    silhouettePageTick = 0;
    // Everything bound lived in the script context and the elements that
    // were just dropped; setup binds them again.
    onFinished = onTake = onUntake = onFound = onEnableItem = onRemoveSilhouette = nullptr;
    onPlaced = doInitFunction = nullptr;
    foundObjectValue = nextSlotDelayValue = silhouetteModeValue = disableItemsValue = nullptr;
    iterationsDelayValue = silhouetteRefreshValue = blockListRenderValue = overridePickValue = nullptr;
    listBackground = nullptr;
    listBackgroundReported_ = false;
}

void HoSceneHo::setup()
{
    // The pointers bound here lead into the script context and are good only as long as it lives;
    // clear sets them to null. Without a script they stay as they are, and the code that uses them
    // tests for null.
    if (script != nullptr) {
        onFinished = script->getFunction("ho_finished");
        onTake = script->getFunction("ho_take");
        onUntake = script->getFunction("ho_untake");
        onFound = script->getFunction("ho_found");
        onEnableItem = script->getFunction("e_on_enable_ho_item");
        onRemoveSilhouette = script->getFunction("e_on_remove_sil_ho_item");
        auto bind = [this](const char* name) {
            HoScriptVariable* variable = script->getVariable(name);
            return variable != nullptr ? variable->value.get() : nullptr;
        };
        foundObjectValue = bind("#ho_found_object");
        nextSlotDelayValue = bind("#ho_next_slot_delay");
        iterationsDelayValue = bind("#ho_iterations_delay");
        silhouetteRefreshValue = bind("#sil_refresh_after");
        silhouetteModeValue = bind("#ho_is_siluete");
        disableItemsValue = bind("#e_ho_disable_items");
        onPlaced = script->getFunction("ho_placed");
        doInitFunction = script->getFunction("ho_do_init");
        installNatives();
    }
    HoScene::setup();
    // Silhouettes and picked versions start hidden. For the "picked_ho_" ones collectItems repeats
    // this at the start of each search, since an earlier find may have shown them.
    for (ESceneElement* element : elements()) {
        if (startsWith(element->name, "sil_") || startsWith(element->name, "picked_ho_"))
            setShown(element, false);
    }
    if (script != nullptr) {
        HoScriptVariable* block = script->getVariable("#e_block_ho_inventory_render");
        HoScriptVariable* override = script->getVariable("#e_override_ho_pick");
        blockListRenderValue = block != nullptr ? block->value.get() : nullptr;
        overridePickValue = override != nullptr ? override->value.get() : nullptr;
    }
}

// Needs a script; setup calls it only when there is one. The scene is stored as each native's
// user, which is how the native finds its way back here.
void HoSceneHo::installNatives()
{
    static const struct {
        const char* name;
        HoScriptNativeFunction body;
    } kNatives[] = {
        {"ho_do_init", nativeDoInit},
        {"ho_reset", nativeReset},
        {"e_ho_get_item", nativeGetItem},
        {"ho_find_random_item", nativeFindRandomItem},
        {"ho_pick_next_item", nativePickNextItem},
    };
    for (const auto& native : kNatives) {
        if (HoScriptFunction* function = script->getFunction(native.name)) {
            function->native = native.body;
            function->nativeUser = this;
        }
    }
}

void HoSceneHo::onContentStartup()
{
    HoScene::onContentStartup();
    // The configuration comes first and the script variables second, because variableNumber leaves
    // the value alone when the variable is missing. With 120 configured, a script value of 80
    // gives 80 and no variable gives 120.
    silhouetteCounterX = configFloat("hud.sil_inventory.num.counter.x", 0.0f);
    silhouetteCounterY = configFloat("hud.sil_inventory.num.counter.y", 0.0f);
    variableNumber("#e_sil_inventory_counter_x", silhouetteCounterX);
    variableNumber("#e_sil_inventory_counter_y", silhouetteCounterY);
}

// --- The search ------------------------------------------------------------------

void HoSceneHo::doInit(bool debug, int count, int a, int b)
{
    // With a below b, a counts the iterations already done and b is the total: (1, 4) makes
    // startHo go on with iteration 2 of 4. Otherwise a alone is the total, so (3, 0) asks for
    // three iterations and (0, 0) for a search without any, and currentIteration keeps its value.
    if (a >= 0 && a < b) {
        currentIteration = a;
        currentIterationValue.setNumber(static_cast<float>(a));
        totalIterations = b;
    } else {
        totalIterations = a;
    }
    // False means that a script callback replaced the items meanwhile. This older call then stops,
    // so it neither writes its outdated numbers over the newer state nor fires the signal for it.
    if (!startHo(debug, count))
        return;
    if (script != nullptr) {
        script->getVariable("#DEBUG_MODE")->value->setNumber(debug ? 1.0f : 0.0f);
        script->getVariable("#NUM_OBJECTS")->value->setNumber(static_cast<float>(count));
        script->getVariable("#TOTAL_ITERATIONS")->value->setNumber(static_cast<float>(totalIterations));
    }
    fireExistingSignal("ho_init");
}

bool HoSceneHo::startHo(bool debug, int count)
{
    started = true;
    finished = false;
    deleteItems();
    resetSilhouettes();
    collectItems(debug);
    // Has to run between collecting and nextIteration: the items of every iteration are still in
    // the list here, and nextIteration removes all but those of its own.
    countExtraItems(true);
    objectCount = count >= 1 ? count : kDefaultObjectCount;
    // Taken after deleteItems, so the deletion made by this call is not mistaken for one made by a
    // script.
    const unsigned generation = itemsGeneration_;
    // Without iterations the items are trimmed to the number asked for. With them the iteration's
    // group decides, and objectCount follows what the group left.
    if (totalIterations < 1) {
        chooseItems(debug, objectCount);
    } else {
        nextIteration();
        if (generation != itemsGeneration_)
            return false;
        objectCount = items.count;
    }
    const int visible = std::min(items.count, objectCount);
    orderItems(visible);

    int total = 0;
    for (int i = 0; i < items.count; ++i) {
        HoSceneHOItem* item = items[i];
        // The item is placed before its script runs, so an item "ho_lamp" already has its position
        // when "init_ho_lamp" is called.
        item->place(i, visible);
        callScript(("init_" + std::string(item->name)).c_str());
        // After a restart neither item nor the list belongs to this run any more, so the loop must
        // end before it touches them.
        if (generation != itemsGeneration_)
            return false;
        for (ESceneElement* element : item->elements) {
            HoSceneElementHoInfo* info = element != nullptr ? element->hoInfo : nullptr;
            // Counts elements rather than items: an item made of three elements adds 3 to
            // #total_ho_items.
            ++total;
            if (info == nullptr)
                continue;
            info->item = item;
            // Makes collectItems leave this element out of the next iteration, until resetHoState
            // clears the mark.
            info->wasInEarlierIteration = true;
            if (info->target != nullptr && info->target->hoInfo != nullptr)
                info->target->hoInfo->source = element;
        }
    }
    if (script != nullptr)
        script->getVariable("#total_ho_items")->value->setNumber(static_cast<float>(total));
    bindListBackground();
    countExtraItems(false);
    return true;
}

void HoSceneHo::orderItems(int visible)
{
    (void)visible;
    auto byForcedNumber = [](const HoSceneHOItem* left, const HoSceneHOItem* right) {
        return left->forcedNumber < right->forcedNumber;
    };
    bool forced = false;
    // One forced object with a non-empty text is enough to sort the whole list by forcedNumber.
    // The sort is stable, so items with equal numbers keep the order the shuffle gave them.
    for (int n = 1; n <= items.count && !forced; ++n) {
        EValue* value = variableValue(numbered("#ho_forced_object_%.2d", n).c_str());
        forced = value != nullptr && value->isText() && value->getText()[0] != '\0';
    }
    if (forced) {
        std::stable_sort(items.begin(), items.end(), byForcedNumber);
        return;
    }
    // Without forced objects the widest names go where the list has the
    // most room.
    KTrueText* font = listFont();
    if (font == nullptr)
        return;
    Strova* engine = engineOf();
    struct Measured {
        float width;
        HoSceneHOItem* item;
    };
    std::vector<Measured> measured;
    for (HoSceneHOItem* item : items) {
        // The text is looked up under the parent scene's name and the item's, so "ho_lamp" in a
        // child of "attic" uses "attic_ho_lamp". Without a named parent the item's name stands
        // alone.
        std::string key = parentScene != nullptr && parentScene->name != nullptr
                              ? std::string(parentScene->name) + "_" + item->name
                              : std::string(item->name);
        const char* interned = lookupName(key.c_str());
        const char* text = engine != nullptr && interned != nullptr ? engine->getLocalizedText(interned, 1) : nullptr;
        if (text != nullptr)
            measured.push_back({entryWidth(font, text), item});
    }
    const int n = static_cast<int>(measured.size());
    // The swaps below use fixed places up to index 11, so they need at least 12 entries. With
    // fewer measured texts the shuffled order stays.
    if (n < 12)
        return;
    std::stable_sort(measured.begin(), measured.end(),
                     [](const Measured& left, const Measured& right) { return left.width < right.width; });
    for (int rank = 0; rank < n; ++rank)
        measured[rank].item->forcedNumber = rank;
    std::stable_sort(items.begin(), items.end(), byForcedNumber);
    // The swaps build on each other, so their order matters. With 12 items, all measured and
    // ranked 0 (narrowest) to 11, the list becomes 11, 1, 2, 10, 9, 5, 0, 8, 7, 4, 3, 6: the
    // widest goes first, and the last swap moves the narrowest, by then at index 11, to index 6.
    const int swaps[][2] = {{n - 1, 0}, {n - 2, 3}, {n - 3, 4}, {n - 4, 7}, {n - 6, 11}};
    for (const auto& swap : swaps)
        std::swap(items[swap[0]], items[swap[1]]);
}

// Adds element to item and joins it to its companions by name: "ho_lamp" looks for
// "target_ho_lamp" and "picked_ho_lamp". Having a target makes the whole item interactive for
// chooseItems.
void HoSceneHo::linkElement(HoSceneHOItem* item, ESceneElement* element)
{
    if (element->hoInfo == nullptr) {
        element->hoInfo = newHoInfo();
        element->hoInfo->reset(element);
    }
    HoSceneElementHoInfo& info = *element->hoInfo;
    const std::string name = element->name;
    info.target = findElement(lookupName(("target_" + name).c_str()));
    if (info.target != nullptr)
        item->hasTarget = true;
    ESceneElement* picked = findElement(lookupName(("picked_" + name).c_str()));
    // An element without a picked version stands for itself, so info.picked is never null after
    // this line.
    info.picked = picked != nullptr ? picked : element;
    // collectItems runs before nextIteration counts up, so 0 means the first pass. Later passes
    // leave the visibility as the search and the scripts made it.
    if (currentIteration == 0)
        setShown(element, true);
    setShown(info.target, true);
    info.found = false;
    if (info.picked->hoInfo != nullptr) {
        info.picked->hoInfo->disappearing = false;
        info.picked->hoInfo->strikingOut = false;
    }
    dropEmitters(info);
    item->elements.add(element);
}

// Expects items to be empty, as startHo leaves it. It resets every element's record, builds one
// item for each base name and shuffles the result.
void HoSceneHo::collectItems(bool debug)
{
    EValue* rewardValue = variableValue("#reward");
    const char* reward = rewardValue != nullptr ? rewardValue->getText() : nullptr;
    const bool riddle = isRiddle();
    for (ESceneElement* element : elements()) {
        if (element->hoInfo != nullptr)
            element->hoInfo->reset(element);
        element->offsetZ.setNumber(0.0f);
        if (startsWith(element->name, "picked_ho_")) {
            setShown(element, false);
            continue;
        }
        if (!startsWith(element->name, "ho_"))
            continue;
        element->resetHoValues();
        const std::string base = baseName(element->name);
        const bool isReward = reward != nullptr && base == reward;
        // Elements that share a base name share an item: "ho_key|1" and "ho_key|2" both become
        // elements of "ho_key".
        HoSceneHOItem* item = findItem(base.c_str());

        if (!debug) {
            bool ignored = riddle && isReward;
            for (int n = 1; n <= kNumberedObjects && !ignored; ++n) {
                EValue* value = variableValue(numbered("#ho_ignore_object_%.2d", n).c_str());
                const char* text = value != nullptr ? value->getText() : nullptr;
                // Skips the three characters of "ho_", so the text "lamp" matches the base name
                // "ho_lamp". The size test is needed because compare throws when it starts past
                // the end.
                ignored = text != nullptr && text[0] != '\0' && base.size() >= 3 && base.compare(3, std::string::npos, text) == 0;
            }
            // The record was reset above, so this relies on reset leaving wasInEarlierIteration
            // alone.
            const bool earlier = element->hoInfo != nullptr && element->hoInfo->wasInEarlierIteration;
            // Such elements join no item but may still be seen. An ignored one is shown in the
            // first pass and stays as scenery; one used earlier is then hidden together with its
            // target if it has a target or is ignored as well. The hiding must come after the
            // showing.
            if (ignored || earlier) {
                if (currentIteration == 0)
                    setShown(element, true);
                ESceneElement* target = findElement(lookupName(("target_" + std::string(element->name)).c_str()));
                if (earlier && (ignored || target != nullptr)) {
                    setShown(element, false);
                    setShown(target, false);
                }
                continue;
            }
        }
        if (item == nullptr)
            item = items.add(new HoSceneHOItem(this, base.c_str()));
        if (isReward)
            item->keep = true;
        // The first matching number wins for an element. The text may be the base name without
        // "ho_" or the full element name, so a single element such as "ho_key|2" can select its
        // item. keep then protects the item from both the shuffle and the trimming.
        for (int n = 1; n <= kNumberedObjects; ++n) {
            EValue* value = variableValue(numbered("#ho_forced_object_%.2d", n).c_str());
            const char* text = value != nullptr ? value->getText() : nullptr;
            if (text == nullptr || text[0] == '\0')
                continue;
            if ((base.size() >= 3 && base.compare(3, std::string::npos, text) == 0) ||
                std::strcmp(text, element->name) == 0) {
                item->forcedNumber = n;
                item->keep = true;
                break;
            }
        }
        linkElement(item, element);
    }

    // Kept items stay where they are: they are neither moved nor accepted as a partner. With five
    // items and i at 0, the draw is a fraction of 4.95, so j runs from 0 to 4 and cannot pass the
    // end.
    const int count = items.count;
    for (int i = 0; i < count; ++i) {
        if (items[i]->keep)
            continue;
        const int j = i + static_cast<int>(mersenneFraction() * (count - i - 1 + 0.95));
        if (j > i && j < count && !items[j]->keep)
            std::swap(items[i], items[j]);
    }
}

// Cuts the list down in two steps, first the surplus interactive items and then random ones. In
// debug mode everything collected stays.
void HoSceneHo::chooseItems(bool debug, int count)
{
    if (debug)
        return;
    std::vector<HoSceneHOItem*> trimmed;
    if (count > 1) {
        float setting = 2.0f;
        variableNumber("#ho_num_forced_interactive_items", setting);
        // Interactive items that are already kept use up the allowance, which may fall below zero.
        // With a setting of 2 and one kept, one more is kept, starting from the end of the list,
        // and the other interactive ones are removed.
        int allowed = truncated(setting);
        auto interactive = [](const HoSceneHOItem* item) { return item->hasTarget || item->isConcealed(); };
        for (const HoSceneHOItem* item : items)
            allowed -= interactive(item) && item->keep ? 1 : 0;
        // Runs backwards because takeAt shortens the list; the indices still to be visited stay
        // valid.
        for (int i = items.count - 1; i >= 0; --i) {
            HoSceneHOItem* item = items[i];
            if (!interactive(item) || item->keep)
                continue;
            if (allowed > 0) {
                item->keep = true;
                --allowed;
            } else {
                trimmed.push_back(items.takeAt(i));
            }
        }
    }
    // Zero or negative when there are few enough items, and then the loop does not run. When only
    // kept items are left it stops early, so the list may stay longer than count.
    const int trims = items.count - count;
    for (int t = 0; t < trims; ++t) {
        int unkept = 0;
        for (const HoSceneHOItem* item : items)
            unkept += item->keep ? 0 : 1;
        if (unkept == 0)
            break;
        // Draws the k-th unkept item, counted from 1. With four unkept items the fraction is
        // multiplied by 3.95 and 1 is added, so k lies between 1 and 4.
        const int k = static_cast<int>(mersenneFraction() * (unkept - 1 + 0.95) + 1);
        for (int i = 0, seen = 0; i < items.count; ++i) {
            if (items[i]->keep || ++seen != k)
                continue;
            trimmed.push_back(items.takeAt(i));
            break;
        }
    }
    freeTogether(trimmed);
}

// Keeps only the items whose first element is in the group of the new iteration, "ho_iteration_1"
// for the first. If there is no such group, every item goes.
void HoSceneHo::nextIteration()
{
    ++currentIteration;
    ESceneGroup* group = findGroup(lookupName(numbered("ho_iteration_%d", currentIteration).c_str()));
    std::vector<HoSceneHOItem*> done;
    for (int i = items.count - 1; i >= 0; --i) {
        ESceneElement* first = items[i]->elements.at(0);
        if (group == nullptr || first == nullptr || !group->memberList().contains(first))
            done.push_back(items.takeAt(i));
    }
    freeTogether(done);
    EValue number;
    number.setNumber(static_cast<float>(currentIteration));
    // Called after the removed items are freed, so the script sees just this iteration's set. It
    // may restart the search, which startHo checks on return.
    callScript("ho_init_iteration", &number);
}

// Adds to total_items in two halves around the choice of items. With iterations the first call
// counts all of them at once, so groups with 4, 5 and 6 elements add 15; without them the second
// call counts the chosen items. The second call also ends the counting, so later iterations do not
// add theirs again.
void HoSceneHo::countExtraItems(bool begin)
{
    if (!extraItemsPending)
        return;
    float total = extraItemsTotal.numberOr(0.0f);
    if (begin) {
        if (totalIterations > 0) {
            extraIterations = totalIterations;
            for (int k = 1; k <= totalIterations; ++k) {
                ESceneGroup* group = findGroup(lookupName(numbered("ho_iteration_%d", k).c_str()));
                if (group == nullptr)
                    continue;
                for (const HoSceneHOItem* item : items) {
                    ESceneElement* first = item->elements.at(0);
                    if (first != nullptr && group->memberList().contains(first))
                        total += static_cast<float>(item->elements.count);
                }
            }
        }
    } else {
        if (totalIterations < 1) {
            for (const HoSceneHOItem* item : items)
                total += static_cast<float>(item->elements.count);
        }
        extraItemsPending = false;
    }
    extraItemsTotal.setNumber(total);
}

void HoSceneHo::checkCompletion()
{
    if (!started)
        return;
    bool allFound = true;
    bool allDone = true;
    for (HoSceneHOItem* item : items) {
        if (!item->isFound()) {
            allFound = false;
            item->alpha = 1.0f;
        } else if (!item->isComplete()) {
            allDone = false;
        }
    }
    // An empty list passes as all found and all done, so an iteration without items moves on by
    // itself.
    if (finished || !allFound)
        return;
    if (!allDone) {
        // The last strike-outs still run: the content counts as busy.
        if (content != nullptr)
            content->addBlockingCount(1);
        return;
    }
    if (totalIterations >= 1 && currentIteration < totalIterations) {
        // Zero means that nothing is scheduled yet, so the delay is read once for each pause.
        // Finished at tick 100 with a delay of 30, the next iteration is due at 130 and starts
        // when tickCount is past it, at 131.
        if (nextIterationTick == 0) {
            float delay = 0.0f;
            if (iterationsDelayValue != nullptr && iterationsDelayValue->isNumber())
                delay = iterationsDelayValue->number;
            // A delay near the int limit (a script's, or a damaged save's)
            // waits as long as a tick count can, never wrapping to the past.
            const int64_t due = static_cast<int64_t>(tickCount) + truncated(delay);
            nextIterationTick = static_cast<int>(std::clamp<int64_t>(due, INT_MIN, INT_MAX));
        }
        if (nextIterationTick < tickCount) {
            nextIterationTick = 0;
            // The count of 0 has no effect here, since with iterations startHo takes the number of
            // objects from the group.
            startHo(false, 0);
        }
        return;
    }
    EValue* rewardValue = variableValue("#reward");
    const char* reward = rewardValue != nullptr ? rewardValue->getText() : nullptr;
    ESceneElement* rewardElement = reward != nullptr ? findElement(lookupName(reward)) : nullptr;
    // collectItems left the reward out of a riddle, so at first it has no item and is brought in
    // as a last object to find. Once it is found this check runs again, sees its item and goes on
    // to the finish.
    if (isRiddle() && rewardElement != nullptr) {
        HoSceneHOItem* rewardItem = findItem(baseName(reward).c_str());
        if (rewardItem == nullptr) {
            startRiddleReward(rewardElement);
            return;
        }
        if (!rewardItem->isFound())
            return;
    }
    // The state is final before the script is told, so a new search begun in ho_finished is not
    // switched off again here.
    started = false;
    finished = true;
    fireExistingSignal("ho_finish");
    callScript("ho_finished");
}

// Replaces the finished set with one item for the reward. started stays true, so checkCompletion
// waits until this item is found as well.
void HoSceneHo::startRiddleReward(ESceneElement* reward)
{
    for (ESceneElement* element : elements()) {
        if (element->hoInfo != nullptr)
            element->hoInfo->reset(element);
    }
    deleteItems();
    resetSilhouettes();
    HoSceneHOItem* item = items.add(new HoSceneHOItem(this, reward->name));
    item->place(0, 1);
    linkElement(item, reward);
    // linkElement has made the record if it was missing, so hoInfo cannot be null here.
    reward->hoInfo->item = item;
    reward->hoInfo->wasInEarlierIteration = true;
    callScript("ho_riddle_activated");
}

// Undoes the links startHo made between elements, items and targets, and clears the marks of
// earlier iterations so that every object can be collected again.
void HoSceneHo::resetHoState()
{
    deleteItems();
    resetSilhouettes();
    for (ESceneElement* element : elements()) {
        HoSceneElementHoInfo* info = element->hoInfo;
        if (info == nullptr)
            continue;
        info->item = nullptr;
        info->wasInEarlierIteration = false;
        if (info->target != nullptr && info->target->hoInfo != nullptr)
            info->target->hoInfo->source = nullptr;
    }
}

// An item is a candidate while it is not found and at least one of its elements has not been
// triggered.
void HoSceneHo::findRandomCandidate()
{
    EArray<HoSceneHOItem*> candidates;
    for (HoSceneHOItem* item : items) {
        if (item->isFound())
            continue;
        for (ESceneElement* element : item->elements) {
            if (element != nullptr && element->hoInfo != nullptr && !element->hoInfo->foundTriggered) {
                candidates.add(item);
                break;
            }
        }
    }
    // One or two candidates give index 0; with five, the remainder by 4 gives 0 to 3. The test for
    // more than two also keeps the divisor from becoming zero.
    const int c = candidates.count;
    if (c == 0)
        return;
    // The last candidate is never drawn when there are more than two; saved
    // games and scripts expect that order.
    HoSceneHOItem* chosen = candidates[c > 2 ? KRandom::crtRand() % (c - 1) : 0];
    for (ESceneElement* element : chosen->elements) {
        if (element == nullptr)
            continue;
        if (element->visible || (element->hoInfo != nullptr && element->hoInfo->target != nullptr)) {
            element->pick();
            return;
        }
    }
    // None of the chosen item's elements is visible or has a target, so nothing is picked. The
    // script gets the first element instead, in #ho_found_object and as the argument.
    ESceneElement* first = chosen->elements.at(0);
    if (foundObjectValue != nullptr)
        foundObjectValue->setElement(first);
    EValue value;
    value.setElement(first);
    callScript("ho_on_find_random_item", &value);
}

// Picks one element for each call, in list order and without chance.
void HoSceneHo::findRandomItem()
{
    for (HoSceneHOItem* item : items) {
        if (item->foundCount >= item->elements.count)
            continue;
        for (ESceneElement* element : item->elements) {
            HoSceneElementHoInfo* info = element != nullptr ? element->hoInfo : nullptr;
            if (info == nullptr || info->found || info->autoPicked)
                continue;
            element->pick();
            // Keeps the next call from picking this element again while its find is still under
            // way. foundObjectValue is set before the callback, which gets no argument and can
            // read the element from there.
            info->autoPicked = true;
            if (foundObjectValue != nullptr)
                foundObjectValue->setElement(element);
            callScript("ho_on_find_random_item");
            if (content != nullptr)
                content->resetOverclickCount();
            return;
        }
        // Every element left of this item is on its way to the list (picked
        // automatically, its count not yet taken): the next item is found.
    }
}
