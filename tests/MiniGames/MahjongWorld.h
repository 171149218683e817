// A mahjong scene for tests: a content with the global scene and one
// HoSceneMahjong (its table, normal and special templates and optional
// selection element written as a scene file), whose event functions count
// their calls and note the order they came in. Clicks are put into the
// content's pointer slots; the End key goes through the kit's input.
//
// The geometry: templates 60 x 90 with offsets of 10 give steps of 50 by 40;
// the table is made as large as the board, so a tile's top cell (c, r) in
// layer 0 lies at (814 + 50c, 598 + 40r) on the screen and each layer up is
// shifted by (-10, -10).
#pragma once

#include "SceneObjects/ContentWorld.h"

#include "Gameplay/HoSceneHo.h"
#include "Kit/Base/KRandom.h"
#include "Kit/KInput.h"
#include "MiniGames/HoMahjongBoard.h"
#include "MiniGames/HoSceneMahjong.h"
#include "Support/SceneScriptRun.h"

#include <sstream>
#include <string>
#include <vector>

// A hidden-object scene whose count of objects left is set by the test.
class CountedHoScene : public HoSceneHo {
public:
    using HoSceneHo::HoSceneHo;
    int countItemsToFind() const override { return left; }
    void findRandomItem() override
    {
        ++found;
        if (left > 0)
            --left;
    }
    int left = 0;
    int found = 0;
};

struct MahjongSetup {
    int columns = 8;
    int rows = 8;
    int normalTemplates = 4;
    int specialTemplates = 2;
    bool selection = false;
    // More lines of the scene's script (settings set in `init`, ...).
    std::string init;
    std::string moreScript;
    // More lines of "e_mj_on_match_normal" and "e_mj_on_finish".
    std::string onMatchNormal;
    std::string onFinish;
    // The hidden-object main scene's file, when there is one.
    std::string mainSceneText;
    // More records of the board's scene file (groups, ...).
    std::string moreSceneText;
};

inline MahjongSetup mahjongSetup(int columns, int rows, int specialTemplates = 2, const std::string& init = "")
{
    MahjongSetup setup;
    setup.columns = columns;
    setup.rows = rows;
    setup.specialTemplates = specialTemplates;
    setup.init = init;
    return setup;
}

// A tile of a hand-made layout: its layer, top cell, type and special flag.
struct MahjongTile {
    int layer, column, row, type;
    bool special = false;
};

class MahjongWorld : public ContentWorld {
public:
    explicit MahjongWorld(const MahjongSetup& setup = {}, bool hiddenObjectMain = false) : setup_(setup)
    {
        KInput::reset();
        KRandom::crtSeed(1);
        addGlobal();
        scene = add<HoSceneMahjong>("mj_test");
        files(scene, sceneText(), script());
        if (hiddenObjectMain) {
            ho = add<CountedHoScene>("ho_main");
            files(ho, setup_.mainSceneText, "");
            ho->load();
        }
        content.globalScene()->load();
        scene->load();
        content.setMainSceneField(hiddenObjectMain ? static_cast<HoScene*>(ho) : scene);
    }
    ~MahjongWorld() { KInput::reset(); }

    HoMahjongBoard* board() const { return scene->board; }

    // Scene ticks (the board's with them), each ending the kit's tick.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            scene->tick();
            KInput::endTick();
            // The end of a frame: the lifetime check, then the limbo goes.
            if (scene->content != nullptr)
                scene->content->endFrame();
        }
    }
    // One click at a screen point, taken by the next tick.
    void clickAt(float x, float y)
    {
        HoPointerSlots& pointer = content.pointer();
        pointer.x = x;
        pointer.y = y;
        pointer.clickThisTick = true;
        tick();
        pointer.clickThisTick = false;
    }
    // A click on a tile's face (dx, dy from its top-left corner).
    void click(const EFigure* tile, float dx = 5.0f, float dy = 5.0f)
    {
        clickAt(tile->transform.absX.numberOr(0.0f) + dx, tile->transform.absY.numberOr(0.0f) + dy);
    }

    // Replaces the board's tiles by a hand-made layout, placed at once; the
    // tiles not needed go in the next tick (so the stuck test waits one).
    std::vector<EFigure*> layout(const std::vector<MahjongTile>& tiles)
    {
        HoMahjongBoard* b = board();
        while (b->placed.count > 0) {
            EFigure* tile = b->placed.items[0];
            b->detachTile(tile);
            b->pool.add(tile);
        }
        while (b->pool.count < static_cast<int>(tiles.size()))
            b->pool.add(new EFigure());
        std::vector<EFigure*> made;
        for (const MahjongTile& spec : tiles) {
            HoMahjongLayer* layer = b->bottomLayer;
            for (int i = 0; i < spec.layer; ++i)
                layer = layer->addUpper();
            EXPECT_TRUE(layer->placeTile(spec.row * b->columns + spec.column))
                << "layer " << spec.layer << " cell " << spec.column << "," << spec.row;
            EFigure* tile = b->placed.items[b->placed.count - 1];
            tile->type = spec.type;
            tile->special = spec.special;
            made.push_back(tile);
        }
        while (b->pool.count > 0) {
            EFigure* spare = b->pool.items[b->pool.count - 1];
            b->pool.takeAt(b->pool.count - 1);
            b->retireTile(spare, 0);
        }
        b->placeAll();
        tick();
        return made;
    }

    // Takes the pairs away in the order the assignment made them, each
    // free when its turn comes, then the centre stack the deal kept out of
    // them once the board has set its upper tile aside; true when the board
    // ends empty as laid, without a new layout.
    bool clearInAssignmentOrder()
    {
        HoMahjongBoard* b = board();
        std::vector<EFigure*> pairs(b->assignedPairs().begin(), b->assignedPairs().end());
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
            if (!b->isFree(pairs[i]) || !b->isFree(pairs[i + 1])) {
                ADD_FAILURE() << "pair " << i / 2 << " is not free with " << b->tileCount() << " tiles left";
                return false;
            }
            b->clickTile(pairs[i], true);
            b->clickTile(pairs[i + 1], true);
        }
        if (b->tileCount() == 2) {
            EFigure* last[2] = {b->placed[0], b->placed[1]};
            auto bothFree = [&] { return !b->busy && b->isFree(last[0]) && b->isFree(last[1]); };
            // The removed tiles count down before the board looks for a free pair.
            for (int i = 0; i < 1000 && !bothFree() && b->tileCount() == 2; ++i)
                tick();
            if (!bothFree()) {
                ADD_FAILURE() << "the last two tiles never came free";
                return false;
            }
            b->clickTile(last[0], true);
            b->clickTile(last[1], true);
        }
        if (b->tileCount() != 0)
            ADD_FAILURE() << b->tileCount() << " tiles left out of the pairs";
        return b->tileCount() == 0;
    }

    // Runs script commands in the scene's context.
    void run(const std::string& commands) { runInScene(scene, commands); }
    float variable(const char* name) { return scene->script->getVariable(name)->value->numberOr(-1.0f); }

    HoSceneMahjong* scene = nullptr;
    CountedHoScene* ho = nullptr;

private:
    // An element of the given size; those the board places itself have no
    // tracks, which would put them back every tick.
    static std::string element(const std::string& name, int width, int height)
    {
        return "O " + name + "\nW " + std::to_string(width) + "\nH " + std::to_string(height) + "\n";
    }
    std::string sceneText() const
    {
        std::string text = element("table", 50 * setup_.columns, 40 * setup_.rows) + "X 1\nK 0 1024\nY 1\nK 0 768\n";
        // Listed out of order: the boards sort them by index.
        for (int i = setup_.normalTemplates - 1; i >= 0; --i)
            text += element("mj_normal_0" + std::to_string(i), 60, 90);
        for (int i = setup_.specialTemplates - 1; i >= 0; --i)
            text += element("mj_special_0" + std::to_string(i), 60, 90);
        if (setup_.selection)
            text += element("selection", 10, 10) + element("selection_glow", 10, 10) + "P selection\n";
        return text + setup_.moreSceneText;
    }
    std::string moreOf(const std::string& event) const
    {
        if (event == "e_mj_on_match_normal")
            return setup_.onMatchNormal;
        return event == "e_mj_on_finish" ? setup_.onFinish : "";
    }
    std::string script() const
    {
        std::ostringstream out;
        for (const char* event :
             {"e_mj_on_select", "e_mj_on_bad_select", "e_mj_on_match_normal", "e_mj_on_match_special", "e_mj_on_finish"})
            out << "fun " << event << " {\n  add #" << event << " 1\n  add #events 1\n  set #" << event
                << "_at #events\n" << moreOf(event) << "\n}\n";
        out << setup_.moreScript << "\n";
        out << "init {\n  set #e_x_offset 10\n  set #e_y_offset 10\n  set #e_cols_count " << setup_.columns
            << "\n  set #e_rows_count " << setup_.rows << "\n  set #events 0\n";
        for (const char* event :
             {"e_mj_on_select", "e_mj_on_bad_select", "e_mj_on_match_normal", "e_mj_on_match_special", "e_mj_on_finish"})
            out << "  set #" << event << " 0\n";
        out << setup_.init << "\n}\n";
        return out.str();
    }

    MahjongSetup setup_;
};
