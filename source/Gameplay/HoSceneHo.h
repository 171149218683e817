// HoSceneHo: a hidden-object scene, made for the scenes named "ho",
// "ho_...", "mho" or "mho_..." (the "mho" ones are also zoom zones).
//
// The scene file holds the candidate objects as elements named "ho_..."
// (copies of one object differ only after a '|'). The scene's script starts
// a search with the native "ho_do_init"; the scene then collects its items
// (HoSceneHOItem, one per object), chooses and orders the ones asked for,
// shows them as a list of names on the HUD or as a strip of silhouettes,
// follows each find through its disappear animation and list strike-out,
// and reports the end of the search to the script ("ho_finish",
// "ho_finished"). A search can run in iterations (groups "ho_iteration_N"),
// a riddle search ends with a reward object, and "ho_reset" plays it again.
//
// Files: HoSceneHo.cpp (search, natives), HoSceneHoList.cpp (list, found
// animation, strike-out), HoSceneHoSilhouettes.cpp (silhouette strip),
// HoSceneHoSaving.cpp (item records and both save forms).
//
// Random numbers: the shuffle and the trim draw from the kit's MT19937; the
// object "ho_find_random_item" finds is drawn with the C run-time generator.
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneHoRecords.h"
#include "Script/EValue.h"

class HoEffect;
class HoParticleSystemInstance;
class HoSaveStream;
class HoScriptFunction;
class HoXmlArchive;
class KTrueText;
class Strova;

// Sets an element's world size to its own size times its world scale times
// f (the animations of the list and the strip).
void scaleWorldSize(ESceneElement* element, float f);

class HoSceneHo : public HoScene {
public:
    // Objects asked for when the script names no count.
    static constexpr int kDefaultObjectCount = 12;
    // Numbered script variables (forced and ignored objects) run 1 to this.
    static constexpr int kNumberedObjects = 12;
    // Extra width of a list entry the strike-out runs over.
    static constexpr float kStrikeoutExtra = 20.0f;

    explicit HoSceneHo(HoContent* owningContent);
    ~HoSceneHo() override;

    void tick() override;
    // "total_items", "current_iteration", then the scene's properties.
    EValue* getProperty(const char* propertyName) override;
    void visitScriptValues(HoReferenceVisitor& visitor) override;
    void clear() override;
    // Ends the emitters the content keeps for the finds of its elements.
    void dropGameState() override;
    void setup() override;
    void onContentStartup() override;
    bool serializeBinary(HoSaveStream& stream) override;
    bool serializeXml(HoXmlArchive& archive) override;

    // Draws the list of objects to find (or the silhouette strip) on the
    // HUD, or into the list background of a zoom-zone scene.
    virtual void renderItemList();

    // --- The search ---
    void doInit(bool debug, int count, int a, int b);
    // False when a hook it ran (`init_<item>`, `ho_init_iteration`) made the
    // items go (`ho_reset`, `ho_do_init`, a `goto_clean`): it stops there.
    bool startHo(bool debug, int count);
    void collectItems(bool debug);
    void chooseItems(bool debug, int count);
    void nextIteration();
    void countExtraItems(bool begin);
    void checkCompletion();
    // Items, silhouettes and every element's link to an item dropped.
    void resetHoState();
    // Objects with an element not yet clicked.
    // Virtual for boards that read it (a mahjong board makes one special
    // pair for each).
    virtual int countItemsToFind() const;
    // Finds the next object itself (hint-like automatic find).
    virtual void findRandomItem();
    // The "ho_find_random_item" choice: one object among those not found.
    void findRandomCandidate();
    HoSceneHOItem* findItem(const char* itemName) const;

    // --- List and found animation (HoSceneHoList.cpp) ---
    void bindListBackground();
    void measureListEntries();
    void applyDisabledItems();
    void layoutList();
    void updateDisappear();
    void updateStrikeOut();
    // The text of an element's list entry (localized, with the copies
    // counter; empty for an element without item) and its width in a font
    // (0 without one).
    std::string entryText(const ESceneElement* element) const;
    float entryWidth(KTrueText* font, const std::string& text) const;
    KTrueText* listFont() const;
    // Whether the list shows an entry's whole name in the found grey: once
    // its strike-out is done, and at once while a scene opened over the
    // search keeps it from ticking (a board that finds its objects), so the
    // list shown over that scene tells what is found; the strike-out itself
    // plays when the search runs again.
    bool showsNameFound(const ESceneElement* entry) const;

    // Whether the content still keeps the emitter (any hand-out of it): one it
    // has let go (it ended, or a scene switch gave it back to the pool) may
    // sit in the pool's free list; keptEmitter also tells a later hand-out.
    bool contentKeepsEmitter(const HoParticleSystemInstance* emitter) const;
    // The emitter a record keeps (its dissolve emitters, its found sparkle),
    // while the content still keeps that hand-out of it; null once it was
    // given back, whatever effect holds the instance now.
    HoParticleSystemInstance* keptEmitter(const HoKeptEmitter& kept) const;
    // Tells a kept emitter still the record's to stop emitting, and forgets it.
    void finishEmitter(HoKeptEmitter& kept);
    // finishEmitter for the dissolve emitters and the found sparkle.
    void dropEmitters(HoSceneElementHoInfo& info);

    // --- Silhouette strip (HoSceneHoSilhouettes.cpp) ---
    void updateSilhouetteParticles();
    // Tells the bursts still this scene's to stop emitting, and forgets all.
    void stopSilhouetteParticles();
    void updateSilhouetteMode();
    void layoutSilhouettes();
    void refreshSilhouettes();
    void fitSilhouette(ESceneElement* element);
    void renderSilhouettes();
    void resetSilhouettes();
    // The sand effect of a found silhouette ended: its item leaves the strip.
    void removeSilhouetteOf(ESceneElement* element);
    static void onSilhouetteSandFinished(HoEffect* effect);

    // Helpers shared by the parts: a scene variable's value when it exists
    // (null otherwise); its number when it is one.
    EValue* variableValue(const char* variableName) const;
    bool variableNumber(const char* variableName, float& out) const;
    bool isRiddle() const;
    // The items go: every element that stands for one lets go of it, and
    // they wait in the content's limbo (a walk that runs hooks may hold one).
    void deleteItems();
    // Calls the scene function named functionName, with an argument when
    // given; nothing when the script does not define it.
    void callScript(const char* functionName, const EValue* argument = nullptr);
    // Fires the signal when the script has it.
    void fireExistingSignal(const char* signalName);
    float configFloat(const char* key, float fallback) const;
    // The content's engine; the running engine for a scene outside any
    // content (tools and tests).
    Strova* engineOf() const;

    bool started = false;
    EArray<HoSceneHOItem*> items{10};  // owned, in list order
    EArray<HoSceneHOItem*> silhouettes;  // in the strip; not owned
    EArray<HoKeptEmitter> silhouetteParticles;  // the found bursts (keptEmitter)
    int totalIterations = 0;
    int currentIteration = 0;
    int objectCount = 0;
    EValue currentIterationValue;
    int nextIterationTick = 0;
    bool finished = false;
    HoKept<EValue> blockListRenderValue;
    HoKept<EValue> overridePickValue;
    HoKept<HoScriptFunction> onFinished;
    HoKept<HoScriptFunction> onTake;
    HoKept<HoScriptFunction> onUntake;
    HoKept<HoScriptFunction> onFound;
    HoKept<HoScriptFunction> onEnableItem;
    HoKept<HoScriptFunction> onRemoveSilhouette;
    HoKept<EValue> iterationsDelayValue;
    HoKept<EValue> foundObjectValue;
    HoKept<EValue> nextSlotDelayValue;
    HoKept<EValue> silhouetteModeValue;
    HoKept<EValue> silhouetteRefreshValue;
    HoKept<EValue> disableItemsValue;
    HoKept<HoScriptFunction> onPlaced;
    HoKept<HoScriptFunction> doInitFunction;
    bool silhouetteMode = false;
    int silhouettePageTick = 0;
    EValue extraItemsTotal;
    int extraIterations = 0;
    bool extraItemsPending = true;
    float silhouetteCounterX = 0.0f;
    float silhouetteCounterY = 0.0f;
    float silhouetteBoxWidth = 300.0f;
    float silhouetteBoxHeight = 300.0f;
    HoKept<ESceneElement> listBackground;

private:
    void installNatives();
    void orderItems(int visible);
    void startRiddleReward(ESceneElement* reward);
    // collectItems step 8 for one element of item.
    void linkElement(HoSceneHOItem* item, ESceneElement* element);
    // The load's relinking of an "ho_" element to its item.
    void relinkElement(ESceneElement* element);
    // Reports the zoom zone's missing "inventory_mho_background", once per
    // scene load.
    void reportMissingListBackground();
    bool listBackgroundReported_ = false;  // the missing list background was reported
    // Counts the times the items went: a walk that runs hooks stops when its
    // items went under it.
    unsigned itemsGeneration_ = 0;
};
