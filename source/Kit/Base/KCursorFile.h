// KCursorFile: reading Windows cursor files (".cur") into RGBA pixels with
// their hot spot, so the platform layer can make a system cursor of them.
//
// A cursor file is a directory (type 2) of images, each with its hot spot.
// Every image is either a bitmap (a BITMAPINFOHEADER, a palette for 1, 4 and
// 8 bits, the colour rows at 1/4/8/24/32 bits and the 1-bit transparency
// mask, rows bottom-up, the header's height doubled to cover both) or a
// whole PNG file. Of several images the one closest to 32 by 32 is taken
// (ties: more colour bits, then the first).
//
// Needs no display: decoding happens wherever the content is built, the
// cursor itself is made later on the main thread (KCursor).
//
// LIMITATIONS: compressed bitmaps (RLE) are refused; pixels the mask marks as
// inverting the screen are shown transparent; images larger than 256 by 256
// are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KCursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0;  // clamped into the image
    int hotY = 0;
    std::vector<uint8_t> rgba;  // width x height x 4, top row first
};

class KCursorFile {
public:
    static constexpr int kMaxSide = 256;
    // Larger files are refused before being read.
    static constexpr size_t kMaxFileSize = 4u << 20;

    // Decodes the bytes of a cursor file; false with the reason in error
    // (never reads outside data).
    static bool decode(const uint8_t* data, size_t size, KCursorImage& image, std::string& error);
    // Reads and decodes a file on disk. A file that cannot be opened sets
    // missing (and error); a damaged one names what was wrong.
    static bool readFile(const std::string& path, KCursorImage& image, std::string& error, bool* missing = nullptr);
    // A cursor path as Windows data lists write it ("cursors\pointer_00.cur")
    // in the form of the data folder on disk ("cursors/pointer_00.cur").
    static std::string toDataFolderPath(const char* windowsPath);
};
