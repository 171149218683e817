// HoScene: one scene of a content: a painted location, a close-up zoom zone,
// an overlay such as the HUD or a menu, a hidden-object scene or a minigame
// board.
//
// A scene owns its elements, groups and animation tracks (read from its
// scene file), its camera, its script context and the pools all of these
// come from. Everything from the pools is freed together when the scene is
// cleared or destroyed; elements are never deleted one by one (clones, the
// only elements made with new, are deleted with the scene as well).
//
// Elements and groups are found by interned name (pointer comparison). The
// element array is the member list of the main group "*", in file order;
// the draw list holds the same elements with every parent before its
// children.
//
// Subclasses (hidden-object scenes, the untangle puzzle, minigames, the
// strategy guide, the credits) override the virtual operations they need.
//
// Threads: a scene lives on the thread that builds or runs its content. The
// one exception is the being-saved mark, which the save writer thread sets
// while it writes the scene's document and the main thread polls.
#pragma once

#include "Core/EArray.h"
#include "Core/ENamedArray.h"
#include "Core/EProducer.h"
#include "Core/ETree.h"
#include "SceneObjects/ERenderable.h"
#include "SceneObjects/ESceneGroup.h"
#include "Script/ENamedValue.h"
#include "Script/EValue.h"
#include "Script/HoScriptReferenceLink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ESceneElement;
class ESceneElementProperty;
class HoAnimatedImage;
class HoContent;
class HoCustomImage;
class HoDrawableImage;
class HoInventoryItem;
class HoSaveStream;
class HoSceneCamera;
class HoSceneImage;
class HoScriptClosure;
class HoScriptContext;
class HoScriptFunction;
class HoTexture;
class HoXmlArchive;
struct ESceneElementHotspot;
struct ETaskInfo;
struct EVector2;
struct HoSceneElementHoInfo;

class HoReferenceVisitor;

class HoScene : public ERenderable {
public:
    // A link from this scene's compiled scripts to a function (or task,
    // signal, variable) of a scene tree that was unloaded; the script system
    // makes and resolves them.
    using ReferenceLinks = HoScriptReferenceLink;

    // Completions further away than this many ticks are never settled.
    static constexpr int kSettleHorizonTicks = 9999999;
    // Parent chains are followed at most this far (a broken chain may loop).
    static constexpr int kMaxSceneDepth = 64;

    // The pools every record of the scene comes from.
    struct Pools;

    // An empty scene of content (null for a scene outside any content).
    explicit HoScene(HoContent* owningContent);
    HoScene(const HoScene&) = delete;
    HoScene& operator=(const HoScene&) = delete;

    // --- Virtual operations, in slot order ---
    void tick() override;
    // draw(alpha, no group, with camera).
    void render(float alpha) override;
    float getDepth() override { return 0.0f; }
    ~HoScene() override;
    // name, local_name, parent_scene, main_group, z_index, and the camera's
    // scale, x, y and the pointer position once a camera exists; else null.
    virtual EValue* getProperty(const char* propertyName);
    // True for the names above, with or without a camera: such a name never
    // becomes a scene value.
    static bool isBuiltinProperty(const char* propertyName);
    // "#lock_on_open" is the number 1.
    virtual bool isLockedOnOpen();
    // Reads the scene file (and a zoom zone's companion file) and orders the
    // draw list with every parent before its children.
    virtual void loadLayout();
    // Drops everything loaded: elements, groups, tracks, pools, camera; the
    // script context is replaced by a fresh one.
    virtual void clear();
    // A rebuild by `goto_clean` makes the scene anew from its files, as an
    // unload and a load would: what a kind of scene built over its elements
    // and script (a minigame's pieces, borrowed pictures, bound natives and
    // tuning) goes first, while the old ones are still listed...
    virtual void dropGameState() {}
    // ...and starts over once the new script exists, before its files are
    // read (as after clear).
    virtual void startGameStateOver() {}
    virtual void afterLayout() {}
    // Reads one scene file (both names interned): "folder/name.scene", or
    // its compiled form "folder/name.sceneb" when that exists, else the
    // template "data/templates/name.scene". A name with "/" is joined to the
    // folder first ("../" climbing out of it). A missing file builds nothing.
    // The files a scene file includes ("L" records) come through here too.
    virtual void loadSceneFile(const char* sceneFolder, const char* sceneName);
    // Finishes loading: the main group value, every element finished, the
    // groups' crop and mask rule, the scene settings, one tick; the items of
    // a child of an interactive hidden-object scene are bound.
    virtual void setup();
    virtual void onContentStartup() {}
    virtual void preTick() {}
    // Holds the elements' pictures and the script's sounds (a lazy scene is
    // loaded first), with those of the scene named by "#e_fade_to_scene" and
    // of the child zoom zones and overlays not locked on open.
    // unloadResources gives all of it back.
    virtual void loadResources();
    virtual void unloadResources();
    // Loads the lazy tree this scene belongs to, from its root: scripts,
    // layout, setup, compile, initialisation and saved state, each step for
    // the whole tree in turn. Nothing while the content starts up.
    virtual void load();
    // Unloads this scene and its children: other trees' references into it
    // wait by name, closures kept for its tasks run, everything is dropped.
    virtual void unload();
    // On entering and opening; on leaving, closing, unloading. Resources
    // come and go here only for scenes locked on open, loaded at run time or
    // in custom-system mode; others hold theirs while registered.
    virtual void acquireResources();
    virtual void releaseResources();
    virtual void emptyHook() {}
    virtual void applyAnimations(bool changedOnly);
    virtual void applyAllAnimations();
    // Another scene takes over: every playing video of the draw list pauses,
    // marked as paused by the scene; resume plays those again whose element
    // is still active.
    void pauseVideos();
    void resumeVideos();
    // Stable sort of the element array by world depth, nearest first.
    virtual void sortByDepth();
    // Stable sort of the element array by width x height, smallest first.
    virtual void sortByArea();
    // The pointer pass of a tick (HoSceneUpdate.cpp): marks, the element
    // under the pointer into the content's pointer slots, clicks. True when
    // this scene takes the pointer.
    virtual bool update();
    // Marks the elements an item in hand can be used on.
    virtual void markItemTargets();
    virtual bool findCustomHint() { return false; }
    // The steps of a main scene (enter, entered, leaving, leave) and of an
    // overlay (open, opened, close, closed); each fires the script signal
    // of its name. Leaving runs pending timed blocks at once and drops the
    // elements' pending callbacks; closing runs both.
    virtual void onEnter();
    virtual void onEntered();
    virtual void onLeaving();
    virtual void onLeave();
    virtual void onOpen();
    virtual void onOpened();
    virtual void onClose();
    virtual void onClosed();
    virtual void renderInventory() {}
    // Asks the parent scene; at the root the content's inventory answers.
    virtual HoInventoryItem* findInventoryItem(const char* itemName);
    virtual void draw(float alpha, ESceneGroup* group, bool withCamera);
    // The scene's saved state (HoSceneSaving.cpp). Binary: writing puts out
    // the whole section from its "S" header; reading starts after the
    // header (the caller read it) and takes entries up to the end tag; false
    // for an unknown tag, an element the scene lacks or a failed read.
    // XML: below the archive's cursor, which is the same afterwards; a
    // load never fails.
    virtual bool serializeBinary(HoSaveStream& stream);
    virtual bool serializeXml(HoXmlArchive& archive);
    // Every element adds the names of the resources it loads.
    virtual void collectPreloadResources(EArray<const char*>& names);

    // --- Names ---
    // Sets the local name and, with a parent, the global name
    // "<parent>_<local>"; both interned.
    void setNames(const char* local, HoScene* parentOfScene);

    // --- Look-ups (interned names; a name never interned finds nothing) ---
    ESceneElement* findElement(const char* elementName);
    ESceneGroup* findGroup(const char* groupName);
    // The texture of the named element's renderable, once textures exist.
    HoTexture* findElementTexture(const char* elementName);
    // The first element of the draw list whose text field has the focus.
    ESceneElement* findFocusedTextInput();
    bool hasPendingElementCallbacks() const;

    // --- Settings ---
    // "#e_forced_pointer" as a number, or -1.
    int getForcedPointer();
    // False before setup and while "#no_inventory" holds a non-zero number.
    bool isInventoryShown();
    // "#layer" rounded half away from zero; 0 when it is not a number.
    int getLayer();

    // --- Tick and pointer passes (HoSceneUpdate.cpp) ---
    // Every element's animation time, frame events and due callbacks.
    void advanceAnimations();
    // Every element of the draw list ticks.
    void tickElements();
    // Clears the marks the event hooks set during the update pass.
    void resetElementFrameFlags();
    // The target under the pointer of what the hand holds; true when found.
    bool findPointerTarget();
    // The element under the pointer into the content's pointer slots.
    void dispatchPointer(bool taken);
    // Idle timers and the press-consumed flag after a dispatch.
    void settlePointer(bool notHudScene);

    // --- Elements ---
    // Moves element to the end of the draw list, then its children
    // (recursively, in draw-list order), so it draws over the others.
    void raiseElement(ESceneElement* element);
    // Deletes the effects of every element (of those loaded by drawing when
    // drawnOnly is set) without finishing them.
    void deleteElementEffects(bool drawnOnly);
    // A heap copy of source named name, without a resource name, appended to
    // the element array and the draw list. It holds nothing until it loads.
    // A source of another scene lends it only what a kept reference keeps
    // (its picture, parent, links): ESceneElement::copyPartsInto.
    ESceneElement* cloneElement(ESceneElement* source, const char* cloneName);
    // Rebuilds the draw list: parent names resolved (a self-parent is none),
    // roots first, then children whose parent is placed, in element order;
    // elements of a parent loop last, in element order.
    void buildDrawList();

    // --- Pools ---
    // n consecutive records from the scene's pools (null for n < 1).
    EValue* newValues(int n);
    int32_t* newIntegers(int n);
    float* newFloats(int n);
    EVector2* newPoints(int n);
    ESceneElementHotspot* newHotspots(int n);
    ESceneElement* newElement();
    // Whether element came from this scene's pool: it goes only with the
    // scene's loaded state (a clone, a board's piece or another scene's
    // element may go on its own).
    bool ownsElement(const ESceneElement* element) const;
    HoSceneImage* newSceneImage();
    HoAnimatedImage* newAnimatedImage();
    ESceneElementProperty* newTrack();
    ESceneGroup* newGroup();
    // The picture `render` draws a group into, for an element without one.
    HoCustomImage* newCustomImage();
    // An empty canvas for `draw_init`.
    HoDrawableImage* newDrawableImage();
    // A fresh hidden-object record from the pool (generated element tasks).
    HoSceneElementHoInfo* newHoInfo();

    // --- Lifecycle (HoSceneLifecycle.cpp) ---
    // Adds this scene under node when it is lazy and not yet loaded (marking
    // it loaded), then, below it, the content's scenes whose parent it is.
    void collectLoadTree(ETree<HoScene>* node);
    // Compiling a scene's script publishes that scene as the content's active
    // one: after loading or rebuilding a batch of scenes, the content gets
    // its active scene (also as "##active_scene") and main scene back.
    static void restoreContentScenes(HoContent* content, HoScene* active, HoScene* main);
    // Reads this scene's part of the content's XML save, when the content
    // saves in XML mode; waits first while the save writer writes the scene.
    void loadSavedState();
    // Runs what is pending (timed closures, animation-end and after
    // callbacks) and was made up to closure count madeUpTo
    // (HoScriptClosure::made), soonest first, once each; before a binary
    // save. What that work makes in turn (a timer that re-arms itself) is
    // left for its time. Returns how many it ran.
    int flushPendingCompletions(std::uint64_t madeUpTo);
    // The same for what is pending now.
    int flushPendingCompletions();
    // "#runtime_loading" is the number 1: elements load their pictures when
    // drawn and the script's sounds when played.
    bool isRunTimeLoading() const;
    // The top of the parent chain.
    HoScene* rootScene();

    // --- Saving across threads ---
    // Waits while the save writer writes this scene, logging each 10 ms.
    void waitWhileBeingSaved();

    // The element array: the main group's members.
    ENamedArray<ESceneElement*>& elements() { return mainGroup.members; }
    const ENamedArray<ESceneElement*>& elements() const { return mainGroup.members; }

    HoContent* content;
    const char* localName = nullptr;  // interned
    EValue localNameValue;            // vtText
    const char* name = nullptr;       // interned global name
    EValue nameValue;                 // vtText
    HoScene* parentScene = nullptr;
    EValue parentSceneValue;          // vtScene
    HoScene* fadeTargetScene = nullptr;
    const char* folder = nullptr;     // interned
    std::string listedAt;             // "<scene list>, line N" naming the scene, for messages; empty when made in code
    bool changedForSaving = false;    // set by script commands; cleared by the XML save
    ESceneGroup mainGroup{50};        // "*"
    EValue mainGroupValue;            // vtGroup, set by setup
    ENamedArray<ESceneGroup*> groups;
    EArray<ESceneElementProperty*> tracks;
    EArray<ESceneElement*> drawList;
    HoScriptContext* script = nullptr;  // owned
    EPropertiesArray variables;         // type flags, child scenes by local name
    EArray<ReferenceLinks*> referenceLinks;  // owned; emptied when a fresh script context starts
    EArray<HoScriptClosure*> closures;       // made in this scene; owned by their context
    // Every compiled "#&" slot with its name: a name used several times has
    // several slots, and selecting a profile rebinds each of them.
    std::vector<std::pair<const char*, EValue*>> profileReferences;

    // Settings bound by setup.
    EValue* backgroundMusic = nullptr;
    EValue* backgroundMusicRandomSeek = nullptr;
    EValue* openTime = nullptr;
    EValue* closeTime = nullptr;
    EValue* backgroundFade = nullptr;
    EValue* nonBlocking = nullptr;
    EValue* inventoryHoWidth = nullptr;
    EValue* backgroundR = nullptr;
    EValue* backgroundG = nullptr;
    EValue* backgroundB = nullptr;
    EValue* backgroundA = nullptr;
    EValue* zoomScale = nullptr;
    EValue* zoomAlpha = nullptr;
    EValue* noHud = nullptr;
    EValue* noPointer = nullptr;
    EValue* noInventory = nullptr;
    EValue* layer = nullptr;
    EValue* forcedPointer = nullptr;     // on first use
    EValue* pointersDisabled = nullptr;  // cached by the content's pointer drawing

    // Type flags, set by the content when it creates the scene.
    bool isGameplay = false;
    bool isSystem = false;
    bool isZoomZone = false;
    bool isMiniGame = false;
    bool isCutscene = false;
    bool isDialogue = false;
    bool isRoot = false;
    bool isPlus = false;
    bool customSystemMode = false;
    bool isHiddenObject = false;
    bool isInteractiveHiddenObject = false;
    bool isKho = false;
    // Opened with open_transparent: no dimming is drawn under the overlay.
    bool openedTransparent = false;
    // Elements with a parallax record shift against the pointer while this
    // is on; the pointer's last offset from the screen centre, -1 .. 1.
    bool pointerParallax = true;
    float parallaxX = 0.0f;
    float parallaxY = 0.0f;

    bool customResourcesHeld = false;
    bool leaving = false;
    bool lazy = false;
    bool loaded = false;
    bool unloadMark = false;      // a lazy scene to unload at the next scene switch elsewhere
    bool savedStateMark = false;  // set by the state load: saved state waits to be restored
    bool settingUp = false;
    bool resourcesHeld = false;
    bool applyAllPending = true;
    bool stencilUsed = false;
    ESceneElement* currentCropElement = nullptr;  // whose rectangle is in the stencil while drawing
    bool layoutLoaded = false;
    std::atomic<bool> beingSaved{false};  // set by the save writer thread
    int32_t tickCount = 0;
    int32_t drawnFrameCount = 0;          // frames the content drew with this as its main scene
    // Camera effects running on the scene; back to 0 when the scene is
    // entered as the main scene.
    int cameraEffectCount = 0;
    HoSceneCamera* camera = nullptr;      // owned
    ENamedArray<ETaskInfo*> tasks;        // owned
    // The work search visits a scene once per content tick: the tick of its
    // last visit (no tick at first). A skip-started scene is work by itself.
    uint32_t workVisitStamp = UINT32_MAX;
    bool skipStarted = false;
    EValue zIndexValue;
    EValue pointerXValue;
    EValue pointerYValue;
    float drawAlpha = 1.0f;
    HoScriptFunction* punishmentFunction = nullptr;
    std::unique_ptr<Pools> pools;
    EArray<ESceneElement*> clones;        // made by cloneElement; owned
    // The copies ghosts and shines add while they run: drawn, ticked and
    // animated with the scene's elements, but outside its element array, so
    // no name, group, walk or save of a script reaches them.
    EArray<ESceneElement*> effectCopies;

    // --- Lifetimes (HoReferenceHolders.h) ---
    // Shows every value the scene keeps for scripts to visitor: its own
    // (visitScriptValues), its pool's, and every slot scripts may write of
    // its elements and board pieces (ESceneElement::visitScriptValues).
    void visitLoadedValues(HoReferenceVisitor& visitor);
    // The scene's own slots scripts may write (getProperty's, the variables
    // findProperty makes): a value there may hold an object of another
    // scene, which becomes none when it goes.
    virtual void visitScriptValues(HoReferenceVisitor& visitor);
    // Shows every reference the scene's game boards keep (a match-3 or
    // mahjong board's events, slots and handed-out values); none here.
    virtual void visitBoardReferences(HoReferenceVisitor&) {}
    // Calls f with every element the scene's pool handed out (listed or
    // not) and every clone.
    void forEachLoadedElement(const std::function<void(ESceneElement&)>& f);
    // Calls f with every element a minigame's boards own outside the
    // scene's pool (match-3 figures, mahjong tiles off the board): effects
    // and skeletons run on them as on any element.
    virtual void forEachBoardPiece(const std::function<void(ESceneElement&)>&) {}
    // forEachLoadedElement, then forEachBoardPiece.
    void forEachOwnedElement(const std::function<void(ESceneElement&)>& f);
    // Takes the loaded state out of the scene (the script context, the
    // pools with every element, group and value, the clones, the camera),
    // sweeps it out of every holder and hands it to the content's limbo,
    // to be freed at the end of the frame. The scene is left without a
    // script, with fresh empty pools. An unload (unloading set) ends the
    // elements' effects and runs the script's timed closures first; a
    // rebuild drops the closures and leaves the effects to go with their
    // elements.
    void retireLoadedState(bool unloading);

private:
    bool writeStateBinary(HoSaveStream& stream);
    bool readStateBinary(HoSaveStream& stream);
    friend class HoSceneFileReader;

    // Reads "folder/name" and its includes; false when no file was found.
    bool readSceneFile(const char* sceneFolder, const char* sceneName, const std::string& includedFrom);
    // Drops the elements' pending closures, deletes the clones, the script
    // context and the camera, and empties the pools (destruction).
    void dropLoadedState();
    // Gives the emitters of every element it owns back together.
    void recycleOwnedEmitters();
    // Takes gone (clones) out of the element and draw lists, in order.
    void takeOutOfLists(std::vector<ESceneElement*> gone);
    void forgetCachedSettings();
    // The script variable (sigil included), made when missing.
    EValue* sceneVariable(const char* variableName);
    // Finds or makes the script signal and marks it fired in this tick.
    void fireSignal(const char* signalName);
    // The content's scenes whose parent is this scene whose resources come
    // and go with this scene's: zoom zones and non-gameplay overlays that
    // are not locked on open.
    std::vector<HoScene*> resourceChildren() const;
    // Lets the leaving scene's pending work end: timed closures run at once;
    // element callbacks run (runElementCallbacks) or are dropped.
    void settleOnLeaving(bool runElementCallbacks);
    // Stops the hover sounds the elements own: once the scene is left or
    // closed nothing updates their levels, so a hum would loop on.
    void silenceHoverSounds();

    bool loadingResources_ = false;  // guards against fade-target and parent loops

    std::vector<std::string> openSceneFiles_;  // the files being read, outermost first
    std::string includeOrigin_;                // the "L" record being followed, for messages
};
