/*
 * Turns the raw bytes of a mask file into a bit array and its size, or into a report and an empty
 * result. The outputs are cleared before the first check and filled only after the last one, so a
 * failed read never leaves a partial mask.
 */
#include "SceneObjects/HoPickMask.h"

#include "Core/HoMessages.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 8;

int32_t readInt32(const uint8_t* bytes)
{
    // Joining the bytes by shifts gives the same value on any processor byte order and needs no
    // alignment.
    uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(value);
}

void reportBadMask(const char* path, const std::string& what)
{
    std::string text = std::string("Pick mask ") + (path != nullptr ? path : "") + ": " + what + "; it is ignored";
    HoMessages::report(text.c_str());
}

} // namespace

std::string HoPickMask::pathFor(const char* imageName)
{
    if (imageName == nullptr)
        return {};
    std::string name = imageName;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    return name.substr(0, dot) + ".hit";
}

bool HoPickMask::read(const uint8_t* data, size_t size, const char* path, uint8_t*& bits, int32_t& width,
                      int32_t& height)
{
    bits = nullptr;
    width = 0;
    height = 0;
    if (data == nullptr || size < kHeaderSize) {
        reportBadMask(path, "the file has " + std::to_string(size) + " bytes, too few for its 8-byte header");
        return false;
    }
    int32_t w = readInt32(data);
    int32_t h = readInt32(data + 4);
    if (w < 1 || h < 1) {
        reportBadMask(path, "the header gives the size " + std::to_string(w) + " x " + std::to_string(h));
        return false;
    }
    // Two 32-bit sizes multiplied in 64 bits cannot overflow. A 10 x 3 mask has 30 bits and needs
    // 4 bytes.
    uint64_t bitCount = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    uint64_t neededBytes = (bitCount + 7) / 8;
    uint64_t present = size - kHeaderSize;
    if (present < neededBytes) {
        reportBadMask(path, "the header gives the size " + std::to_string(w) + " x " + std::to_string(h) + ", " +
                                std::to_string(neededBytes) + " bytes of bits, but the file holds " +
                                std::to_string(present));
        return false;
    }
    // Room for the customary extra byte, whether or not the file has it.
    size_t kept = static_cast<size_t>(bitCount / 8 + 1);
    bits = new uint8_t[kept]();
    // The smaller count keeps the copy inside both buffers. For 8 x 2, 2 bytes are needed and 3
    // kept: a third byte is copied if present, else it stays zero, and anything beyond is ignored.
    std::memcpy(bits, data + kHeaderSize, static_cast<size_t>(std::min<uint64_t>(present, kept)));
    width = w;
    height = h;
    return true;
}
