// ESceneElement: one visible or logical object of a scene: a background, a
// door, a hidden object, a text label, a video, a particle emitter, a
// skeleton, a shader quad or an invisible hot spot.
//
// Elements are declared by "O" records of the scene file; further records
// set their image, size, pivot, hot spots, tracks and styles. Scripts reach
// an element through its property table (getProperty: the script-visible
// values by interned name) and, for any other name, through its named
// values. Every tick the element's world transform is computed from its
// local values and its parent's, under the element's nine inheritance flags.
//
// Elements come from their scene's element pool and are never freed one by
// one; a clone (HoScene::cloneElement) is the only element made with new.
//
// Names carry behaviour: a name ending in "_" and two digits gives the
// element its `index`; a name ending in "_picked" starts hidden; the prefixes
// of ElementNamePrefix select generated tasks, text-input fields and HUD
// roles.
//
// Copies (copyFrom) share what the source owns (shader, skeleton, text
// input, pending closures) without owning it: destroying a copy frees none
// of it, destroying the source frees it once. A clone made into another
// scene than its source's takes copies of its own of the parts the source's
// scene pools or the source hold (copyPartsInto).
//
// Links to other elements and pictures (parent, the picture shown, crop and
// mask elements, partners) are kept references: they may lead into another
// scene, and when that scene's loaded state goes they let go (the picture
// shown falls back to the element's own, a child stays where it was drawn).
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"
#include "SceneObjects/ERenderable.h"
#include "SceneObjects/ESceneElementHotspot.h"
#include "SceneObjects/ESceneElementTransform.h"
#include "Script/ENamedValue.h"
#include "Script/EValue.h"

#include <cstdint>
#include <vector>

class ESceneElement;
class HoAnimatedImage;
class HoDrawableImage;
class HoEffect;
class HoInventoryItem;
class HoParticleSystem;
class HoParticleSystemInstance;
class HoReferenceVisitor;
class HoRenderable;
class HoSaveStream;
class HoScene;
class HoScriptClosure;
class HoShader;
class HoSound;
class HoTextInput;
class HoVideo;
class HoXmlArchive;
class SpineAnimation;
struct EScriptEvent;
class ESceneElementSwing;
struct HoSceneElementHoInfo;
struct HoParticlePools;

// Name prefixes that give an element a role.
enum class ElementNamePrefix {
    kNone,
    kPortal,     // "portal_"
    kInteractiveZone,  // "iz_"
    kZoomZone,   // "zz_"
    kMiniGame,   // "mg_"
    kDialog,     // "dialog_"
    kHiddenObject,     // "ho_"
    kPickedHiddenObject,  // "picked_ho_"
    kTarget,     // "target_"
    kTextInput,  // "KUIEdit_"
    kHud,        // "_hud_"
    kHoHud,      // "_ho_hud_"
};

// The inheritance flags, in the order of the "F" record.
enum ElementInheritance : int {
    kInheritX = 0,
    kInheritY = 1,
    kInheritDepth = 2,
    kInheritAngle = 4,
    kInheritScaleX = 6,
    kInheritScaleY = 7,
    kInheritanceFlagCount = 9,
};

// Every plain field of an element. They sit in a base of their own so that a
// copy takes them all in one assignment; what a copy must not share is fixed
// up by ESceneElement::copyFrom.
struct ESceneElementFields {
    // --- Identity and links ---
    HoScene* scene = nullptr;
    EValue sceneValue;            // vtScene
    EValue selfValue;             // vtElement, this element
    const char* name = nullptr;   // interned
    const char* resourceName = nullptr;  // interned
    EValue nameValue;             // vtText
    const char* parentName = nullptr;    // interned; resolved by the scene's layout
    // Kept: a link_element parent may belong to another scene. When it goes
    // the element stays where it was drawn, a root of its own.
    HoKept<ESceneElement> parent;
    EValue parentValue;           // refreshed when the property is read
    bool changed = false;         // read and cleared by the track application
    bool placedInDrawList = false;

    // --- Resources and drawing ---
    // The picture shown may be borrowed from an element of another scene
    // (set_image, a message portrait, a clone): when its lender goes the
    // element shows its own picture again.
    HoKept<HoRenderable> renderable;
    HoKept<HoRenderable> ownRenderable;  // kept while showing another element's image
    HoKept<HoDrawableImage> drawableCanvas;
    float hoverLevel = 0.0f;
    HoKept<ESceneElement> imageElement;
    bool loadedByDrawing = false;
    // loadResources calls not yet matched by unloadResources.
    int32_t resourceLoads = 0;
    // The picture `render` made and holds for this element, given back by
    // the next unload whatever the load count.
    HoKept<HoRenderable> heldRenderTarget;
    float parallaxFactor = 0.0f;
    float parallaxSmoothing = 0.0f;
    float smoothedParallaxX = 0.0f;
    float smoothedParallaxY = 0.0f;
    int32_t parallaxXOn = 0;
    int32_t parallaxYOn = 0;
    ESceneElementSwing* swing = nullptr;  // owned; a copy gets none
    int32_t waveColumns = 0;
    float waveColumnFrequency = 0.0f;
    float waveColumnAmplitude = 0.0f;
    int32_t waveRows = 0;
    float waveRowFrequency = 0.0f;
    float waveRowAmplitude = 0.0f;
    uint8_t waveMode = 0;
    int32_t waveTint = 0;  // red in bits 16..23, green 8..15, blue 0..7
    float width = 0.0f;
    float height = 0.0f;
    EValue flipX;
    EValue flipY;
    EValue ignoreCamera;
    ESceneElementHotspot* hotspots = nullptr;  // from the scene's pool
    int32_t hotspotCount = 0;                  // 0 .. 100
    uint8_t* pickMask = nullptr;               // owned; a copy gets none
    int32_t pickMaskWidth = 0;
    int32_t pickMaskHeight = 0;
    bool inherit[kInheritanceFlagCount] = {};
    bool animationActive = false;
    bool animationIsEffect = false;
    bool hasParticles = false;
    bool holdPosition = false;
    float heldX = 0.0f;
    float heldY = 0.0f;
    bool holdDepth = false;
    float heldZ = 0.0f;
    bool holdColourAlpha = false;
    bool holdColour = false;
    float heldR = 0.0f;
    float heldG = 0.0f;
    float heldB = 0.0f;
    float heldA = 0.0f;
    bool holdAngle = false;
    float heldAngle = 0.0f;
    bool holdScaleX = false;
    float heldScaleX = 0.0f;
    bool holdScaleY = false;
    float heldScaleY = 0.0f;
    float savedDepth = 0.0f;

    // --- Visibility, interaction and scripting flags ---
    bool fadeIn = false;
    bool fadeNonBlocking = false;
    bool visible = false;
    bool lookable = false;
    bool pickable = false;
    bool takeable = false;
    bool useTarget = false;
    bool movable = false;
    bool rotatable = false;
    bool clickable = false;
    bool slidable = false;
    bool gotoable = false;
    HoKept<ESceneElement> usePartner;
    HoKept<ESceneElement> moveTarget;  // where `on_move` lets the element be dropped
    bool textInputOn = false;
    HoTextInput* textInput = nullptr;  // owned by the element that made it
    bool hud = false;
    bool hoHud = false;
    bool journal = false;
    bool referenced = false;
    bool afterAnimatePending = false;
    bool afterAnimateIsEffect = false;
    uint8_t movingType = 0;
    uint8_t pointerIndex = 255;  // 255 = none
    bool untangle = false;  // set by the untangle puzzle for the elements of its scenes
    bool pickedOnce = false;  // an item element's first `pick` started its flight

    // --- Transform values (script-visible local state) ---
    EValue x;
    EValue y;
    EValue z;
    EValue offsetZ;
    EValue hoTextX;
    EValue hoTextY;
    EValue sx;
    EValue sy;
    EValue angle;
    EValue a;      // authored opacity
    EValue alpha;  // effective opacity, computed every tick
    EValue speed;  // particle emission speed, video on/off
    EValue r;
    EValue g;
    EValue b;

    // --- Animation ---
    float currentTime = 0.0f;     // ticks
    int32_t trackEndTime = 0;     // largest key time of its tracks
    int32_t animateFrom = 0;
    int32_t animateTo = 0;
    float animationSpeed = 1.0f;
    HoScriptClosure* animationEndClosure = nullptr;
    EValue currentFrame;
    HoScriptClosure* afterAnimateClosure = nullptr;

    // --- Particles, video, sound ---
    HoParticleSystem* particleSystem = nullptr;
    HoKept<HoParticleSystemInstance> particles;
    HoKept<HoParticleSystemInstance> secondaryParticles;
    float secondaryParticleFade = 0.0f;
    bool particleSystemHeld = false;  // loadResources holds the definition
    HoVideo* video = nullptr;
    bool videoHeld = false;  // loadResources holds the video
    HoSound* hoverSound = nullptr;
    float hoverVolume = 0.0f;
    float hoverTargetLevel = 0.0f;
    float hoverSoundLevel = 0.0f;

    // --- World transform ---
    ESceneElementTransform transform;
    float worldDepth = 0.0f;  // z + offset_z, plus the parent's when inherited

    // --- Crop and hot-spot geometry ---
    EValue* cropX = nullptr;  // x1, x2: two values from the element's scene's pool
    EValue* cropY = nullptr;  // y1, y2
    float hotspotCentreX = 0.0f;
    float hotspotCentreY = 0.0f;
    float initialAbsX = 0.0f;  // snapshot on the scene's first tick
    float initialAbsY = 0.0f;
    float initialAbsAngle = 0.0f;
    EValue cx;
    EValue cy;

    // --- Fade ---
    int32_t fadeDuration = 0;  // ticks
    int32_t fadeElapsed = 0;
    HoScriptClosure* fadeEndClosure = nullptr;
    bool fadeInFromHidden = false;
    float customAlpha = 1.0f;

    // --- Text ---
    HoKept<ESceneElement> forcedBounder;
    EValue textKey;  // vtText
    int32_t fontId = 0;
    EValue textColorR;
    EValue textColorG;
    EValue textColorB;
    EValue highlight;
    bool textCentred = false;
    bool textFollowsRotation = false;  // also keeps the hot-spot points in file order
    bool textHiddenBox = false;
    float textSpacing = 0.0f;
    bool textQuadOption = false;
    int32_t textOutlineThickness = 0;
    bool textOutline = false;
    bool textScaled = false;
    // The font taken with the resources, given back by its own id even when
    // the element changed fonts meanwhile.
    bool fontHeld = false;
    int heldFontId = 0;
    EValue textHoverForce;
    EValue vspace;
    EValue text;
    EValue charsCount;
    EValue charsSpeed;
    EValue textOffsetX;
    EValue textOffsetY;
    // Takes the text look of another element: colour, font, alignment,
    // spacing, outline, scaling and offsets (not the text itself).
    void copyTextStyle(const ESceneElementFields& from);

    // --- Links set by generated tasks ---
    const char* tooltipText = nullptr;  // interned
    HoScene* portalScene = nullptr;
    bool backPortal = false;
    HoScene* hoScene = nullptr;
    HoScene* zoomZoneScene = nullptr;

    // --- Script-visible switches ---
    EValue tooltipActive;
    EValue active;
    EValue proActive;
    EValue noHint;
    EValue inventory;
    EValue index;
    EValue noSerialize;
    // The item this element's loads hold (its `inventory` when loaded) and
    // how many of them: unloading gives back that item, whatever `inventory`
    // says by then.
    HoKept<HoInventoryItem> heldItem;
    int32_t heldItemLoads = 0;
    // The item's uses at the last load, and the holds taken since it.
    unsigned heldItemUses = 0;
    int32_t heldItemHolds = 0;

    // --- Other ---
    void (*drawCallback)(ESceneElement* element, HoScene* scene) = nullptr;
    HoEffect* currentEffect = nullptr;
    // A group may give a member of another scene its crop or mask.
    HoKept<ESceneElement> cropElement;
    HoKept<ESceneElement> maskElement;
    bool isMaskElement = false;
    HoKept<ESceneElement> spineMaskElement;
    HoSceneElementHoInfo* hoInfo = nullptr;
    SpineAnimation* spine = nullptr;  // held with its copies (SpineAnimation::hold)
    bool spineLoaded = false;
    int32_t spinePageHolds = 0;  // this element's acquirePages on `spine` not yet given back
    HoShader* shader = nullptr;       // owned by the element that made it
    ENamedValue* animateFramesValue = nullptr;  // cached `animate_frames`
    bool animateFramesLooked = false;

    // What this element points to but does not own (set on copies).
    uint8_t borrowedParts = 0;
};

class ESceneElement : public ERenderable, public ESceneElementFields {
public:
    // Parts a copy refers to without owning them.
    enum BorrowedPart : uint8_t {
        kBorrowedShader = 1,
        kBorrowedSpine = 2,
        kBorrowedTextInput = 4,
        kBorrowedAnimationEndClosure = 8,
        kBorrowedFadeEndClosure = 16,
        kBorrowedAfterAnimateClosure = 32,
        kBorrowedAll = 63,
    };

    // The longest name kept for the "$name" script variable.
    static constexpr int kMaxVariableNameLength = 63;
    // Per tick: the hover highlight fades in and out over 20 ticks; a hover
    // sound rises over 100 ticks and dies away over 200.
    static constexpr float kHoverStep = 0.05f;
    static constexpr float kHoverSoundRise = 0.01f;
    static constexpr float kHoverSoundFall = 0.005f;

    // A pool element: empty until initFromSceneName.
    ESceneElement();
    ESceneElement(const ESceneElement&) = delete;
    ESceneElement& operator=(const ESceneElement&) = delete;

    // --- Virtual operations, in slot order ---
    void tick() override;
    void render(float alpha) override;
    // The world depth.
    float getDepth() override { return worldDepth; }
    // Frees what the element owns (see the header comment on copies).
    ~ESceneElement() override;
    // Initialises the element from the text of an "O" record,
    // "name:resource" (for example "door_01.png:door.png").
    virtual void initFromSceneName(HoScene* owner, const char* sceneText);
    // The value slot of a script-visible property (interned name), or null.
    // Every look-up marks the element and its ancestors changed.
    virtual EValue* getProperty(const char* propertyName);
    // True for every name of the property table, also for those that have
    // no slot now (ho_text_x without hidden-object info): such a name never
    // becomes a named value.
    static bool isBuiltinProperty(const char* propertyName);
    // Shows every value slot scripts may write (getProperty's slots, the
    // element's own value, its named values) to visitor
    // (HoReferenceHolders.h): any of them may hold an object of another
    // scene, which becomes none when it goes.
    virtual void visitScriptValues(HoReferenceVisitor& visitor);
    virtual void loadResources();
    virtual void unloadResources();
    // Stops showing the picture: the holds this element's loads took on it
    // go back now, since no later unload can find it.
    void dropRenderable();
    // Shows the picture of image (null: its own again) as set_image does:
    // its own picture is kept aside once, and at run-time loading the
    // borrowed picture shown is held, one it replaces given back.
    void showImageOf(ESceneElement* image);
    void showOwnImage();
    // The element's saved state (ESceneElementSaving.cpp); both first mark
    // the element referenced, so it is saved again at every later save.
    // Binary: false when a stream operation fails.
    virtual bool serializeBinary(HoSaveStream& stream);
    virtual bool serializeXml(HoXmlArchive& archive);
    virtual void drawImage(HoRenderable* image, float drawAlpha, const float corners[8], const float frame[4]);
    virtual void draw(float drawAlpha, bool loadIfNeeded, bool noOverlay);
    // Sets the hover sound's target level to 0.
    virtual void preTick();
    // The per-tick update after the tracks were applied: the hover
    // highlight, typing, the world transform, pointer parallax and the
    // effective alpha.
    virtual void update();
    // Moves the hover sound's level toward its target; the element the
    // pointer last claimed the sound for sets its volume (and starts it
    // looping on its first hover).
    virtual void updateSoundVolume();
    // Computes the world transform from the local values and the parent's
    // world values (parents are updated first: the draw list holds parents
    // before their children).
    virtual void updateTransform();
    virtual void updateSpine();
    virtual bool falseHook() { return false; }
    virtual void collectPreloadResources(EArray<const char*>& names);

    // --- Steps of the per-tick update (ESceneElementTransform.cpp) ---
    // An element with a picture or a text field lights up while it is the
    // content's hovered element and fades otherwise; a hovered text field
    // that is also pressed takes the focus. Nothing changes while the
    // content is busy.
    void updateHoverLevel();
    // Shifts a root element with a parallax record against the pointer's
    // offset from the screen centre, smoothed over ticks, while its scene
    // allows pointer parallax.
    void applyPointerParallax();

    // --- Copies ---
    // Takes every field of source except the pick mask and the idle motion
    // (none), the named values, frame events and effects (empty). Shares the
    // renderable, hot spots, crop pairs, links, shader, skeleton, text input,
    // hidden-object info, hover sound and pending closures without owning
    // them. Loads and acquires nothing, and holds nothing until it loads.
    void copyFrom(const ESceneElement& source);
    // A heap element made as a copy of source.
    static ESceneElement* constructCopy(const ESceneElement& source);
    // For a copy made into home, another scene than its source's (which
    // still exists): the hot spots and crop values become copies in home's
    // pools, the shader and text input copies of its own; the
    // hidden-object info and the pending callbacks, which only the source's
    // scene can keep, are not shared.
    void copyPartsInto(HoScene* home, const ESceneElement& source);
    // Makes the element a root of its own where it is drawn now: its local
    // values become its world values and its depth among the other elements
    // is kept (unlink_element, and a parent that goes).
    void detachFromParent();

    // --- Loading ---
    // After the scene file: orders and closes the hot-spot polygons and
    // computes their centre, sets the HUD and journal roles, makes the text
    // field of a "KUIEdit_" element.
    void finishLoading();
    // Orders the points of every polygon of more than three points by their
    // angle around the polygon's centroid (counter-clockwise on screen from
    // the right), unless the text style keeps them in file order.
    void orderHotspotPoints();
    // The tasks and links the element's name and resource give it (portals,
    // inventory items, zoom zones, hidden-object scenes ...), parsed in
    // front of its scene's script; at every setup of the scene, once the
    // elements are placed (ESceneElementTasks.cpp).
    void generateTasks();

    // --- Particle emitters (ESceneElementParticles.cpp) ---
    // For a resource named "<something>.particles": takes the definition from
    // the particle folder and an emitter from the content's pools, not yet
    // started (the tick starts it). Kept when it already has one.
    void loadParticleDefinition();
    // The tick's particle step: starts (and pre-emits) the primary emitter,
    // advances it by the speed value while active, fades the secondary one,
    // and hands finished emitters back to the pools. An invisible element,
    // or one of a scene in its setup, drops its primary emitter's particles.
    void tickParticles();
    // Hands both emitters back to the pools they came from.
    void recycleParticleEmitters();
    // Lets go of both emitters, adding them to into, for a batch given back
    // together (HoParticlePools::recycleInstances).
    void takeParticleEmitters(std::vector<HoParticleSystemInstance*>& into);
    // The pools this element's emitters come from: its content's, else the
    // shared ones.
    HoParticlePools& particlePools() const;
    // The definition and its pictures, held between loadResources and
    // unloadResources (once, however often those are called).
    void acquireParticleDefinition();
    void releaseParticleDefinition();

    // --- Names ---
    // The element's named value (name interned first); created when missing
    // and create is set.
    ENamedValue* getNamedValue(const char* valueName, bool create);
    ElementNamePrefix namePrefix() const { return prefixOf(name); }
    static ElementNamePrefix prefixOf(const char* elementName);
    // The two-digit number at the end of a name of at least four characters
    // ending in "_" and two digits, else 0.
    static int indexFromName(const char* elementName);
    // True when the part of the name from its last "_" is "_picked".
    static bool startsHidden(const char* elementName);

    // --- Switches ---
    // `active` (or `pro_active`) rounded half away from zero is not 0.
    static bool isActive(const ESceneElement* element);
    static bool isProActive(const ESceneElement* element);
    // `no_hint` rounded half away from zero is not 0: the hints pass it by.
    static bool isNoHint(const ESceneElement* element);

    // --- Pending closures ---
    // Removes the three pending closures from the scene and frees those this
    // element owns; borrowed ones are only forgotten.
    void dropPendingClosures();
    bool hasPendingCallbacks() const
    {
        return animationEndClosure != nullptr || fadeEndClosure != nullptr || afterAnimateClosure != nullptr;
    }

    // --- Animation (EElementAnimation.cpp) ---
    // Starts a bounded animation: the time jumps to from and moves toward to
    // by speed ticks per tick (at least 0.01). The closure (null for none)
    // replaces a pending one and runs when the animation ends; an effect
    // animation (isEffect) does not hold back the content's blocking wait.
    // Frees a position pinned by a move effect, so the tracks drive it again.
    void startAnimation(int32_t from, int32_t to, float speed, bool isEffect, HoScriptClosure* closure);
    // Runs the closure (null for none) at the end of the running animation,
    // or at the next loop boundary of the tracks; an earlier request's
    // closure is replaced without running.
    void requestAfterAnimate(bool isEffect, HoScriptClosure* closure);
    // Selects an animation of an HoAnimatedImage by index (a number's integer
    // part, file order) or name (a text); the time and current_frame restart
    // at 0. Elements showing another kind of picture ignore it.
    void setSpriteAnimation(const EValue& value);
    // One tick of the animation time (while the element is active), the
    // frame events it meets, and the animation-end and after-animate
    // callbacks that fall due.
    void advanceAnimation();

    // --- Skeletons (ESceneElementSpine.cpp) ---
    // Hands the skeleton the element's placement (position, scale, angle,
    // flips, colour) for the tick's advance of 0.01 s.
    void advanceSpine();
    // Loads the skeleton on the element's first resource load (forgetting one
    // that cannot load) and holds its pages; releases them on unloading.
    void loadSpineResources();
    void unloadSpineResources();
    // Gives back every page hold this element took on its skeleton.
    void releaseSpinePages();
    // Gives back the target `render` made for this element, if it holds one.
    void releaseRenderTarget();
    // Whether this element's loads take and give back the pictures of
    // shown: all but a render target `render` made for another element.
    bool holdsPicturesOf(const HoRenderable* shown) const;
    // Gives back the font this element holds (by loading or set_font), once.
    void releaseFont();
    // The inventory item's share of loading and unloading.
    void loadInventoryItem();
    void unloadInventoryItem();
    // Draws a loaded skeleton through the element's mask.
    void drawSpine(float drawAlpha);
    // Copies the element's world placement into the skeleton.
    void placeSpine();

    // --- Fades (ESceneElementFade.cpp) ---
    // Fades the element in or out over ticks; a fade-in shows it at once, a
    // fade-out hides it at the end. A running fade keeps its progress,
    // rescaled to the new length. The closure (null for none) runs when the
    // fade ends; a blocking fade holds back the content's blocking wait.
    void startFade(bool fadeIn, int32_t ticks, bool nonBlocking, HoScriptClosure* closure);
    // Ends the fade now: a fade-out hides the element; its closure is queued.
    void finishFade();
    bool isFading() const { return fadeElapsed < fadeDuration; }

    // --- Picking (HoScenePicking.cpp) ---
    // Whether the screen point (x, y) hits the element: through the scene
    // camera into the scene, turned back into the element's frame, then its
    // hot-spot polygons, or its rectangle refined by its pick mask. localOut
    // (two floats, may be null) receives the point in the unturned rectangle
    // from its top-left corner, hit or not, unless a panning zoom zone
    // refuses the element first.
    bool hitTest(float x, float y, float* localOut = nullptr);
    // Reads the ".hit" mask beside the element's image (plain and sprite-sheet
    // images only). A missing file leaves no mask; a damaged one is reported
    // and leaves no mask.
    void loadHitMask();
    void freeHitMask();
    // The hidden-object operations of a click: picking a clickable piece,
    // taking an element into the pointer's hand and giving it back, and
    // collecting (or placing) a found object.
    void clickPickable();
    void takeInHand();
    void releaseFromHand();
    void pick();
    // Runs the `on_end_move` handlers of the tasks of this element (task or
    // subtask) in its scene's script, as if its drag had just ended; for a
    // drag that the game ends itself (an overlay opens, the game saves).
    void runEndMoveHooks();
    // A list entry revealed by a wipe shows its whole image again.
    void resetHoValues();

    // --- Drawing (ESceneElementDraw.cpp) ---
    // The parts of draw, each at the alpha of the scene (the element's own
    // alpha is folded in by each). drawFrame draws the renderable's current
    // frame (crops, culling, masks); drawImage draws a frame rectangle into
    // a quad (corners top-left, top-right, bottom-right, bottom-left),
    // through the wave grid when the element has one.
    void drawFrame(float drawAlpha);
    void drawVideo(float drawAlpha);
    // The video step of the tick (ESceneElementVideo.cpp): a start frame
    // asked for, play while active and visible, the end of a play window,
    // looping by the named value "loop", and "video_finished" at the end.
    void tickVideo();
    void acquireVideo();
    void releaseVideo();
    void drawParticles(float drawAlpha);
    void drawText(float drawAlpha);
    // Writes this element's crop element into the stencil, or switches the
    // stencil off when it has none.
    void applyMask();
    void drawUntangleStrings();
    void drawItemTargetGlow();
    // Everything draw does between the camera exception and its undoing:
    // the current effect, the element's own parts and its glow.
    void drawOwnParts(float drawAlpha, bool loadIfNeeded, bool noOverlay);
    // A revealing hidden-object list entry (wipe kind 1) sets its x1/x2 crop
    // from the wipe's progress; true while it reveals.
    bool updateRevealCrop();
    void drawWaveGrid(const float corners[8], float drawAlpha, const float frame[4]);
    // The camera culling of the element's pictures: whether a quad (four x, y
    // pairs) can be seen; always true when the element ignores the camera.
    // Figures drawn from this element use it too.
    bool isQuadVisible(const float quad[8]) const;
    // The frame drawn at this moment: animate_frames or the animation time.
    int32_t frameTime();

    // --- Effects (ESceneElementEffects.cpp) ---
    // The effect pass: ticks every running effect in list order (effects
    // added meanwhile included) and finishes and disposes of those that are
    // done.
    void tickEffects();
    // Appends an effect the element then owns.
    void addEffect(HoEffect* effect);
    // The effect of this element with the id, not removed; null when none.
    HoEffect* findEffect(uint32_t effectId);
    // Retires the effect without finishing it and takes it out of the list;
    // during the element's own pass the pass takes it out (see HoEffect.h).
    void removeEffect(HoEffect* effect);
    // Removes every effect so.
    void deleteEffects();
    // An effect out of the list: retired, then handed to the content's
    // limbo (deleted at once where there is none).
    void disposeEffect(HoEffect* effect);

    // --- Owned parts ---
    // Replace the shader, skeleton or text input; the old one is deleted
    // when this element owns it (a skeleton: when no copy still shows it).
    void setShader(HoShader* newShader);
    void setSpine(SpineAnimation* newSpine);
    void setTextInput(HoTextInput* newTextInput);
    void setSwing(ESceneElementSwing* newSwing);
    bool borrows(BorrowedPart part) const { return (borrowedParts & part) != 0; }

    // --- Saving (ESceneElementSaving.cpp) ---
    // The named values as an ELEMENT_PROPERTIES node of the XML form (the
    // binary form writes them from the scene's section).
    void serializeNamedValuesXml(HoXmlArchive& archive);
    // Load-side effects of a saved emitter source and shown image element
    // (null: nothing changes).
    void restoreParticleOwner(ESceneElement* source);
    void restoreImageElement(ESceneElement* image);

    EPropertiesArray namedValues;
    EArray<EScriptEvent*> scriptEvents;  // owned
    EArray<HoEffect*> effects;           // owned
    int effectPassDepth = 0;             // above 0 while tickEffects runs
    // Figures (HoFigure) sharing the resource load that the first of them
    // made; the last one to go unloads. Not part of a copy.
    int32_t figureLoads = 0;

private:
    // What happens when a kept link's target goes (set in the constructor).
    void parentWent() { detachFromParent(); }
    void shownPictureWent();
    void ownPictureWent();
    void imageLenderWent();
    void heldItemWent();
    // Gives back the hold run-time loading took on a borrowed picture shown.
    void releaseBorrowedPicture();

    void dropClosure(HoScriptClosure*& closure, BorrowedPart part);
    // Takes the closure out of its slot and queues it on the scene's script
    // context to run in the next timed-closure step; a blocking closure
    // counts as a blocking wait until then. A borrowed one is only forgotten
    // (its owner queues it).
    void queueClosure(HoScriptClosure*& closure, BorrowedPart part);
    // Calls the scene's hidden-object script function (ho_take, ho_found,
    // ...) with "#ho_found_object" set to this element (made when missing
    // only with createFoundObject); false when the scene is no hidden-object
    // scene or the function is not defined.
    bool callHiddenObjectFunction(const char* functionName, bool createFoundObject);
    EValue* cropPair(EValue*& pair);
    void markChanged();
};
