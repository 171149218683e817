// Renderables drawn alone into the drawing tests' window: a scratch data
// folder for their picture files, a name table in use, an engine without a
// game for its resources, a batch of the test's own and the element they
// are drawn for.
#pragma once

#include "Core/HoNameTable.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Kit/KBatch.h"
#include "Kit/KDrawingFixture.h"
#include "SceneObjects/ESceneElement.h"
#include "Support/PictureFiles.h"

class RenderableDrawingTest : public KDrawingTest {
protected:
    pictures::ScratchDataFolder folder;
    HoNameTable names;
    HoNameTableScope nameScope{&names};
    Strova engine{nullptr};
    KBatch batch;
    HoTextureBatchScope batchScope{&batch};
    ESceneElement element;
};
