// A writer of compiled scene files for tests, made from the record layout
// alone: a tag word and an alternative word (only their low bytes count;
// the writer fills the other bytes with noise to show readers ignore them),
// then the fields: 4-byte little-endian floats and integers, and string
// items (a length byte, the characters, a zero, padding to a multiple of
// four bytes, the padding again noise).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct SceneField {
    char kind;  // 'f', 'i' or 's'
    int32_t i = 0;
    float f = 0.0f;
    std::string s;
};

inline SceneField fieldF(float value) { return {'f', 0, value, {}}; }
inline SceneField fieldI(int32_t value) { return {'i', value, 0.0f, {}}; }
inline SceneField fieldS(const std::string& value) { return {'s', 0, 0.0f, value}; }

class SceneFileWriter {
public:
    SceneFileWriter& record(char tag, int alternative, const std::vector<SceneField>& fields)
    {
        word(0x5A5A0000u | static_cast<uint8_t>(tag));
        word(0xA5A50000u | static_cast<uint8_t>(alternative));
        for (const SceneField& field : fields) {
            if (field.kind == 'f') {
                uint32_t bits = 0;
                std::memcpy(&bits, &field.f, 4);
                word(bits);
            } else if (field.kind == 'i') {
                word(static_cast<uint32_t>(field.i));
            } else {
                size_t start = bytes.size();
                size_t itemSize = (field.s.size() + 2 + 3) & ~size_t{3};
                bytes.resize(start + itemSize, 0xEE);
                bytes[start] = static_cast<uint8_t>(field.s.size());
                std::memcpy(bytes.data() + start + 1, field.s.data(), field.s.size());
                bytes[start + 1 + field.s.size()] = 0;
            }
        }
        return *this;
    }
    // Shorthands for the one-field records.
    SceneFileWriter& f(char tag, float value) { return record(tag, 0, {fieldF(value)}); }
    SceneFileWriter& i(char tag, int32_t value) { return record(tag, 0, {fieldI(value)}); }
    SceneFileWriter& s(char tag, const std::string& value) { return record(tag, 0, {fieldS(value)}); }

    std::vector<uint8_t> bytes;

private:
    void word(uint32_t value)
    {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * k)));
    }
};
