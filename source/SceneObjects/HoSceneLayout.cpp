// The layout of a scene: reading its scene file (with a zoom zone's
// companion file), ordering the draw list, and the depth and area orders of
// the element array.
#include "SceneObjects/HoScene.h"

#include "Core/HoBuiltinNames.h"
#include "Core/HoMath.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneElementProperty.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

#include <cstdio>
#include <string>

namespace {

// Stable insertion sort of the element array by key, smallest first.
template <typename Key>
void insertionSort(ENamedArray<ESceneElement*>& array, Key key)
{
    for (int i = 1; i < array.count; ++i) {
        ESceneElement* element = array.items[i];
        float value = key(element);
        int j = i - 1;
        while (j >= 0 && key(array.items[j]) > value) {
            array.items[j + 1] = array.items[j];
            --j;
        }
        array.items[j + 1] = element;
    }
}

} // namespace

void HoScene::loadLayout()
{
    loadSceneFile(folder, localName);
    int elementsOfOwnFile = elements().count;
    int tracksOfOwnFile = tracks.count;

    // A zoom zone without its own backdrop takes the companion scene made
    // for its background's size ("zz_<width>_<height>"): its file and script.
    bool companionRead = false;
    ESceneElement* background = elements().find(name_BACKGROUND);
    if (isZoomZone && elements().find(name_BACKDROP) == nullptr && background != nullptr) {
        char companionName[64];
        std::snprintf(companionName, sizeof companionName, "zz_%d_%d", roundToInt(background->width),
                      roundToInt(background->height));
        HoScene* companion = HoScriptContextSeam::current().findScene(content, companionName);
        if (companion != nullptr && companion != this) {
            loadSceneFile(companion->folder, companion->localName);
            companionRead = true;
            // The companion's script joins the zone's own, parsed into the
            // block the zone's scripts were read into.
            if (script != nullptr && script->topBlock != nullptr) {
                std::string scriptPath = std::string(companion->folder ? companion->folder : "") + "/" +
                                         companionName + ".script";
                script->loadScriptFile(scriptPath.c_str(), script->topBlock, companionName);
            }
        }
    }

    buildDrawList();

    // The companion's BACKGROUND_ROOT places the zone's own elements and
    // their tracks within the companion's artwork.
    ESceneElement* root = elements().find(name_BACKGROUND_ROOT);
    if (companionRead && root != nullptr) {
        float rootX = root->x.numberOr(0.0f);
        float rootY = root->y.numberOr(0.0f);
        float rootZ = root->z.numberOr(0.0f);
        for (int i = 0; i < elementsOfOwnFile; ++i) {
            ESceneElement* element = elements().items[i];
            if (element->parent == nullptr) {
                element->x.setNumber(element->x.numberOr(0.0f) + rootX);
                element->y.setNumber(element->y.numberOr(0.0f) + rootY);
            }
            element->z.setNumber(element->z.numberOr(0.0f) + rootZ);
        }
        for (int i = 0; i < tracksOfOwnFile; ++i) {
            ESceneElementProperty* track = tracks.items[i];
            ESceneElement* element = track->element;
            float shift = 0.0f;
            if (track->target == &element->x && element->parent == nullptr)
                shift = rootX;
            else if (track->target == &element->y && element->parent == nullptr)
                shift = rootY;
            else if (track->target == &element->z)
                shift = rootZ;
            for (int k = 0; k < track->keyCount; ++k)
                track->keyValues[k] += shift;
        }
    }
    layoutLoaded = true;
}

void HoScene::buildDrawList()
{
    ENamedArray<ESceneElement*>& array = elements();
    drawList.clear();
    for (ESceneElement* element : array) {
        element->placedInDrawList = false;
        element->parent = element->parentName != nullptr ? array.find(element->parentName) : nullptr;
        if (element->parent == element)
            element->parent = nullptr;
    }
    for (ESceneElement* element : array) {
        if (element->parent == nullptr) {
            drawList.add(element);
            element->placedInDrawList = true;
        }
    }
    for (bool placedSome = true; placedSome;) {
        placedSome = false;
        for (ESceneElement* element : array) {
            if (!element->placedInDrawList && element->parent->placedInDrawList) {
                drawList.add(element);
                element->placedInDrawList = true;
                placedSome = true;
            }
        }
    }
    // Elements whose parents form a loop come last, in file order.
    for (ESceneElement* element : array) {
        if (!element->placedInDrawList) {
            drawList.add(element);
            element->placedInDrawList = true;
        }
    }
    // Running effects' copies, after every parent they may have.
    for (ESceneElement* copy : effectCopies)
        drawList.add(copy);
}

void HoScene::sortByDepth()
{
    insertionSort(elements(), [](ESceneElement* element) { return element->getDepth(); });
}

void HoScene::sortByArea()
{
    insertionSort(elements(), [](ESceneElement* element) { return element->width * element->height; });
}
