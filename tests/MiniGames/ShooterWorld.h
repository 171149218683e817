// Worlds for the two shooter minigames: a content with the global scene and
// one shooter scene built from a small scene text and script, the C run-time
// generator seeded, the pointer set through the global "##pointer_x" and
// "##pointer_y" and clicks registered with the content.
//
// ZumaWorld: path points "pt_00".. in a row at y 200 (x from 100 in steps
// of `pointSpacing`), the gun at (1024, 1300), "render", two places and
// `templates` ball templates 40 units wide ("ball_00"..) in "$ball"; each
// ball event counts its calls into "#<event>" and keeps its colour in
// "#<event>_c". BubbleWorld: the table 400 x 800 centred on (1024, 700),
// the gun at (1024, 1000) with its place below it, bubble templates 40 wide
// ("bubble_00"..) with named values from `templateValues`, events counted
// the same way.
#pragma once

#include "SceneObjects/ContentWorld.h"

#include "Gameplay/HoContentGlobals.h"
#include "Kit/Base/KRandom.h"
#include "MiniGames/HoSceneBubbleShooter.h"
#include "MiniGames/HoSceneZuma.h"

#include <sstream>
#include <string>
#include <vector>

class ShooterWorld : public ContentWorld {
public:
    ShooterWorld()
    {
        KRandom::crtSeed(1);
        HoSceneZuma::speedAccumulator = 0;
        HoSceneBubbleShooter::destroyDelay = 0;
        HoSceneBubbleShooter::lastBounceTick = 0;
        addGlobal();
    }

    void pointAt(float x, float y)
    {
        HoContentGlobals& g = content.globals();
        HoScriptContext* global = content.globalScene()->script;
        EValue* px = g.pointerXValue != nullptr ? g.pointerXValue.get() : global->getVariable("##pointer_x")->value.get();
        EValue* py = g.pointerYValue != nullptr ? g.pointerYValue.get() : global->getVariable("##pointer_y")->value.get();
        px->setNumber(x);
        py->setNumber(y);
        content.pointer().x = x;
        content.pointer().y = y;
    }

    // One tick of scene with a click registered in it, the scene's own.
    void click(HoScene* scene)
    {
        content.pointer().clickThisTick = true;
        content.pointer().clickScene = scene;
        scene->tick();
        content.pointer().clickThisTick = false;
        content.pointer().clickScene = nullptr;
    }

    static float number(HoScene* scene, const char* variable)
    {
        return scene->script->getVariable(variable)->value->numberOr(-1.0f);
    }
    static void set(HoScene* scene, const char* variable, float value)
    {
        scene->script->getVariable(variable)->value->setNumber(value);
    }

    // Script text of event functions that count their calls and keep their
    // first parameter ("#<event>_p1") and second ("#<event>_p2").
    static std::string countingEvents(const std::vector<const char*>& names, int parameters)
    {
        std::ostringstream out;
        for (const char* name : names) {
            out << "fun " << name;
            for (int i = 1; i <= parameters; ++i)
                out << " %p" << i;
            out << " {\n  add #" << name << " 1\n";
            for (int i = 1; i <= parameters && i <= 2; ++i)
                out << "  set #" << name << "_p" << i << " %p" << i << "\n";
            out << "}\n";
        }
        out << "init {\n";
        for (const char* name : names)
            out << "  set #" << name << " 0\n";
        out << "}\n";
        return out.str();
    }

    static std::string element(const std::string& name, float x, float y, float w, float h, bool image = true)
    {
        std::ostringstream out;
        out << "O " << name << "\n";
        if (image)
            out << "I " << name << ".png\n";
        out << "W " << w << "\nH " << h << "\nX 1\nK 0 " << x << "\nY 1\nK 0 " << y << "\n";
        return out.str();
    }
};

struct ZumaSetup {
    int points = 3;
    float pointSpacing = 900;
    int templates = 3;
    bool bomb = false;
    bool slow = false;
    std::string moreScene;
    std::string moreScript;  // lines of the init block
    std::vector<const char*> events = {"onGunFired", "onHit", "onDestroyed", "onBallReachedEnd"};
    std::string functions;  // more script text
    std::string globalScript;  // the script of the global scene "game"
};

class ZumaWorld : public ShooterWorld {
public:
    explicit ZumaWorld(const ZumaSetup& setup = {})
    {
        std::ostringstream scene, script;
        scene << element("render", 1024, 768, 2048, 1536) << element("gun", 1024, 1300, 60, 60)
              << element("place_00", 1024, 1300, 40, 40) << element("place_01", 1100, 1300, 40, 40);
        for (int i = 0; i < setup.points; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "pt_%02d", i);
            scene << element(name, 100 + i * setup.pointSpacing, 200, 10, 10);
        }
        for (int i = 0; i < setup.templates; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "ball_%02d", i);
            scene << element(name, 0, 0, 40, 40);
        }
        if (setup.bomb)
            scene << element("bomb", 0, 0, 40, 40);
        if (setup.slow)
            scene << element("slow", 0, 0, 40, 40);
        scene << setup.moreScene;
        script << countingEvents(setup.events, 4) << setup.functions << "init {\n  set #zuma_main_points $pt\n" << setup.moreScript << "\n}\n";
        zuma = add<HoSceneZuma>("zuma");
        files(zuma, scene.str(), script.str());
        files(content.globalScene(), "", setup.globalScript);
        content.globalScene()->load();
        zuma->load();
    }

    // Ticks until the scene binds (at most 5).
    bool bind()
    {
        for (int i = 0; i < 5 && !zuma->bound; ++i)
            zuma->tick();
        return zuma->bound;
    }

    // A ball of template colour on the path at index, appended to the chain.
    HoSceneZuma::Figure* addBall(int colour, int index, int kind = HoSceneZuma::kOrdinary)
    {
        ESceneElement* element = kind == HoSceneZuma::kBomb   ? zuma->bombTemplate.get()
                                 : kind == HoSceneZuma::kSlow ? zuma->slowTemplate.get()
                                                              : zuma->ordinaryTemplate(colour);
        auto* ball = new HoSceneZuma::Figure(zuma, element);
        ball->kind = kind;
        ball->colour = kind == HoSceneZuma::kBomb || kind == HoSceneZuma::kSlow ? -1 : colour;
        ball->moveTo(index);
        zuma->chain.push_back(ball);
        return ball;
    }

    HoSceneZuma* zuma = nullptr;
};

struct BubbleSetup {
    int templates = 3;
    float templateWidth = 40;  // of template 0
    // Script lines setting named values, run in init ("set e'bubble_01.god 1").
    std::string values;
    std::string layoutLines;  // ";###..." lines of the script file
    std::string moreScript;   // lines of the init block
    std::string functions;
};

class BubbleWorld : public ShooterWorld {
public:
    static constexpr float kTop = 300, kLeft = 824;

    explicit BubbleWorld(const BubbleSetup& setup = {})
    {
        std::ostringstream scene, script;
        scene << element("render", 1024, 768, 2048, 1536) << element("table", 1024, 700, 400, 800, false)
              << element("gun", 1024, 1000, 60, 60) << element("place_00", 0, 0, 40, 40) << "P gun\nF 11000000\n"
              << element("place_01", 1100, 1000, 40, 40);
        for (int i = 0; i < setup.templates; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "bubble_%02d", i);
            scene << element(name, 0, 0, i == 0 ? setup.templateWidth : 40, 40);
        }
        script << setup.layoutLines << "\n"
               << countingEvents({"onGunFired", "onBulletHit", "onBulletWallHit", "onDestroyed", "onBubbleDrop",
                                  "onNewRow", "onStartReset", "onReset"},
                                 3)
               << setup.functions << "init {\n  set #_table e'table\n" << setup.values << "\n"
               << setup.moreScript << "\n}\n";
        bubbles = add<HoSceneBubbleShooter>("bubbleshooter");
        files(bubbles, scene.str(), script.str());
        content.globalScene()->load();
        bubbles->load();
    }

    bool bind()
    {
        for (int i = 0; i < 5 && !bubbles->bound; ++i)
            bubbles->tick();
        return bubbles->bound;
    }

    // The board's colours row by row ("." empty, "_" an overhanging cell).
    std::string board(int rowCount)
    {
        std::string text;
        for (int r = 0; r < rowCount && r < bubbles->rows; ++r) {
            for (int c = 0; c < bubbles->columns; ++c) {
                const HoSceneBubbleShooter::Field* cell = at(r, c);
                text += cell->overhang ? '_' : cell->bubble != nullptr ? static_cast<char>('0' + cell->bubble->colour) : '.';
            }
            text += r + 1 < rowCount ? "/" : "";
        }
        return text;
    }
    HoSceneBubbleShooter::Field* at(int row, int column)
    {
        return bubbles->grid[static_cast<size_t>(row) * bubbles->columns + column];
    }
    // A bubble of template colour stuck at (row, column).
    HoSceneBubbleShooter::Figure* put(int row, int column, int colour)
    {
        auto* bubble = new HoSceneBubbleShooter::Figure(bubbles, bubbles->templateAt(colour), colour);
        bubbles->stick(bubble, at(row, column));
        return bubble;
    }

    HoSceneBubbleShooter* bubbles = nullptr;
};
