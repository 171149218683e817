// Two inventory item kinds that only look different in the bar:
//
// HoAparatusInventoryItem (kind 1) is drawn between two layers of the hud
// scene, its groups "inventory_aparatus_back" and "inventory_aparatus_front".
//
// HoGroupInventoryItem (kind 4) is drawn as a group of the content's
// inventory scene named like the item, whose members all hang below the
// root element "NAME_root"; a complex item adds the groups "NAME_01", ...
// (roots "NAME_root_01", ...), each drawn once its piece is picked. A group
// without its root, or with a member outside it, stops the binding with a
// message; groups bound before stay.
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"
#include "Gameplay/HoInventoryItem.h"

class ESceneGroup;
class HoScene;

class HoAparatusInventoryItem : public HoInventoryItem {
public:
    HoAparatusInventoryItem(const char* itemName, HoContent* owningContent);
    ~HoAparatusInventoryItem() override;
    void render(float upscaleSize) override;

    // Draws the members of a hud layer group at the item's box centre.
    void drawLayer(const char* groupName);
};

class HoGroupInventoryItem : public HoInventoryItem {
public:
    HoGroupInventoryItem(const char* itemName, HoContent* owningContent);
    ~HoGroupInventoryItem() override;

    void resolveImages() override;
    void acquireResources() override;
    void releaseResources() override;
    void updateInBar() override;
    void render(float upscaleSize) override;

    // Lets go of the groups and roots without touching them (their scene's
    // elements went): the item draws no group from then on.
    void unbindGroups();
    // Binds the groups of the content's inventory scene (always loaded): at
    // start-up (resolveImages), and again when a `goto_clean` or a load made
    // the scene anew. A loaded item holds the members' pictures.
    void bindGroups();

    EArray<HoKept<ESceneGroup>> groups{10};  // the main group (when the scene has it), then one per piece
    EArray<HoKept<ESceneElement>> roots{10};  // the root of each group

private:
    // Binds group with the root named rootName: true when bound; a missing
    // root or a member outside it reports and gives false. directOnly asks
    // for every member to hang on the root itself.
    bool bindGroup(ESceneGroup* group, const char* rootName, bool directOnly);
    // The main group and the piece groups of scene, as far as they bind.
    void bindGroupsOf(HoScene* scene);
    // Loads (or gives back) one hold on every member's resources, once.
    void holdGroupMembers(bool hold);
    void report(const char* text) const;
    bool groupsLoaded_ = false;
    bool hasMainGroup_ = false;  // groups starts with the main group
};
