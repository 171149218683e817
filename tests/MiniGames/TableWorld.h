// A table match-3 scene for tests: a content whose scene "table" has the
// given scene text (boards, templates) and script, and, when given, a level
// file built in memory. Level records are made with LevelBytes.
#pragma once

#include "SceneObjects/ContentWorld.h"

#include "Kit/Base/KRandom.h"
#include "Kit/KInput.h"
#include "MiniGames/Match3/EMatch3.h"
#include "MiniGames/Match3/ETable.h"
#include "Script/HoScriptBlock.h"
#include "Support/SceneScriptRun.h"

#include <cstring>
#include <string>
#include <vector>

// The bytes of a level file: a header of the given version and records.
struct LevelBytes {
    uint32_t version = 2;
    std::vector<NSMatch3::EInfoTable> records;
    int32_t lengthAdjust = 0;  // added to the length field

    static NSMatch3::EInfoTable record(uint32_t columns, uint32_t rows)
    {
        NSMatch3::EInfoTable t;
        t.columns = columns;
        t.rows = rows;
        for (NSMatch3::EInfoCell& cell : t.cells)
            cell.flags = 1;
        for (int k = 0; k < NSMatch3::kPrototypeCount; ++k)
            t.kinds[k].kind = k;
        return t;
    }

    std::vector<uint8_t> bytes() const
    {
        const size_t recordsAt = version == 1 ? 48 : 32;
        std::vector<uint8_t> out(recordsAt + records.size() * NSMatch3::kTableRecordSize, 0);
        auto put = [&out](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
        put(0, NSMatch3::kLevelMagic);
        put(4, version);
        put(8, static_cast<uint32_t>(static_cast<int64_t>(out.size()) + lengthAdjust));
        put(version == 1 ? 32 : 28, static_cast<uint32_t>(records.size()));
        for (size_t i = 0; i < records.size(); ++i)
            std::memcpy(out.data() + recordsAt + i * NSMatch3::kTableRecordSize, &records[i],
                        NSMatch3::kTableRecordSize);
        return out;
    }
};

class TableWorld : public ContentWorld {
public:
    // A board element of 900 x 900 units centred on (1024, 768).
    static std::string boardText(const char* name, int size = 900)
    {
        return std::string("O ") + name + "\nW " + std::to_string(size) + "\nH " + std::to_string(size) +
               "\nX 1\nK 0 1024\nY 1\nK 0 768\n";
    }

    TableWorld(const std::string& sceneText, const std::string& scriptText, const LevelBytes* level = nullptr,
               uint32_t seed = 1)
    {
        KInput::reset();
        KInput::setCursorBounds(2048, 1536);
        KRandom::crtSeed(seed);
        addGlobal();
        scene = add<NSMatch3::EMatch3>("table");
        files(scene, sceneText, scriptText);
        if (level != nullptr)
            write("scenes/table/table.m3bin", level->bytes());
        content.globalScene()->load();
        scene->load();
    }
    ~TableWorld() { KInput::reset(); }

    NSMatch3::ETable* board(size_t i = 0) { return scene->boards.at(i).get(); }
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
    float variable(const char* name) { return scene->script->getVariable(name)->value->numberOr(-1.0f); }
    EValue* value(const char* name) { return scene->script->getVariable(name)->value; }
    void runScript(const std::string& commands) { runInScene(scene, commands); }
    // The kind codes of the board, row by row ("." for an empty cell).
    std::string kinds(size_t b = 0)
    {
        NSMatch3::ETable* t = board(b);
        std::string text;
        for (int r = 0; r < t->rows; ++r) {
            for (int c = 0; c < t->columns; ++c) {
                NSMatch3::EField* cell = t->cellAt(c, r);
                text += cell->figure != nullptr ? static_cast<char>('0' + cell->figure->kindCode) : '.';
            }
            text += r + 1 < t->rows ? "/" : "";
        }
        return text;
    }

    NSMatch3::EMatch3* scene = nullptr;
};
