// A content drawn into the drawing tests' 128 x 128 window and read back:
// the logical screen is the window, the content holds its texture lists, and
// its pictures go through a batch of the test's own. Runs under Xvfb.
#pragma once

#include "TickWorld.h"

#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Kit/KBatch.h"
#include "Kit/KDrawingFixture.h"
#include "SceneObjects/HoSceneDraw.h"

#include <string>

class ContentDrawingTest : public KDrawingTest {
protected:
    // The world's engine reads gameSettings as its "data/game.cfg".
    explicit ContentDrawingTest(const char* gameSettings = nullptr) : world(gameSettings) {}

    void SetUp() override
    {
        KDrawingTest::SetUp();
        screenMetrics() = HoScreenMetrics{128, 128, 64, 64, 128, 0, 0};
        world.engine()->acquireTextureLists();
    }
    void TearDown() override
    {
        screenMetrics() = HoScreenMetrics();
        KDrawingTest::TearDown();
    }

    // The content's whole frame, over black.
    void renderContent()
    {
        window->setWorldView(0, 0, 0, 1, true);
        world.content.render();
    }

    // Declared first: the batch and the scopes end before the content goes.
    TickWorld world;
    KBatch batch;
    HoTextureBatchScope batchScope{&batch};
    HoSceneWindowScope windowScope{window.get()};
};

// One element: a picture of w x h centred on (x, y).
inline std::string pictureElement(const std::string& name, const std::string& image, float x, float y, float w,
                                  float h)
{
    return "O " + name + "\nI " + image + "\nW " + std::to_string(w) + "\nH " + std::to_string(h) + "\nX 1\nK 0 " +
           std::to_string(x) + "\nY 1\nK 0 " + std::to_string(y) + "\n";
}
