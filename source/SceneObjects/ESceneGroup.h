// ESceneGroup: a named set of elements of one scene.
//
// Groups come from "C" and "c" records of the scene file; every scene also
// has its main group "*", whose member list is the scene's element array.
// Scripts show, hide and animate all members at once. Two name prefixes give
// a group a drawing role: members of a "crop_" group are drawn only inside
// the rectangle of the element named like the group; members of a "mask_"
// group are clipped to that element and masked by its image.
//
// Groups come from the scene's group pool (the main group is part of the
// scene) and never own their members. A member added at run time (group_add:
// a clone, a board's figure or tile, an element of another scene) or one of
// another scene listed by a save leaves the group when it goes, whenever
// that is.
#pragma once

#include "Core/ENamedArray.h"
#include "Core/HoKept.h"
#include "Script/EValue.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class ESceneElement;
class HoScene;

class ESceneGroup {
public:
    ESceneGroup() = default;
    explicit ESceneGroup(int memberGrowStep) : members(memberGrowStep) {}
    ESceneGroup(const ESceneGroup&) = delete;
    ESceneGroup& operator=(const ESceneGroup&) = delete;

    // Binds the group to scene and name (interned here) and makes its self
    // value; the frame range stays as it is (the reader stores it first).
    void init(HoScene* owner, const char* groupName);
    // Gives the members of a "crop_" or "mask_" group their crop or mask
    // element (the scene's element named like the group).
    void applyMasks();
    // Run-time membership, which marks the group changed. Adding an element
    // already there changes nothing; a new member of a "crop_" or "mask_"
    // group gives every member the group's crop or mask element, when the
    // scene has one. Removing marks the group changed even for a stranger,
    // and takes away a member's crop or mask element when it is this
    // group's (the last member moves into its place).
    void addMember(ESceneElement* element);
    void removeMember(ESceneElement* element);
    // Appends a member as the scene file or a save lists it (no check, no
    // crop or mask given; kept as addMember keeps one when it may go on its
    // own, i.e. did not come from the scene's pool: a clone, a board's piece,
    // another scene's element), and empties the list.
    void appendMember(ESceneElement* element);
    void clearMembers();
    // Gives member the group's crop or mask, or takes back what the group
    // gave it (with the crop a skeleton drawn through the mask took).
    void giveShape(ESceneElement* member) const;
    void takeBackShape(ESceneElement* member) const;
    // True when the group has no members or the topmost ancestor of element
    // is not one of them.
    bool isOutside(const ESceneElement* element) const;

    // The members, in drawing order. Read only: a member added any other
    // way than through the calls above would skip the record that takes it
    // out of the list when it goes.
    const ENamedArray<ESceneElement*>& memberList() const { return members; }
    // Runs visit(member) on each member listed now, once each, while it is
    // still a member: visit may start effects or run scripts that take
    // members out, free them or add some (those added are not visited).
    template <typename Visit>
    void forEachMember(Visit visit) const
    {
        std::vector<HoKept<ESceneElement>> listed(static_cast<size_t>(std::max(members.count, 0)));
        for (int i = 0; i < members.count; ++i)
            listed[static_cast<size_t>(i)] = members.items[i];
        for (size_t i = 0; i < listed.size(); ++i) {
            ESceneElement* member = listed[i];
            if (member != nullptr && isMember(member, static_cast<int>(i)))
                visit(member);
        }
    }
    // Reorders the members (no member comes or goes).
    template <typename Less>
    void sortMembers(Less less)
    {
        std::stable_sort(members.begin(), members.end(), less);
    }

    HoScene* scene = nullptr;
    const char* name = nullptr;  // interned
    EValue selfValue;            // vtGroup, this group
    int32_t frameStart = 0;      // from the "C" record
    int32_t frameEnd = 0;
    bool changed = false;        // membership changed at run time

private:
    // The main group's list is its scene's own element array, which the
    // scene fills and empties with the elements it owns (HoScene::elements).
    friend class HoScene;

    // The scene file's elements, and every member added at run time or of
    // another scene, also kept by a KeptMember record each.
    ENamedArray<ESceneElement*> members{10};
    // A member that may go before the group: its going takes it out of the
    // list.
    class KeptMember {
    public:
        KeptMember(ESceneGroup* group, ESceneElement* element);
        ESceneElement* element() const { return element_; }

    private:
        void left();
        ESceneGroup* group_;
        HoKept<ESceneElement> element_;
    };

    void keepMember(ESceneElement* element);
    // Whether element is listed now (looked for at hint first: a walk that
    // removes nothing finds each member where it was).
    bool isMember(const ESceneElement* element, int hint) const
    {
        if (hint >= 0 && hint < members.count && members.items[hint] == element)
            return true;
        return std::find(members.begin(), members.end(), element) != members.end();
    }
    void forgetKeptMember(const ESceneElement* element);

    enum class Role { kNone, kCrop, kMask };
    Role role() const;
    // The scene's element named like a "crop_" or "mask_" group.
    ESceneElement* namedShape() const;
    // What a "crop_" or "mask_" group draws its members through: the scene's
    // element named like the group; null for other groups, or for a mask
    // without a picture (it would clip against whatever mask came before).
    ESceneElement* drawingShape() const;

    std::vector<std::unique_ptr<KeptMember>> keptMembers_;
    bool keptMembersLeft_ = false;  // a record of keptMembers_ is empty
};
