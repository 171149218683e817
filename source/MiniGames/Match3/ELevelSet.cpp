/*
 * Turns the bytes of a level file into a set of board records, and supplies a 9 x 9 level for when
 * there is none. Loading reads the whole file into memory and hands it to the parser, which checks
 * signature, length, record count and each record's grid size before it returns a set. A failure
 * at any of these steps gives null, so a caller gets a complete set or nothing. The built-in level
 * stands apart from this path and reads no file.
 */
#include "MiniGames/Match3/ELevelSet.h"

#include "Core/HoMessages.h"
#include "Core/HoResourceFile.h"

#include <cstdio>
#include <cstring>

namespace NSMatch3 {

namespace {

// Assembles a little-endian value byte by byte, so offset needs no alignment. Nothing is
// bounds-checked here: the caller must know that offset + 4 bytes exist.
uint32_t u32At(const uint8_t* data, size_t offset)
{
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
           static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
}

} // namespace

std::unique_ptr<ELevelSet> parseMatch3Levels(const uint8_t* data, size_t size, std::string& error)
{
    if (size < 28 || u32At(data, 0) != kLevelMagic) {
        error = "not a match-3 level file";
        return nullptr;
    }
    if (u32At(data, 8) != size) {
        error = "its length field says " + std::to_string(u32At(data, 8)) + " bytes, the file has " +
                std::to_string(size);
        return nullptr;
    }
    // A version other than 1 or 2 is no error: countAt and count stay 0, and the result is a set
    // without records.
    const uint32_t version = u32At(data, 4);
    size_t countAt = 0;
    size_t recordsAt = 0;
    uint32_t count = 0;
    if (version == 1) {
        countAt = 32;
        recordsAt = 48;
    } else if (version == 2) {
        countAt = 28;
        recordsAt = 32;
    }
    if (countAt != 0) {
        if (size < countAt + 4) {
            error = "the file ends before its record count";
            return nullptr;
        }
        // Dividing the bytes left avoids the overflow that count * kTableRecordSize could hit, and
        // testing recordsAt first keeps the unsigned subtraction from wrapping. A version 2 file
        // of 105,888 bytes leaves 105,856, room for one record.
        count = u32At(data, countAt);
        // The count is checked against the length before anything is read.
        if (count > 0 && (recordsAt > size || (size - recordsAt) / kTableRecordSize < count)) {
            error = std::to_string(count) + " records do not fit in " + std::to_string(size) + " bytes";
            return nullptr;
        }
    }
    auto set = std::make_unique<ELevelSet>();
    set->magic = u32At(data, 0);
    set->version = version;
    set->size = u32At(data, 8);
    std::memcpy(set->header, data + 12, sizeof set->header);
    for (uint32_t i = 0; i < count; ++i) {
        auto record = std::make_unique<EInfoTable>();
        std::memcpy(static_cast<void*>(record.get()), data + recordsAt + i * kTableRecordSize, kTableRecordSize);
        // The fields are unsigned, so a negative number in the file shows up as a huge one and
        // fails the upper limit. One bad record refuses the whole file.
        if (record->columns < 1 || record->columns > kGridSide || record->rows < 1 || record->rows > kGridSide) {
            error = "record " + std::to_string(i) + " has " + std::to_string(record->columns) + " columns and " +
                    std::to_string(record->rows) + " rows (1 to 20 each)";
            return nullptr;
        }
        set->records.push_back(std::move(record));
    }
    return set;
}

std::unique_ptr<ELevelSet> loadMatch3Levels(const char* folder, const char* name)
{
    char path[260];
    std::snprintf(path, sizeof path, "%s/%s.m3bin", folder != nullptr ? folder : "", name != nullptr ? name : "");
    HoResourceFile file;
    if (!file.readWholeFile(path))
        return nullptr;
    std::string error;
    auto set = parseMatch3Levels(reinterpret_cast<const uint8_t*>(file.data()), static_cast<size_t>(file.size()),
                                 error);
    if (set == nullptr)
        HoMessages::report(("Match-3 level file " + std::string(path) + ": " + error + "; the built-in level is used")
                               .c_str());
    return set;
}

const EInfoTable& defaultMatch3Level()
{
    static const std::unique_ptr<EInfoTable> level = [] {
        auto t = std::make_unique<EInfoTable>();
        t->columns = 9;
        t->rows = 9;
        t->unused = 3.0f;
        t->dropSide = 2;
        for (EInfoCell& cell : t->cells)
            cell.flags = 1;
        for (int r = 0; r < 9; ++r) {
            for (int c = 0; c < 9; ++c) {
                // Rows are kGridSide apart even on this smaller board: row 1, column 0 is cell 20,
                // not 9.
                EInfoCell& cell = t->cells[r * kGridSide + c];
                bool border = false;
                auto side = [&](bool on, int index) {
                    if (on) {
                        cell.sides[index] = 1;
                        border = true;
                    }
                };
                // A corner takes two sides: row 0, column 0 sets sides 2 and 1.
                side(r == 0, 2);
                side(r == 8, 0);
                side(c == 0, 1);
                side(c == 8, 3);
                if (!border)
                    continue;
                // Only the 32 border cells get here; the 49 inner ones keep no spawner and zero
                // chances.
                cell.hasSpawner = 1;
                for (int k = 0; k < 5; ++k)
                    cell.chances[k] = 100.0f;
            }
        }
        static const uint32_t kColours[5] = {0xFF00FFFF, 0x00FF00FF, 0x0000FFFF, 0xFFFF00FF, 0xFFFFFFFF};
        for (int k = 0; k < kPrototypeCount; ++k) {
            t->kinds[k].kind = k;
            t->kinds[k].colour = k < 5 ? kColours[k] : 0xFFFFFFFF;
        }
        return t;
    }();
    return *level;
}

} // namespace NSMatch3
