// HoInventoryItem: an item the player collects into the inventory bar and
// uses on scene elements.
//
// The content owns its items and finds them by interned name
// (HoContent::findInventoryItem). Elements stand for an item through their
// `inventory` value; an item made of numbered pieces ("key_01", "key_02")
// counts its pieces in `total_count` and `max_count` as the scenes that hold
// them are set up. Scripts read and write the item's values through its
// property table (getProperty), then through its named values.
//
// This is the least form the scenes and scripts rely on: the values, the
// piece count and the picked and used states. The bar, the picking flight,
// drawing and the script calls of picking and using come with the HUD and
// override the virtual operations here.
#pragma once

#include "Core/EArray.h"
#include "Script/ENamedValue.h"
#include "Script/EValue.h"

#include <string>

class ESceneElement;
class HoContent;
class HoParticleSystemInstance;

class HoInventoryItem {
public:
    enum Kind : int {
        kKindPlain = 0,
        kKindPlus = 3,  // opens a scene of its own (plus items)
    };

    // An item named itemName (interned here) of content (may be null in
    // tools and tests); every number 0, nothing picked or used.
    explicit HoInventoryItem(const char* itemName, HoContent* owningContent = nullptr);
    virtual ~HoInventoryItem() = default;

    HoInventoryItem(const HoInventoryItem&) = delete;
    HoInventoryItem& operator=(const HoInventoryItem&) = delete;

    // The value slot of a built-in property (interned name): "name",
    // "picked", "used", "count", "max_count", "total_count", "index", "x",
    // "y", "on_hovering", "on_hover", "on_mouse_out", "hover_pointer", and
    // for plus items "state", "mark_active", "is_plus", "disable_scene",
    // "disable_template"; null for any other name.
    virtual EValue* getProperty(const char* propertyName);

    // Held while an element standing for the item is loaded; an element
    // unloading releases it only while the item is not picked.
    virtual void acquireResources() {}
    virtual void releaseResources() {}

    // Picked: count more pieces, never above `max_count`. The bar and the
    // `on_picked_inventory_item` call come with the HUD.
    virtual void take(int amount, bool silently);
    // Not picked any more, and out of the hand.
    virtual void untake();
    // Used up: out of the hand, resources given back.
    virtual void use();

    // One more piece found in a scene being set up: `total_count` becomes
    // its rounded value plus one and `max_count` the same; a numbered piece
    // marks the item complex (never cleared here).
    void addPiece(bool numberedPiece);

    // The values, rounded half away from zero.
    bool isPicked() const;
    bool isUsed() const;
    int totalCount() const;

    // The item name an element name stands for: without a numbered-piece
    // suffix ("_" and two digits) when the name is longer than three
    // characters; numberedPiece tells whether one was removed.
    static std::string itemNameOf(const char* elementName, bool* numberedPiece = nullptr);

    const char* name;  // interned
    HoContent* content;
    EValue nameValue;  // vtText
    EValue pickedValue;
    EValue usedValue;
    EValue countValue;
    EValue maxCountValue;
    EValue totalCountValue;
    EValue indexValue;
    EValue xValue;
    EValue yValue;
    EValue onHovering;
    EValue onHover;
    EValue onMouseOut;
    EValue hoverPointer;
    // Plus items only.
    EValue stateValue;
    EValue markActive;
    EValue isPlusValue;
    EValue disableScene;
    EValue disableTemplate;

    int kind = kKindPlain;
    bool counting = false;      // shows how many pieces it holds
    bool counterShown = false;
    bool complex = false;       // collected in numbered pieces
    EArray<ESceneElement*> targetElements;  // elements it can be used on
    EArray<ESceneElement*> useTargets;
    float barX = 0.0f;
    float barOffset = 0.0f;
    float alpha = 1.0f;
    float alphaFactor = 1.0f;
    HoParticleSystemInstance* particles = nullptr;
    int pickingState = 0;  // 4 while its picking flight lands
    EPropertiesArray properties;  // named values scripts add
};
