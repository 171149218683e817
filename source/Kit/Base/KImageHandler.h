// KImageHandler: decoding of picture files into a KImageRecord, chosen by the
// file's extension, and PNG encoding for screenshots.
//
// Decoders are handed the whole file as bytes and never touch a display, so
// they run on any thread (pictures of a content built in the background are
// decoded on the content-switch thread) and are tested without files.
//
// Pixels are RGBA bytes, top row first. DDS pages stay DXT-compressed when
// the caller asks for it (the GPU takes them as they are); otherwise they are
// decompressed with libsquish. Bad data never crashes: decode answers false
// and error() says what was wrong.
//
// LIMITATIONS: no BMP or GIF; compressed PVR formats (PVRTC, ETC2, ...) are
// refused; DDS files with the DX10 header, cube maps and volumes are refused;
// only the first mipmap level is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class KImageFormat : int {
    RGBA8, // 4 bytes per pixel: red, green, blue, alpha
    DXT1,  // 8 bytes per 4x4 block
    DXT3,  // 16 bytes per 4x4 block
    DXT5,  // 16 bytes per 4x4 block
};

// A decoded image, as the picture builder takes it.
struct KImageRecord {
    int width = 0;
    int height = 0;
    KImageFormat format = KImageFormat::RGBA8;
    bool hasAlpha = false;
    // False only for raw .bid images whose pixel code is not 4; the pixels
    // are 32-bit all the same.
    bool plainPixels = true;
    // RGBA8: at least width x height x 4 bytes; DXT: the blocks, row by row.
    std::vector<uint8_t> pixels;

    bool isCompressed() const { return format != KImageFormat::RGBA8; }
};

struct KImageDecodeOptions {
    // DDS pages keep their DXT blocks instead of being decompressed.
    bool keepCompressed = false;
};

class KImageHandler {
public:
    // Pictures larger than this on a side, or with more pixels than
    // kMaxPixels, are refused before any memory is reserved for them.
    static constexpr int kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;

    virtual ~KImageHandler() = default;

    // Decodes a whole file; false (with error()) when the data are not a
    // picture of this handler's kind.
    virtual bool decode(const uint8_t* data, size_t size, KImageRecord& record) = 0;
    bool decode(const std::vector<uint8_t>& data, KImageRecord& record) { return decode(data.data(), data.size(), record); }
    // Encodes a record into a file; only PNG can.
    virtual bool encode(const KImageRecord& record, std::vector<uint8_t>& out);

    const std::string& error() const { return error_; }

    // The handler of a file name's extension (case-insensitive): png, jpg,
    // jpeg, tga, dds, bid, pvr, pkm. Null for any other.
    static std::unique_ptr<KImageHandler> forName(std::string_view name, KImageDecodeOptions options = {});

    // Decodes by the name's extension; on failure error holds the reason.
    static bool decodeFile(std::string_view name, const uint8_t* data, size_t size, KImageRecord& record,
                           std::string& error, KImageDecodeOptions options = {});

    // Turns a DXT record into RGBA8 in place; RGBA8 records are left alone.
    static bool decompress(KImageRecord& record);

    // Screenshots: RGBA8 record to PNG bytes.
    static bool encodePng(const KImageRecord& record, std::vector<uint8_t>& out, std::string& error);

protected:
    // Records the reason and answers false, so decoders can `return fail(...)`.
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Refuses sizes outside 1..kMaxSide or above kMaxPixels.
    bool checkSize(int64_t width, int64_t height);

    std::string error_;
};

class KImageHandlerPNG final : public KImageHandler {
public:
    using KImageHandler::decode;
    bool decode(const uint8_t* data, size_t size, KImageRecord& record) override;
    bool encode(const KImageRecord& record, std::vector<uint8_t>& out) override;
};

class KImageHandlerJPEG final : public KImageHandler {
public:
    using KImageHandler::decode;
    bool decode(const uint8_t* data, size_t size, KImageRecord& record) override;

private:
    bool decodeRows(const uint8_t* data, size_t size, KImageRecord& record, std::vector<uint8_t>& row);
};

// Targa: true-colour and grey images, raw or run-length coded, 8/16/24/32 bits.
class KImageHandlerTGA final : public KImageHandler {
public:
    using KImageHandler::decode;
    bool decode(const uint8_t* data, size_t size, KImageRecord& record) override;
};

// DirectDraw surfaces: DXT1/3/5 and uncompressed 24/32-bit RGB(A).
class KImageHandlerDDS final : public KImageHandler {
public:
    explicit KImageHandlerDDS(bool keepCompressed = false) : keepCompressed_(keepCompressed) {}
    using KImageHandler::decode;
    bool decode(const uint8_t* data, size_t size, KImageRecord& record) override;

private:
    bool keepCompressed_;
};

// The engine's raw format: a 24-byte header and the pixels as the picture
// builder takes them (little-endian fields):
//   0 "BID", 3 (ignored, 4 bytes), 7 width, 11 height, 15 pixel code (4 =
//   plain pixels), 19 data size, 23 hasAlpha (1 byte), 24 the pixels.
class KImageHandlerBID final : public KImageHandler {
public:
    static constexpr size_t kHeaderSize = 24;
    using KImageHandler::decode;
    bool decode(const uint8_t* data, size_t size, KImageRecord& record) override;
};

// PowerVR containers (version 3 and the older 52-byte header): the
// uncompressed 8-bit-per-channel and packed 16-bit formats.
class KImageHandlerPVR final : public KImageHandler {
public:
    using KImageHandler::decode;
    bool decode(const uint8_t* data, size_t size, KImageRecord& record) override;
};

// PKM containers of ETC1 pages.
class KImageHandlerPKM final : public KImageHandler {
public:
    using KImageHandler::decode;
    bool decode(const uint8_t* data, size_t size, KImageRecord& record) override;
};
