/*
 * Walks the elements and clones of each scene and clears the renderable pointers that equal the
 * given picture; it compares addresses alone, so the picture itself is neither read nor freed
 * here.
 */
#include "MiniGames/HoShownPicture.h"

#include "Gameplay/HoContent.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"

void stopShowingPicture(HoContent& content, const HoRenderable* picture)
{
    if (picture == nullptr)
        return;
    for (HoScene* scene : content.scenes()) {
        if (scene == nullptr)
            continue;
        EArray<ESceneElement*>* lists[] = {&scene->elements(), &scene->clones};
        for (EArray<ESceneElement*>* list : lists) {
            for (ESceneElement* element : *list) {
                if (element != nullptr && element->renderable == picture)
                    element->renderable = nullptr;
            }
        }
    }
}
