// A match-3 board for tests: a content with the global scene and one
// match-3 scene whose script builds "#mg_match3Properties" from a small
// description (columns, rows, kinds, a grid of figures and a grid of cell
// types), whose event functions count their calls and keep their last
// numbers ("onStartDestroying" and "onDestroyed" then call the test's own
// "on_start_destroying" and "on_destroyed", when it has them), and whose
// ticks run with the mouse injected through the kit.
// The board element is 100 units a cell, centred on (1024, 768).
#pragma once

#include "SceneObjects/ContentWorld.h"

#include "Kit/Base/KRandom.h"
#include "Kit/KInput.h"
#include "MiniGames/HoScenesMatch3.h"
#include "MiniGames/HoScenesMatch3Effects.h"
#include "Support/SceneScriptRun.h"

#include <sstream>
#include <string>
#include <vector>

struct Match3Kind {
    int colour;
    int type = 0;
    int dropChance = 10;
};

struct Match3Board {
    int columns = 4;
    int rows = 4;
    std::vector<Match3Kind> kinds = {{1}, {2}, {3}, {4}};
    // One character a cell, row by row: a digit places that kind, "." none.
    std::string figures;
    // One character a cell: the cell-type bits as a digit ("." is 0).
    std::string types;
    // More script lines run after the properties are built, before
    // "created" is set ("set &props.hintTime 0", ...).
    std::string extra;
    bool writeColumnsAndRows = true;
    int fieldCount = -1;  // entries written into "fields"; -1: columns x rows
    bool created = true;
};

class Match3World : public ContentWorld {
public:
    explicit Match3World(const Match3Board& layout, const std::string& moreScript = "") : layout_(layout)
    {
        KInput::reset();
        // No window: the injected mouse is in game units.
        KInput::setCursorBounds(2048, 1536);
        KRandom::crtSeed(1);
        addGlobal();
        scene = add<HoScenesMatch3>("match3_test");
        files(scene, sceneText(), script(moreScript));
        // The gems' pictures exist, so loading tells of no missing file; no
        // test here reads their pixels.
        for (size_t k = 0; k < layout_.kinds.size(); ++k)
            write("scenes/match3_test/gem" + std::to_string(k) + ".png", "");
        content.globalScene()->load();
        scene->load();
    }
    ~Match3World() { KInput::reset(); }

    // Scene ticks, each ending the kit's tick.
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
    // Ticks at least once, then until no figure on the board moves or has
    // effects (at most limit ticks).
    void settle(int limit = 2000)
    {
        tick();
        for (int i = 0; i < limit && busy(); ++i)
            tick();
    }
    bool busy()
    {
        for (HoScenesMatch3::Figure& figure : scene->pool) {
            if (!figure.free && figure.cell != nullptr && (!figure.effects.empty() || figure.moving))
                return true;
        }
        return false;
    }

    // The centre of cell (column, row) in game units.
    int x(int column) const { return 1024 - layout_.columns * 50 + column * 100 + 50; }
    int y(int row) const { return 768 - layout_.rows * 50 + row * 100 + 50; }
    void moveTo(float gameX, float gameY) { KInput::injectMouseMove(static_cast<int>(gameX), static_cast<int>(gameY)); }
    void button(bool down) { KInput::injectMouseButton(KInput::kButtonLeft, down); }
    // Presses on one cell, moves to another and releases, a tick each.
    void dragCells(int c1, int r1, int c2, int r2)
    {
        moveTo(x(c1), y(r1));
        tick();
        button(true);
        tick();
        moveTo(x(c2), y(r2));
        tick();
        button(false);
        tick();
    }

    HoScenesMatch3::Figure* at(int column, int row)
    {
        HoScenesMatch3::Cell* cell = scene->cellAt(column, row);
        return cell != nullptr && cell->occupied ? cell->figure : nullptr;
    }
    // The board's colours, row by row ("." for an empty cell).
    std::string colours()
    {
        std::string text;
        for (int r = 0; r < scene->rows; ++r) {
            for (int c = 0; c < scene->columns; ++c) {
                HoScenesMatch3::Figure* figure = at(c, r);
                text += figure != nullptr ? static_cast<char>('0' + figure->colour) : '.';
            }
            text += r + 1 < scene->rows ? "/" : "";
        }
        return text;
    }
    float variable(const char* name)
    {
        return scene->script->getVariable(name)->value->numberOr(-1.0f);
    }
    void runScript(const std::string& commands) { runInScene(scene, commands); }

    HoScenesMatch3* scene = nullptr;

private:
    std::string sceneText() const
    {
        std::ostringstream out;
        out << "O board\nW " << layout_.columns * 100 << "\nH " << layout_.rows * 100
            << "\nX 1\nK 0 1024\nY 1\nK 0 768\n";
        for (size_t k = 0; k < layout_.kinds.size(); ++k)
            out << "O gem" << k << "\nI gem" << k << ".png\nW 100\nH 100\nX 1\nK 0 1024\nY 1\nK 0 768\n";
        return out.str();
    }

    std::string script(const std::string& moreScript) const
    {
        const int cells = layout_.columns * layout_.rows;
        const int written = layout_.fieldCount >= 0 ? layout_.fieldCount : cells;
        std::ostringstream out;
        out << "fun props { }\n";
        for (size_t k = 0; k < layout_.kinds.size(); ++k)
            out << "fun kind" << k << " { }\n";
        for (int i = 0; i < written; ++i)
            out << "fun field" << i << " { }\n";
        // Each event counts its calls and keeps its numbers.
        for (const char* event : {"onDroped", "onClick", "onSelected", "onStartDestroying", "onDestroyed"})
            out << "fun " << event << " %t %k %x %y %c %r {\n  add #" << event << " 1\n  set #" << event
                << "_c %c\n  set #" << event << "_r %r\n  set #" << event << "_t %t\n"
                << (std::string(event) == "onStartDestroying" ? "  call on_start_destroying\n" : "")
                << (std::string(event) == "onDestroyed" ? "  call on_destroyed\n" : "") << "}\n";
        for (const char* event : {"onMove", "onResetFigures"})
            out << "fun " << event << " {\n  add #" << event << " 1\n}\n";
        out << moreScript << "\n";
        out << "init {\n";
        for (const char* event : {"onDroped", "onClick", "onSelected", "onStartDestroying", "onDestroyed", "onMove",
                                  "onResetFigures"})
            out << "  set #" << event << " 0\n";
        for (size_t k = 0; k < layout_.kinds.size(); ++k) {
            const Match3Kind& kind = layout_.kinds[k];
            out << "  set &kind" << k << ".background e'gem" << k << "\n"
                << "  set &kind" << k << ".foreground e'missing\n"
                << "  set &kind" << k << ".color " << kind.colour << "\n"
                << "  set &kind" << k << ".type " << kind.type << "\n"
                << "  set &kind" << k << ".drop_chance " << kind.dropChance << "\n"
                << "  set #kinds[" << k << "] &kind" << k << "\n";
        }
        for (int i = 0; i < written; ++i) {
            char figure = i < static_cast<int>(layout_.figures.size()) ? layout_.figures[static_cast<size_t>(i)] : '.';
            char type = i < static_cast<int>(layout_.types.size()) ? layout_.types[static_cast<size_t>(i)] : '.';
            out << "  set &field" << i << ".figure " << (figure == '.' ? -1 : figure - '0') << "\n"
                << "  set &field" << i << ".bottom -1\n"
                << "  set &field" << i << ".top -1\n"
                << "  set &field" << i << ".type " << (type == '.' ? 0 : type - '0') << "\n"
                << "  set #fields[" << i << "] &field" << i << "\n";
        }
        out << "  set &props.table e'board\n";
        if (layout_.writeColumnsAndRows)
            out << "  set &props.cols " << layout_.columns << "\n  set &props.rows " << layout_.rows << "\n";
        out << "  set &props.figures #kinds\n";
        if (written > 0)
            out << "  set &props.fields #fields\n";
        out << layout_.extra << "\n";
        out << "  set &props.created " << (layout_.created ? 1 : 0) << "\n";
        out << "  set #mg_match3Properties &props\n}\n";
        return out.str();
    }

    Match3Board layout_;
};
