/*
 * Draws two special kinds of inventory item from scene groups. An apparatus item is the ordinary
 * item drawn between two HUD groups centred on its box. A group item is drawn from groups of the
 * inventory scene: binding checks and stores them, updateInBar fits their roots to the item's box,
 * and render draws them from that state. The bound groups and the holds on their members'
 * resources change together, so holds must be given back before the groups are forgotten.
 */
#include "Gameplay/HoAparatusInventoryItem.h"

#include "Core/HoConfiguration.h"
#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoMath.h"
#include "Core/HoNameTable.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The kinds' own hover pointer, when the settings give one.
void applyAparatusPointer(HoInventoryItem& item)
{
    // Without an engine, its configuration or the key, the item keeps the pointer it already has.
    Strova* engine = item.content != nullptr ? item.content->engine() : nullptr;
    HoConfiguration* config = engine != nullptr ? engine->gameConfig() : nullptr;
    const char* key = lookupName("hud.inventory.item_aparatus.hover_pointer");
    const HoConfigurationValue* value = config != nullptr && key != nullptr ? config->find(key) : nullptr;
    if (value != nullptr)
        item.hoverPointer.setNumber(value->number(item.hoverPointer.numberOr(0.0f)));
}

} // namespace

// --- Apparatus items ----------------------------------------------------------------

HoAparatusInventoryItem::HoAparatusInventoryItem(const char* itemName, HoContent* owningContent)
    : HoInventoryItem(itemName, owningContent, kKindAparatus)
{
    liveobjects::madeWhole(this);
    applyAparatusPointer(*this);
}

HoAparatusInventoryItem::~HoAparatusInventoryItem()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
}

void HoAparatusInventoryItem::drawLayer(const char* groupName)
{
    HoScene* hud = content != nullptr ? content->hudScene() : nullptr;
    const char* interned = lookupName(groupName);
    ESceneGroup* group = hud != nullptr && interned != nullptr ? hud->findGroup(interned) : nullptr;
    if (group == nullptr)
        return;
    // The item's appearing, its own alpha and the band's alpha multiply, so any of them at 0 hides
    // the layer.
    float drawAlpha = appearFactor * alpha * bandAlpha();
    float cx = boxCentreX(), cy = boxCentreY();
    for (ESceneElement* member : group->memberList()) {
        // The emitter belongs to the HUD group, not to this item, so its position is put back
        // after drawing; otherwise it would stay at the place of the last item drawn.
        if (member->particles != nullptr) {
            // Moved to the item for the moment only.
            float x = member->particles->positionX, y = member->particles->positionY;
            member->particles->positionX = cx;
            member->particles->positionY = cy;
            member->particles->render(drawAlpha, false);
            if (member->secondaryParticles != nullptr)
                member->secondaryParticles->render(drawAlpha, false);
            member->particles->positionX = x;
            member->particles->positionY = y;
            continue;
        }
        if (member->renderable == nullptr)
            continue;
        // A member's own position is ignored: its picture is centred on the item's box. With the
        // centre at (100, 50) and a size of 40 x 20, the corners run from (80, 40) to (120, 60),
        // starting at the top left and going round.
        float halfW = member->transform.w.numberOr(0.0f) * 0.5f, halfH = member->transform.h.numberOr(0.0f) * 0.5f;
        float corners[8] = {cx - halfW, cy - halfH, cx + halfW, cy - halfH, cx + halfW, cy + halfH, cx - halfW, cy + halfH};
        float frame[4];
        member->renderable->getFrameRect(roundToInt(member->currentTime), frame);
        member->drawImage(member->renderable, drawAlpha, corners, frame);
    }
    // Ends the layer's batch before the next part of the item is drawn. content cannot be null
    // here, since the group was found through it.
    if (content->engine() != nullptr)
        content->engine()->flushBatch();
}

void HoAparatusInventoryItem::render(float upscaleSize)
{
    // The order makes the layers: back group, the item's own picture, then the front group over
    // it.
    drawLayer("inventory_aparatus_back");
    HoInventoryItem::render(upscaleSize);
    drawLayer("inventory_aparatus_front");
}

// --- Group items --------------------------------------------------------------------

HoGroupInventoryItem::HoGroupInventoryItem(const char* itemName, HoContent* owningContent)
    : HoInventoryItem(itemName, owningContent, kKindGroup)
{
    liveobjects::madeWhole(this);
    applyAparatusPointer(*this);
}

// Virtual calls here reach this class: its members go with the pictures.
HoGroupInventoryItem::~HoGroupInventoryItem()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
    releaseAllResources();
}

void HoGroupInventoryItem::report(const char* text) const
{
    if (content != nullptr && content->engine() != nullptr)
        content->engine()->reportError(text);
}

// Checks the whole group before storing anything, so a refused group leaves both lists unchanged.
// The root must itself be a member. With directOnly each other member must have the root as its
// parent; otherwise the root may be any ancestor.
bool HoGroupInventoryItem::bindGroup(ESceneGroup* group, const char* rootName, bool directOnly)
{
    const char* internedRoot = lookupName(rootName);
    ESceneElement* root = internedRoot != nullptr ? group->memberList().find(internedRoot) : nullptr;
    if (root == nullptr) {
        char text[1024];
        std::snprintf(text, sizeof text, "ERROR: Inventory group item %s: Missing element %s_root in group %s", name,
                      name, name);
        report(text);
        return false;
    }
    for (ESceneElement* member : group->memberList()) {
        bool linked = member == root;
        if (!linked && directOnly) {
            linked = member->parent == root;
        } else if (!linked) {
            ESceneElement* ancestor = member->parent;
            // The depth limit ends the walk even if the parent links form a loop.
            for (int depth = 0; ancestor != nullptr && depth < HoScene::kMaxSceneDepth && !linked; ++depth) {
                linked = ancestor == root;
                ancestor = ancestor->parent;
            }
        }
        if (!linked) {
            char text[1024];
            std::snprintf(text, sizeof text,
                          "ERROR: Inventory group item %s: Element %s mora biti linkovan za root element u grupi ili "
                          "neki drugi plen koji je linkovan za root",
                          name, member->name);
            report(text);
            return false;
        }
    }
    // Added together, so a root and its group share the same index.
    roots.add(root);
    groups.add(group);
    return true;
}

// Only forgets the groups and gives no resources back; holdGroupMembers(false) must come first,
// because afterwards the members can no longer be reached.
void HoGroupInventoryItem::unbindGroups()
{
    groups.clear();
    roots.clear();
    hasMainGroup_ = false;
    groupsLoaded_ = false;
}

void HoGroupInventoryItem::resolveImages()
{
    HoInventoryItem::resolveImages();
    bindGroups();
}

void HoGroupInventoryItem::bindGroups()
{
    // Groups still bound are of the scene as it is: their members give back
    // what the item held of them before they are bound anew.
    holdGroupMembers(false);
    unbindGroups();
    // The inventory scene is always loaded (never lazy).
    HoScene* scene = content != nullptr ? content->inventoryScene() : nullptr;
    if (scene == nullptr)
        return;
    bindGroupsOf(scene);
    // An item not yet loaded takes its holds later, in acquireResources.
    if (loaded)
        holdGroupMembers(true);
}

void HoGroupInventoryItem::bindGroupsOf(HoScene* scene)
{
    ESceneGroup* main = scene->findGroup(name);
    // A main group that exists but fails its check stops the binding, and no piece group is tried.
    // A missing main group is allowed.
    if (main != nullptr && !bindGroup(main, (std::string(name) + "_root").c_str(), false))
        return;
    hasMainGroup_ = main != nullptr;
    int pieces = totalCount();
    bool found = false;
    if (complex && pieces > 0) {
        // For an item named "key", piece 1 is group "key_01" with root "key_root_01". The search
        // stops at the first missing number, so the groups stay consecutive and render can find a
        // piece by its index.
        for (int piece = 1; piece <= std::min(pieces, kMaxPieces); ++piece) {
            char groupName[256], rootName[256];
            std::snprintf(groupName, sizeof groupName, "%s_%.2d", name, piece);
            std::snprintf(rootName, sizeof rootName, "%s_root_%.2d", name, piece);
            const char* interned = lookupName(groupName);
            ESceneGroup* group = interned != nullptr ? scene->findGroup(interned) : nullptr;
            if (group == nullptr)
                break;
            if (!bindGroup(group, rootName, true))
                return;
            found = true;
        }
    }
    // Without a piece group the item is treated as a simple one and render draws the main group
    // alone.
    if (!found)
        complex = false;
}

void HoGroupInventoryItem::holdGroupMembers(bool hold)
{
    // The flag makes repeated calls harmless: members are loaded once and unloaded once, however
    // often the item asks.
    if (hold == groupsLoaded_)
        return;
    for (ESceneGroup* group : groups) {
        if (group == nullptr)
            continue;
        for (ESceneElement* member : group->memberList()) {
            if (hold)
                member->loadResources();
            else
                member->unloadResources();
        }
    }
    groupsLoaded_ = hold;
}

void HoGroupInventoryItem::acquireResources()
{
    // Read before the base call, which may change it. Only the step from unloaded to loaded takes
    // the members' holds.
    bool wasLoaded = loaded;
    HoInventoryItem::acquireResources();
    if (!wasLoaded)
        holdGroupMembers(true);
}

void HoGroupInventoryItem::releaseResources()
{
    HoInventoryItem::releaseResources();
    if (!loaded)  // else other holds remain
        holdGroupMembers(false);
}

void HoGroupInventoryItem::updateInBar()
{
    HoInventoryItem::updateInBar();
    float upscaleSize = setting("hud.inventory.upscale_size", 0.3f);
    for (ESceneGroup* group : groups) {
        // Lower depths come first, so members with greater depth are drawn later and lie on top.
        group->sortMembers([](const ESceneElement* a, const ESceneElement* b) { return a->worldDepth < b->worldDepth; });
    }
    HoScene* scene = content != nullptr ? content->inventoryScene() : nullptr;
    if (scene == nullptr)
        return;
    // At upscale 1 and the default size 0.3 the factor is 1.3. A root 128 wide in a box of 64 then
    // gets the scale 64 / 128 x 1.3 = 0.65.
    float factor = upscale * upscaleSize + 1.0f;
    for (ESceneElement* root : roots) {
        root->x.setNumber(boxCentreX());
        root->y.setNumber(boxCentreY());
        // A root of no size keeps its scale: nothing to fit.
        if (root->width > 0.0f)
            root->sx.setNumber(boxWidth / root->width * factor);
        if (root->height > 0.0f)
            root->sy.setNumber(boxHeight / root->height * factor);
        // Marks the root as altered after its position and scale were written directly.
        root->changed = true;
    }
    for (ESceneGroup* group : groups) {
        // A negative upscale counts as 0 for the hover level.
        for (ESceneElement* member : group->memberList())
            member->hoverLevel = std::max(upscale, 0.0f);
    }
}

// The size argument is unused: updateInBar has already put the enlargement into the roots' scale.
void HoGroupInventoryItem::render(float)
{
    HoScene* scene = content != nullptr ? content->inventoryScene() : nullptr;
    if (scene == nullptr || groups.count == 0)
        return;
    float drawAlpha = appearFactor * alpha * bandAlpha();
    // bindGroupsOf stores the main group first, so when there is one it is at index 0.
    if (hasMainGroup_)
        scene->draw(drawAlpha, groups.items[0], false);
    if (!complex)
        return;
    // The piece groups follow the main group, when there is one.
    const int firstPiece = hasMainGroup_ ? 1 : 0;
    // Piece 1 is at index 1 behind a main group, or at index 0 without one. Only picked pieces are
    // drawn, and the loop ends at the last bound group.
    for (int piece = 1; firstPiece + piece - 1 < groups.count && piece <= kMaxPieces; ++piece) {
        if (piecePicked[piece - 1])
            scene->draw(drawAlpha, groups.items[firstPiece + piece - 1], false);
    }
}
