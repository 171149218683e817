/*
 * Carries one bar item from the registration of its pieces, through hovering and taking, to the
 * shrink that marks it used. resolveImages fits the silhouette into a slot, addPiece registers the
 * pieces, and landPiece counts those that arrived until the item as a whole is picked. From then
 * on layoutInBar lets the pointer hover over and take it, and render draws with the transform
 * layoutInBar left behind. Two timers, negative while idle, take over layoutInBar when they run,
 * the shrink ahead of the spread. Pieces must be registered before a save is read, since loading
 * compares their number and finds them by name.
 */
#include "Gameplay/HoInventoryIhoItem.h"

#include "Core/HoConfiguration.h"
#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoNameTable.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoContentGlobals.h"
#include "Gameplay/HoContentSettings.h"
#include "Gameplay/HoSceneIho.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "Kit/KTrueText.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "Script/HoScriptFunction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// "sil_oil_lamp" gives "oil_lamp": only the first underscore splits. A name without one is used
// whole and null gives an empty string, so the result is never null. The pointer leads into the
// given string and is valid only as long as that is.
const char* nameAfterFirstUnderscore(const char* name)
{
    const char* underscore = name != nullptr ? std::strchr(name, '_') : nullptr;
    return underscore != nullptr ? underscore + 1 : (name != nullptr ? name : "");
}

int rounded(float x) { return static_cast<int>(std::lround(x)); }

} // namespace

// Scene and silhouette may both be null. The base constructor has already filled kind, index,
// counts and hover pointer, so the body puts this kind's values over them.
HoInventoryIhoItem::HoInventoryIhoItem(HoSceneIho* scene, ESceneElement* silhouetteElement)
    : HoInventoryItem(nameAfterFirstUnderscore(silhouetteElement != nullptr ? silhouetteElement->name : nullptr),
                      scene != nullptr ? scene->content : nullptr),
      iho(scene), silhouette(silhouetteElement)
{
    liveobjects::madeWhole(this);
    kind = kKind;
    // The setting is looked up as text first, so that an absent one leaves the hover pointer
    // chosen by the base constructor.
    if (iho != nullptr && iho->configText("hud.inventory.item_aparatus.hover_pointer") != nullptr)
        hoverPointer.setNumber(iho->configFloat("hud.inventory.item_aparatus.hover_pointer", 0.0f));
    indexValue.setNumber(1000.0f);
    maxCountValue.setNumber(1.0f);
    for (EValue* value : {&pickedValue, &usedValue, &countValue, &totalCountValue})
        value->setNumber(0.0f);
    transform.reset();
    // Here upscale multiplies the box size, so rest is 1. The base item adds its upscale to 1 and
    // rests at 0.
    upscale = 1.0f;
}

// Only the pieces are deleted here. The base destructor runs next and gives back the pictures, the
// frame copies and the hover particle.
HoInventoryIhoItem::~HoInventoryIhoItem()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
    pieces.deleteAll();
}

// Compares the text and not the pointer, so a name read from a save finds its piece too. Null
// finds nothing.
HoInventoryIhoItem::Piece* HoInventoryIhoItem::findPiece(const char* elementName) const
{
    for (Piece* piece : pieces) {
        if (elementName != nullptr && std::strcmp(piece->name, elementName) == 0)
            return piece;
    }
    return nullptr;
}

void HoInventoryIhoItem::addPiece(ESceneElement* element)
{
    // A piece bound again (its scene rebuilt or loaded again) takes its new
    // element and keeps its place and state.
    Piece* known = element != nullptr ? findPiece(element->name) : nullptr;
    // Counted before the checks below: a null element, or one with nothing to show, raises
    // total_count without becoming a piece. That is why landPiece and the drawn counter go by
    // pieces.count. A piece bound again is not counted twice.
    if (known == nullptr)
        totalCountValue.setNumber(totalCountValue.numberOr(0.0f) + 1.0f);
    if (element == nullptr || element->name == nullptr)
        return;
    ESceneElement* picked = element;
    // The search text keeps the underscore, so "iho_lamp" looks for "picked_lamp" in the same
    // scene. Without such an element, or when it has no renderable, the piece is shown by its own
    // element.
    if (const char* underscore = std::strchr(element->name, '_')) {
        ESceneElement* companion =
            element->scene != nullptr
                ? element->scene->findElement(lookupName(("picked" + std::string(underscore)).c_str()))
                : nullptr;
        if (companion != nullptr && companion->renderable != nullptr)
            picked = companion;
    }
    if (known != nullptr) {
        known->element = element;
        known->picked = picked;
        // A piece that landed rests in the bar, as on landing: its new
        // element leaves the scene (the bar draws the picked element).
        if (known->isPicked)
            applyTransform(element);
        return;
    }
    if (picked->renderable == nullptr)
        return;  // nothing to show for it
    pieces.add(new Piece{picked, element, element->name, false});
}

void HoInventoryIhoItem::landPiece(ESceneElement* element)
{
    // An item already complete ignores further landings, as does a piece that landed before, so
    // the count rises once per piece.
    if (isPicked() || element == nullptr)
        return;
    Piece* piece = findPiece(element->name);
    if (piece == nullptr || piece->isPicked)
        return;
    piece->isPicked = true;
    countValue.setNumber(countValue.numberOr(0.0f) + 1.0f);
    // The piece that flew rests in the bar: it takes the item's place there
    // and leaves the scene.
    applyTransform(element);
    // With three pieces the count goes 1, 2, 3 and the third landing makes the item picked, which
    // is what layoutInBar requires before it can be hovered or taken.
    if (rounded(countValue.numberOr(0.0f)) >= pieces.count)
        pickedValue.setNumber(1.0f);
}

ESceneElement* HoInventoryIhoItem::applyTransform(ESceneElement* element)
{
    if (element == nullptr)
        return nullptr;
    // Values that hold no number are copied as 0. Anyone who needs the element's own placement
    // afterwards must save it first, as drawInTransform does.
    for (auto [to, from] : {std::pair{&element->transform.absX, &transform.absX}, {&element->transform.absY, &transform.absY},
                            {&element->transform.w, &transform.w}, {&element->transform.h, &transform.h},
                            {&element->transform.scaleX, &transform.scaleX}, {&element->transform.scaleY, &transform.scaleY},
                            {&element->transform.pivotX, &transform.pivotX}, {&element->transform.pivotY, &transform.pivotY},
                            {&element->transform.absAngle, &transform.absAngle}})
        to->setNumber(from->numberOr(0.0f));
    element->visible = false;
    element->changed = true;
    return element;
}

// Scale is the silhouette's size over the wanted size, so it falls as the item grows: a silhouette
// 200 wide in a box of 50 gives width 50 and scale 4 for f = 1, width 100 and scale 2 for f = 2. A
// width or height of 0, as at the start of a spread, gets scale 0 instead of a division by zero.
void HoInventoryIhoItem::sizeTransform(float f)
{
    const float width = boxWidth * f;
    const float height = boxHeight * f;
    transform.w.setNumber(width);
    transform.h.setNumber(height);
    const float silhouetteWidth = silhouette != nullptr ? silhouette->width : 0.0f;
    const float silhouetteHeight = silhouette != nullptr ? silhouette->height : 0.0f;
    transform.scaleX.setNumber(width > 0.0f ? silhouetteWidth / width : 0.0f);
    transform.scaleY.setNumber(height > 0.0f ? silhouetteHeight / height : 0.0f);
}

// Needs the scene's slot size, margin and bar position to be set already. Sets the box at rest
// size, which sizeTransform multiplies from then on.
void HoInventoryIhoItem::resolveImages()
{
    if (silhouette == nullptr || iho == nullptr)
        return;
    image = silhouette->renderable != nullptr ? silhouette->renderable->getTexture() : nullptr;
    const float w = silhouette->width;
    const float h = silhouette->height;
    const float margin = iho->slotMargin;
    const float innerWidth = iho->slotWidth - 2 * margin;
    const float innerHeight = iho->slotHeight - 2 * margin;
    if (w > 0.0f && h > 0.0f) {
        // The tighter direction decides, so the picture keeps its proportions. Slot 100 x 80 with
        // margin 10 leaves 80 x 60; a silhouette of 200 x 100 has ratios 0.4 and 0.6, so the width
        // is filled and the box is 80 x 40.
        if (innerWidth / w > innerHeight / h) {
            boxHeight = innerHeight;
            boxWidth = boxHeight * w / h;
        } else {
            boxWidth = innerWidth;
            boxHeight = boxWidth * h / w;
        }
    } else {
        boxWidth = boxHeight = 0.0f;  // a silhouette of no size fills nothing
    }
    // Hover growth may use up the margin but not leave the slot: for that box of 80 x 40 in a slot
    // of 100 x 80 the smaller of 1.25 and 2 counts. A box of no size stays at 1.
    maxUpscale = boxWidth > 0.0f && boxHeight > 0.0f
                     ? std::min(iho->slotWidth / boxWidth, iho->slotHeight / boxHeight)
                     : 1.0f;
    transform.absAngle.setNumber(silhouette->transform.absAngle.numberOr(0.0f));
    transform.w.setNumber(boxWidth);
    transform.h.setNumber(boxHeight);
    // A starting place only: layoutInBar later centres the item on the slot position handed to it.
    transform.absX.setNumber((indexValue.numberOr(0.0f) - iho->scrollValue.numberOr(0.0f)) * iho->slotWidth / 2 +
                             iho->barX);
    transform.absY.setNumber(iho->slotHeight / 2 + iho->barY);
    transform.scaleX.setNumber(boxWidth > 0.0f ? w / boxWidth : 0.0f);
    transform.scaleY.setNumber(boxHeight > 0.0f ? h / boxHeight : 0.0f);
    transform.pivotX.setNumber(0.5f);
    transform.pivotY.setNumber(0.5f);
    placeBox();
}

// The box in the bar, centred on the transform; picking flights land on it.
void HoInventoryIhoItem::placeBox()
{
    boxLeft = homeX = transform.absX.numberOr(0.0f) - boxWidth / 2;
    boxTop = homeY = transform.absY.numberOr(0.0f) - boxHeight / 2;
}

// Starting at 0 makes the timer active. render draws nothing while it still stands at 0, because
// layoutInBar has not yet given the item its small first size.
void HoInventoryIhoItem::startSpread(float duration)
{
    spreadDuration = duration;
    spreadTimer = 0.0f;
}

// A running shrink or spread returns early, so the item can be neither hovered nor clicked during
// either, and its place and box stay as they were.
void HoInventoryIhoItem::layoutInBar(float left, float top, bool inputAllowed)
{
    if (isUsed() || iho == nullptr)
        return;
    if (hoverParticle == nullptr && content != nullptr) {
        HoScene* particles = content->particlesScene();
        ESceneElement* emitter = particles != nullptr ? particles->findElement(lookupName("iho_hover")) : nullptr;
        if (emitter != nullptr)
            hoverParticle = content->spawnParticle(emitter, nullptr, 1, content->hudScene(), boxCentreX(),
                                                   boxCentreY(), false, -1.0f);
    }
    if (shrinkTimer >= 0.0f) {
        // With a duration of 20 the factors run 1, 0.95 and so on down to 0.05, and the tick that
        // draws 0.05 also marks the item used. A duration of 0 skips the division and marks it
        // used at once.
        if (shrinkTimer < shrinkDuration) {
            sizeTransform(1.0f - shrinkTimer / shrinkDuration);
            shrinkTimer += 1.0f;
        }
        if (shrinkTimer >= shrinkDuration) {
            usedTick = iho->tickCounter - 1;
            usedValue.setNumber(1.0f);
        }
        return;
    }
    if (spreadTimer >= 0.0f) {
        // A duration of 4 gives the factors 0, 0.25, 0.5 and 0.75; the next tick goes through the
        // normal path at full size. A duration of 0 shows full size and ends in the same tick.
        sizeTransform(spreadDuration > 0.0f ? spreadTimer / spreadDuration : 1.0f);
        spreadTimer += 1.0f;
        if (spreadTimer >= spreadDuration)
            spreadTimer = -1.0f;
        return;
    }

    // The default of 3 makes 0.03 per tick, so growing from 1 to a maxUpscale of 1.25 takes nine
    // ticks.
    const float step = iho->configFloat("hud.inventory_iho.upscale_speed", 3.0f) * 0.01f;
    const int index = rounded(indexValue.numberOr(0.0f));
    bool hit = false;
    // The pointer is tested where the item is drawn this tick: its slot,
    // at its current size.
    sizeTransform(upscale);
    transform.absX.setNumber(left + iho->slotWidth / 2);
    transform.absY.setNumber(top + iho->slotHeight / 2);
    ESceneElement* shown = silhouette;
    if (isPicked() && index >= 0 && index < iho->visibleItems && shown != nullptr && content != nullptr) {
        // The hit test reads the element's own transform, so the item's placement has to be copied
        // into it first.
        applyTransform(shown);
        HoScene* active = content->activeScene();
        if (inputAllowed && !iho->spreadPending && active != nullptr &&
            (active == iho || active->parentScene != nullptr) && !inHand) {
            const HoPointerSlots& pointer = content->pointer();
            // The silhouette is drawn in the HUD: it is hit-tested through
            // the HUD's camera, and is its own scene's again before the take
            // hook below sees it.
            HoScene* own = shown->scene;
            if (content->hudScene() != nullptr)
                shown->scene = content->hudScene();
            const bool over = shown->hitTest(pointer.x, pointer.y);
            shown->scene = own;
            if (over) {
                hit = true;
                hovered = true;
                content->setBarPointerItem(this, this);
                // The inner maximum keeps the limit at 1 or above, so hovering cannot make the
                // item smaller than at rest.
                upscale = std::min(upscale + step, std::max(maxUpscale, 1.0f));
                if (pointer.clickThisTick && content->handItem() == nullptr) {
                    content->setHandItem(this);
                    HoScriptFunction* hook = content->globals().onTakeInventoryItem;
                    // The hook may be a script function or a native one; with neither present the
                    // item is still taken, just without a call.
                    if (hook != nullptr && (hook->isDeclared() || hook->native != nullptr)) {
                        EValue item;
                        item.setInventoryItem(this);
                        hook->callWithArgument(&item);
                    }
                    // Ends hover and click tests for this item until render finds the hand holding
                    // something else and no picking flight under way.
                    inHand = true;
                }
            }
        }
    }
    if (!hit) {
        upscale = std::max(1.0f, upscale - step);
        hovered = false;
    }
    // upscale has changed since the hit test, so the size is set again for drawing.
    sizeTransform(upscale);
    transform.absX.setNumber(left + iho->slotWidth / 2);
    transform.absY.setNumber(top + iho->slotHeight / 2);
    if (hoverParticle != nullptr) {
        hoverParticle->positionX = transform.absX.numberOr(0.0f);
        hoverParticle->positionY = transform.absY.numberOr(0.0f);
        // Sparks while hovered; otherwise it rests and the sparks out die away.
        hoverParticle->update(hovered ? HoParticleSystemInstance::kModeSpawn : HoParticleSystemInstance::kModeReset);
    }
    maxCountValue.setNumber(1.0f);
    placeBox();
    xValue.setNumber(transform.absX.numberOr(0.0f));
    yValue.setNumber(transform.absY.numberOr(0.0f));
}

// The item counts as used only when layoutInBar has run the timer out, but it leaves the hand at
// once. A second call starts the shrink from full size again.
void HoInventoryIhoItem::shrinkAway()
{
    shrinkDuration = iho != nullptr ? iho->configFloat("hud.inventory_iho.shrink_time", 20.0f) : 20.0f;
    shrinkTimer = 0.0f;
    if (content != nullptr && content->handItem() == this)
        content->setHandItem(nullptr);
}

void HoInventoryIhoItem::take(int, int) {}
// Unlike the base's untake, this does not clear picked: the item goes the same way as a used one.
void HoInventoryIhoItem::untake() { shrinkAway(); }
void HoInventoryIhoItem::use() { shrinkAway(); }

// Draws a scene element at the item's place by lending it the item's transform. Transform, alpha
// and camera setting are put back afterwards, but the element stays hidden in its scene, as
// applyTransform left it.
void HoInventoryIhoItem::drawInTransform(ESceneElement* element)
{
    if (element == nullptr || element->renderable == nullptr)
        return;
    ESceneElementTransform saved = element->transform;
    const float alpha = element->alpha.numberOr(0.0f);
    const EValue ignoreCamera = element->ignoreCamera;
    applyTransform(element);
    element->alpha.setNumber(1.0f);
    // The bar is drawn on the screen, not in the scene: a close-up that
    // zooms the scene's camera must not cull the items out of it while
    // their counters still show.
    element->ignoreCamera.setNumber(1.0f);
    element->drawFrame(1.0f);
    element->ignoreCamera = ignoreCamera;
    element->alpha.setNumber(alpha);
    element->transform = saved;
}

void HoInventoryIhoItem::render()
{
    if (isUsed() || !shownInBar || spreadTimer == 0.0f)
        return;
    Strova* engine = content != nullptr ? content->engine() : nullptr;
    if (hoverParticle != nullptr)
        hoverParticle->render(1.0f, false);
    drawInTransform(silhouette);
    // Sends out the silhouette before the pieces, which are to lie over it.
    if (engine != nullptr)
        engine->flushBatch();
    // Taken into the hand, the pieces go with it: while it is held, or flies
    // back to the bar, the pointer or the flight draws them.
    if (!inHand || (content != nullptr && content->pickingAnimations().empty() && content->handItem() != this)) {
        // The hand has let go and no flight is running, so the pieces belong to the bar again and
        // layoutInBar may test the pointer once more.
        inHand = false;
        for (Piece* piece : pieces) {
            if (piece->isPicked)
                drawInTransform(piece->picked);
        }
        if (engine != nullptr)
            engine->flushBatch();
    }
    // An item of a single piece needs no counter.
    if (pieces.count < 2 || engine == nullptr || iho == nullptr)
        return;
    KTrueText* font = content->inventoryCounterFont();
    if (font == nullptr)
        return;
    char counter[48];
    std::snprintf(counter, sizeof counter, "%1.0f/%d", static_cast<double>(countValue.numberOr(0.0f)), pieces.count);
    // Placed from the slot's right and bottom edges, 30 in and 23 up, then moved by the settings:
    // in a slot 100 wide the text starts 70 from its left edge.
    engine->drawTextOutlined(font, counter, 0, 0,
                             transform.absX.numberOr(0.0f) + iho->slotWidth / 2 - 30 +
                                 iho->configFloat("hud.inventory.iho.num.counter.x", 0.0f),
                             transform.absY.numberOr(0.0f) + iho->slotHeight / 2 - 23 +
                                 iho->configFloat("hud.inventory.iho.num.counter.y", 0.0f),
                             2, 2, 1, 1, 1, 1, 1, 1, 1, 1);
}

// The state every item saves (the base's), then the pieces.
bool HoInventoryIhoItem::serializeBinary(HoSaveStream& stream)
{
    // The shrink timer is not written here, so an item caught shrinking is saved as used, and this
    // must come before the base writes its values. It also ends the shrink in the running game,
    // since layoutInBar and render skip used items.
    if (shrinkTimer >= 0.0f && stream.writing)
        usedValue.setNumber(1.0f);
    if (!HoInventoryItem::serializeBinary(stream))
        return false;
    int32_t count = pieces.count;
    if (!stream.serializeInt(count))
        return false;
    // A save made with another number of pieces does not fit this scene and is refused before any
    // piece is touched.
    if (!stream.writing && count != pieces.count)
        return false;
    for (int i = 0; i < count; ++i) {
        const char* pieceName = stream.writing ? pieces[i]->name : nullptr;
        uint8_t picked = stream.writing && pieces[i]->isPicked ? 1 : 0;
        if (!stream.serializeText(pieceName) || !stream.serializeBytes(&picked, 1))
            return false;
        if (!stream.writing) {
            // Pieces are found by name, so their order may differ from that of the save. An
            // unknown name fails the load, and flags read before it stay set.
            Piece* piece = findPiece(pieceName);
            if (piece == nullptr)
                return false;
            piece->isPicked = picked != 0;
        }
    }
    return true;
}

bool HoInventoryIhoItem::serializeXml(HoXmlArchive& archive)
{
    // As in the binary form, a shrinking item is saved as used, ahead of the base's values.
    if (shrinkTimer >= 0.0f && archive.saving)
        usedValue.setNumber(1.0f);
    HoInventoryItem::serializeXml(archive);
    int32_t count = pieces.count;
    archive.serializeInt("Count", count);
    if (!archive.saving && count != pieces.count)
        return false;
    // The archive works at its cursor, which is moved to each piece node in turn, so the item's
    // own node is kept here and put back at the end.
    pugi::xml_node cursor = archive.cursor;
    if (archive.saving) {
        pugi::xml_node list = cursor.append_child("PIECES");
        for (Piece* piece : pieces) {
            archive.cursor = list.append_child("Piece");
            const char* pieceName = piece->name;
            archive.serializeString("PiecesName", pieceName);
            archive.serializeBool("PieceIsPicked", piece->isPicked);
        }
    } else {
        // Without a "PIECES" node the loop does not run and the pieces keep their state.
        for (pugi::xml_node node = cursor.child("PIECES").first_child(); node; node = node.next_sibling()) {
            archive.cursor = node;
            const char* pieceName = nullptr;
            bool picked = false;
            archive.serializeString("PiecesName", pieceName);
            archive.serializeBool("PieceIsPicked", picked);
            // A name that matches no piece is passed over here, whereas the binary form fails on
            // it.
            if (Piece* piece = findPiece(pieceName))
                piece->isPicked = picked;
        }
    }
    archive.cursor = cursor;
    return true;
}
