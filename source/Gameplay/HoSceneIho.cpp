#include "Gameplay/HoSceneIho.h"

#include "Core/HoConfiguration.h"
#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryIhoItem.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Gameplay/HoRetired.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/ESceneElement.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptVariable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

bool startsWith(const char* text, const char* prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The element name without a piece number ("_" and exactly two digits at
// the end).
std::string withoutPieceNumber(const char* name)
{
    std::string base = name;
    const size_t underscore = base.rfind('_');
    if (underscore != std::string::npos && base.size() - underscore == 3 &&
        std::isdigit(static_cast<unsigned char>(base[underscore + 1])) &&
        std::isdigit(static_cast<unsigned char>(base[underscore + 2])))
        base.erase(underscore);
    return base;
}

} // namespace

HoSceneIho::HoSceneIho(HoContent* owningContent) : HoScene(owningContent)
{
    liveobjects::madeWhole(this);
    isInteractiveHiddenObject = true;
    scrollValue.setNumber(0.0f);
}

// A scene is deleted only with its content, which is past using any item.
HoSceneIho::~HoSceneIho()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
    items.deleteAll();
}

void HoSceneIho::deleteItems()
{
    if (items.count == 0)
        return;
    ++itemsGeneration_;
    if (content != nullptr) {
        // Whatever keeps one of the items (the hand, the bar's slots, a
        // flight, a zoom zone's element, a script value, another scene's
        // compiled word) lets go of it before it goes.
        HoGoing going;
        for (HoInventoryIhoItem* item : items)
            going.addObject(item);
        content->sweepReferencesInto(going);
    }
    HoRetiredObjects* limbo = content != nullptr ? content->openLimbo() : nullptr;
    if (limbo == nullptr) {
        items.deleteAll();
        return;
    }
    // The bar's walk may be running the take hook that made them go.
    EArray<HoInventoryIhoItem*> gone = std::move(items);
    for (HoInventoryIhoItem* item : gone)
        limbo->retire(item);
}

float HoSceneIho::configFloat(const char* key, float fallback) const
{
    Strova* engine = content != nullptr ? content->engine() : nullptr;
    HoConfiguration* config = engine != nullptr ? engine->gameConfig() : nullptr;
    const HoConfigurationValue* value = config != nullptr ? config->find(lookupName(key)) : nullptr;
    return value != nullptr ? value->number(fallback) : fallback;
}

const char* HoSceneIho::configText(const char* key) const
{
    Strova* engine = content != nullptr ? content->engine() : nullptr;
    HoConfiguration* config = engine != nullptr ? engine->gameConfig() : nullptr;
    const HoConfigurationValue* value = config != nullptr ? config->find(lookupName(key)) : nullptr;
    return value != nullptr && value->text()[0] != '\0' ? value->text() : nullptr;
}

void HoSceneIho::clear()
{
    // The items go first: flights into them end and raise their landing
    // signals while the script they belong to is still there.
    deleteItems();
    HoScene::clear();
    onFinished = nullptr;
    blockInputValue = nullptr;
    barBackground = nullptr;
}

void HoSceneIho::findBarBackground()
{
    barBackground = findElement(lookupName("_iho_inventory_background"));
    HoScene* hud = content != nullptr ? content->hudScene() : nullptr;
    if (barBackground == nullptr && hud != nullptr)
        barBackground = hud->findElement(lookupName("_iho_inventory_background"));
}

bool HoSceneIho::takeBarGeometry()
{
    if (barBackground == nullptr)
        return false;
    barWidth = barBackground->transform.w.numberOr(0.0f);
    barHeight = barBackground->transform.h.numberOr(0.0f);
    barX = barBackground->transform.absX.numberOr(0.0f) - barWidth / 2;
    barY = barBackground->transform.absY.numberOr(0.0f) - barHeight / 2;
    return true;
}

void HoSceneIho::setup()
{
    HoScene::setup();
    if (script != nullptr) {
        onFinished = script->getFunction("iho_finished");
        HoScriptVariable* block = script->getVariable("#e_block_iho_inventory_input");
        blockInputValue = block != nullptr ? block->value.get() : nullptr;
    }
    const HoScreenMetrics& screen = screenMetrics();
    const float fullWidth = screen.width + 2 * screen.offsetX;
    const float width = configFloat("hud.inventory_iho.w", fullWidth / 2);
    const float height = configFloat("hud.inventory_iho.h", 0.2f * screen.height);
    const float y = configFloat("hud.inventory_iho.y", 0.0f);
    const float x = configFloat("hud.inventory_iho.x", -1.0f);
    slotMargin = configFloat("hud.inventory_iho.padding", 10.0f);
    const int visible = static_cast<int>(configFloat("hud.inventory_iho.visible_items", 5.0f));

    findBarBackground();
    if (!takeBarGeometry()) {
        barWidth = width;
        barHeight = height;
        barX = x;
        barY = screen.height - y - height;
    }
    slotHeight = barHeight;
    visibleItems = shownItems = visible;
    scrollStep = 1.0f;
    barOffset = 0.0f;
    // A bar of no slots has no slot width (and nothing to divide by).
    slotWidth = visibleItems > 0 ? barWidth / static_cast<float>(visibleItems) : 0.0f;
    if (barX == -1.0f)
        barX = (fullWidth - barWidth) / 2;

    deleteItems();
    for (ESceneElement* element : elements()) {
        if (!startsWith(element->name, "sil_"))
            continue;
        element->visible = false;
        element->changed = true;
        items.add(new HoInventoryIhoItem(this, element));
    }
    generateItemTasks(this);
    // Zoom zones already laid out under the scene (not rebuilt with it) bind
    // their pieces to the new items; their tasks are theirs already, and a
    // zone set up after this makes its own.
    if (content != nullptr) {
        for (HoScene* scene : content->scenes()) {
            if (scene != nullptr && scene != this && scene->parentScene == this && scene->layoutLoaded)
                bindItemPieces(scene, false);
        }
    }
}

void HoSceneIho::generateItemTasks(HoScene* scene) { bindItemPieces(scene, true); }

void HoSceneIho::bindItemPieces(HoScene* scene, bool makeTasks)
{
    if (scene == nullptr)
        return;
    std::set<const char*> tasked;  // items given their task in this call
    for (ESceneElement* element : scene->elements()) {
        if (!startsWith(element->name, "iho_"))
            continue;
        const std::string base = withoutPieceNumber(element->name);
        if (base.size() <= 4)
            continue;
        const char* itemName = lookupName(base.c_str() + 4);
        HoInventoryIhoItem* item = nullptr;
        for (HoInventoryIhoItem* candidate : items)
            item = item == nullptr && itemName != nullptr && candidate->name == itemName ? candidate : item;
        if (item == nullptr)
            continue;  // no silhouette of that name: no piece, no task
        item->addPiece(element);
        element->inventory.setInventoryItem(item);
        // One task per item and scene script: a scene bound again (its
        // parent or itself rebuilt, or loaded again) keeps the one it has.
        const std::string taskName = "iho_" + std::string(item->name);
        if (!makeTasks || scene->script == nullptr || !tasked.insert(item->name).second ||
            scene->script->tasks.find(lookupName(taskName.c_str())) != nullptr)
            continue;
        // The whole text always: a cut one would not parse.
        const std::string task = "task " + taskName + " $" + base + " { include task_iho_inventory }";
        scene->script->parseScriptText(task.c_str(), scene->script->topBlock, "inline task_inventory", true);
        // The task is named at once: the scene is bound again before its
        // script links (by its parent's setup, then its own), and a second
        // declaration would be one too many.
        scene->script->getTask(lookupName(taskName.c_str()));
    }
}

void HoSceneIho::preTick()
{
    HoScene::preTick();
    sortItems();
    for (HoInventoryIhoItem* item : items)
        item->resolveImages();
}

void HoSceneIho::loadResources()
{
    HoScene::loadResources();
    if (content == nullptr)
        return;
    for (HoScene* scene : content->scenes()) {
        if (scene != this && scene->parentScene == this && (scene->isZoomZone || !scene->isGameplay) &&
            !scene->resourcesHeld)
            scene->loadResources();
    }
}

void HoSceneIho::unloadResources()
{
    HoScene::unloadResources();
    if (content == nullptr)
        return;
    for (HoScene* scene : content->scenes()) {
        if (scene != this && scene->parentScene == this && (scene->isZoomZone || !scene->isGameplay) &&
            scene->resourcesHeld)
            scene->unloadResources();
    }
}

void HoSceneIho::markItemTargets()
{
    // Every item still to be used marks the elements its on_use hooks named,
    // picked or not: the pointer shows them as places to use it.
    for (HoInventoryIhoItem* item : items) {
        if (item->isUsed())
            continue;
        for (ESceneElement* element : item->targets) {
            if (element != nullptr)
                element->useTarget = true;
        }
    }
}

HoInventoryItem* HoSceneIho::findInventoryItem(const char* itemName)
{
    for (HoInventoryIhoItem* item : items) {
        if (item->name == itemName)
            return item;
    }
    return nullptr;
}

void HoSceneIho::sortItems()
{
    std::stable_sort(items.begin(), items.end(), [](const HoInventoryIhoItem* left, const HoInventoryIhoItem* right) {
        return left->indexValue.numberOr(0.0f) < right->indexValue.numberOr(0.0f);
    });
    int next = 0;
    for (HoInventoryIhoItem* item : items) {
        if (!item->isUsed())
            item->indexValue.setNumber(static_cast<float>(next++));
    }
}

void HoSceneIho::updateBar()
{
    if (finished)
        return;
    // The hud's band goes when the hud is rebuilt (`goto_clean hud`): the
    // rebuilt hud's band gives the geometry from then on.
    if (barBackground == nullptr)
        findBarBackground();
    if (takeBarGeometry()) {
        slotHeight = barHeight;
        slotWidth = visibleItems > 0 ? barWidth / static_cast<float>(visibleItems) : 0.0f;
    }
    // A scroll time of 0 would divide by zero: the slide takes a tick.
    const int scrollTime = std::max(1, static_cast<int>(configFloat("hud.inventory_iho.scroll_time", 20.0f)));
    ++tickCounter;
    sortItems();

    int unused = 0;
    for (HoInventoryIhoItem* item : items) {
        item->targets.clear();
        unused += item->isUsed() ? 0 : 1;
    }
    if (unused < shownItems) {
        scrollRemaining = static_cast<float>(shownItems - unused) * 0.5f * slotWidth;
        scrollStep = scrollRemaining / static_cast<float>(scrollTime);
        shownItems = unused;
    }
    // One step a tick until the bar is centred again.
    if (scrollRemaining > 0.0f) {
        const float step = std::min(scrollStep, scrollRemaining);
        barOffset += step;
        scrollRemaining -= step;
    } else if (visibleItems > unused) {
        barOffset = static_cast<float>(visibleItems - unused) * 0.5f * slotWidth;
    }

    const bool inputAllowed = !(blockInputValue != nullptr && blockInputValue->isNumber() && blockInputValue->number >= 1.0f);
    int k = 1;
    HoInventoryIhoItem* prev = nullptr;
    // Taking an item runs the game's take hook, which may make the items go
    // (a `goto_clean` of this scene): the walk ends there, and the new
    // items are laid out from the next tick.
    const unsigned generation = itemsGeneration_;
    for (int i = 0; i < items.count; ++i) {
        HoInventoryIhoItem* item = items.items[i];
        const bool used = item->isUsed();
        if (!used && k <= visibleItems) {
            float left = barOffset + barX;
            if (prev != nullptr) {
                left = prev->transform.absX.numberOr(0.0f) + slotWidth / 2;
                if (prev->isUsed() && prev->usedTick != 0)
                    left -= static_cast<float>(tickCounter - prev->usedTick) * slotWidth / static_cast<float>(scrollTime);
            }
            item->layoutInBar(left, barY, inputAllowed);
            if (generation != itemsGeneration_)
                return;
            if (spreadPending && k == visibleItems) {
                item->startSpread(configFloat("hud.inventory_iho.spread_time", 20.0f));
                spreadPending = false;
            }
            item->shownInBar = true;
        }
        if (!used || item->usedTick + scrollTime > tickCounter) {
            ++k;
            if (used)
                item->transform.absX.setNumber(prev == nullptr ? barOffset + barX + slotWidth / 2
                                                               : prev->transform.absX.numberOr(0.0f) + slotWidth);
            prev = item;
            if (used && item->usedTick + scrollTime == tickCounter + 1)
                spreadPending = false;
        }
    }

    // The layout above finishes the shrink of the last item: counted again,
    // so "iho_finished" comes in the tick the last item leaves (at the first
    // update for a scene without items).
    unused = 0;
    for (HoInventoryIhoItem* item : items)
        unused += item->isUsed() ? 0 : 1;
    if (unused == 0) {
        finished = true;
        if (onFinished != nullptr && (onFinished->isDeclared() || onFinished->native != nullptr))
            onFinished->call(true, nullptr);
    }
}

void HoSceneIho::renderInventory()
{
    for (HoInventoryIhoItem* item : items)
        item->render();
    Strova* engine = content != nullptr ? content->engine() : nullptr;
    if (engine != nullptr)
        engine->flushBatch();
}

bool HoSceneIho::serializeBinary(HoSaveStream& stream)
{
    if (!HoScene::serializeBinary(stream))
        return false;
    int32_t count = items.count;
    if (!stream.serializeInt(count))
        return false;
    if (!stream.writing && count != items.count)
        return false;  // saved for another set of items
    for (int i = 0; i < count; ++i) {
        const char* itemName = stream.writing ? items[i]->name : nullptr;
        if (!stream.serializeText(itemName))
            return false;
        HoInventoryIhoItem* item = stream.writing ? items[i] : static_cast<HoInventoryIhoItem*>(findInventoryItem(itemName));
        if (item == nullptr || !item->serializeBinary(stream))
            return false;
    }
    return true;
}

bool HoSceneIho::serializeXml(HoXmlArchive& archive)
{
    if (!HoScene::serializeXml(archive))
        return false;
    if (!archive.cursor)
        return true;
    pugi::xml_node sceneNode = archive.cursor;
    if (archive.saving) {
        pugi::xml_node list = sceneNode.append_child("IHO_ITEMS");
        for (HoInventoryIhoItem* item : items) {
            archive.cursor = list.append_child("item");
            archive.cursor.append_attribute("type") = "inventoryItem";
            archive.cursor.append_attribute("name") = item->name;
            item->serializeXml(archive);
        }
    } else {
        // Older saves wrote "InventoryItem" nodes: any node naming an item is read.
        for (pugi::xml_node node = sceneNode.child("IHO_ITEMS").first_child(); node; node = node.next_sibling()) {
            auto* item = static_cast<HoInventoryIhoItem*>(findInventoryItem(lookupName(node.attribute("name").value())));
            if (item == nullptr)
                continue;
            archive.cursor = node;
            item->serializeXml(archive);
        }
    }
    archive.cursor = sceneNode;
    return true;
}
