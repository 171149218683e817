// The level files of the table match-3 game (".m3bin") and the built-in
// level used when a scene has none.
//
// A file is a 28-byte header (magic 0x4D334900, version, total length, 16
// bytes kept as they are), then the record count and the records: version 2
// has the count at 28 and the records at 32, version 1 the count at 32 and
// the records at 48. A record is 105,856 bytes: columns, rows, a float that
// nothing reads, the drop side, 20 x 20 cell records of 264 bytes and 30
// kind entries of 8 bytes. The engine only reads these files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NSMatch3 {

inline constexpr uint32_t kLevelMagic = 0x4D334900;
inline constexpr int kGridSide = 20;
inline constexpr int kPrototypeCount = 30;
inline constexpr size_t kCellRecordSize = 264;
inline constexpr size_t kKindsOffset = 105616;
inline constexpr size_t kTableRecordSize = 105856;

// One cell record as the file lays it out.
struct EInfoCell {
    uint8_t flags = 0;
    uint8_t pad0[3] = {};
    int32_t figure = -1;
    uint8_t hasSpawner = 0;
    uint8_t pad1[3] = {};
    uint8_t sides[4] = {};
    uint8_t sequenceMode = 0;
    uint8_t loop = 0;
    uint8_t pad2[6] = {};
    int32_t sequence[kPrototypeCount];
    float chances[kPrototypeCount];

    EInfoCell()
    {
        for (int& entry : sequence)
            entry = -1;
        for (float& chance : chances)
            chance = 0.0f;
    }
    bool active() const { return (flags & 1) != 0; }
    bool fixed() const { return (flags & 4) != 0; }
    bool noFill() const { return (flags & 8) != 0; }
    bool noMatch() const { return (flags & 64) != 0; }
};
static_assert(sizeof(EInfoCell) == kCellRecordSize, "a cell record is 264 bytes");

struct EInfoFigure {
    int32_t kind = -1;
    uint32_t colour = 0xFFFFFFFF;  // 0xRRGGBBAA
};
static_assert(sizeof(EInfoFigure) == 8, "a kind entry is 8 bytes");

// One level record; copied whole, byte for byte.
struct EInfoTable {
    uint32_t columns = 0;
    uint32_t rows = 0;
    float unused = 0.0f;
    uint32_t dropSide = 2;
    EInfoCell cells[kGridSide * kGridSide];
    EInfoFigure kinds[kPrototypeCount];

    const EInfoCell& cell(int column, int row) const { return cells[row * kGridSide + column]; }
};
static_assert(sizeof(EInfoTable) == kTableRecordSize, "a level record is 105,856 bytes");

struct ELevelSet {
    uint32_t magic = kLevelMagic;
    uint32_t version = 2;
    uint32_t size = 0;
    uint8_t header[16] = {};
    std::vector<std::unique_ptr<EInfoTable>> records;
};

// Reads "folder/name.m3bin"; null when the file is missing or refused (a
// refused file is reported with what was wrong).
std::unique_ptr<ELevelSet> loadMatch3Levels(const char* folder, const char* name);
// Parses the bytes of a level file; null, with the reason in error, when they
// are not one. path names the file in the reason.
std::unique_ptr<ELevelSet> parseMatch3Levels(const uint8_t* data, size_t size, std::string& error);
// The built-in 9 x 9 level, made on first use and kept.
const EInfoTable& defaultMatch3Level();

} // namespace NSMatch3
