// PNG through libpng. Decoding keeps the values the file stores: 16-bit
// channels are scaled to 8 bits and no gamma chunk changes a colour (libpng's
// simplified reader would take 16-bit data as linear light and convert it to
// sRGB, drawing it far too bright). Palettes, grey and transparency chunks
// become RGBA. libpng reports errors by a long jump, which lands in a frame
// holding nothing but plain data.
#include "Kit/Base/KImageHandler.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// One object serves as both the I/O and the error pointer of libpng. The position at never passes
// size, so size - at cannot wrap.
struct PngReading {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    char error[200] = {};
};

void readBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
    // Compared with what is left rather than as at + count, which could overflow. png_error does
    // not return, so the copy below runs only when all count bytes are there.
    if (count > reading->size - reading->at)
        png_error(png, "the file ends early");
    std::memcpy(out, reading->data + reading->at, count);
    reading->at += count;
}

// libpng requires an error handler that does not come back. The text is copied, cut to 199
// characters if longer, because the message may not outlive the jump to the setjmp in readPng.
[[noreturn]] void stopReading(png_structp png, png_const_charp message)
{
    auto* reading = static_cast<PngReading*>(png_get_error_ptr(png));
    std::snprintf(reading->error, sizeof reading->error, "%s", message != nullptr ? message : "unknown error");
    png_longjmp(png, 1);
}

// An empty handler is passed because libpng prints warnings to stderr when it is given none.
void ignoreWarning(png_structp, png_const_charp) {}

// The header, then, once accept(width, height) allows it, the rows into
// pixels (sized by the caller through allocate). Only plain data lives in
// this frame across the jump.
struct PngRows {
    png_uint_32 width = 0, height = 0;
    bool alpha = false;
    // Called once the header is read and before anything is sized from it; false ends the read
    // with result 0.
    bool (*accept)(void* owner, png_uint_32 width, png_uint_32 height) = nullptr;
    uint8_t* (*allocate)(void* owner, size_t bytes) = nullptr;
    void* owner = nullptr;
    // The row table is held here and not in a local of readPng, so its value is still defined
    // after the long jump and the error path can free it.
    png_bytep* rows = nullptr;
};

// 1 read, 0 refused by accept, -1 a libpng error (its text in reading.error).
int readPng(PngReading& reading, PngRows& out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, stopReading, ignoreWarning);
    if (png == nullptr) {
        std::snprintf(reading.error, sizeof reading.error, "out of memory");
        return -1;
    }
    png_infop info = png_create_info_struct(png);
    // Two failures share this branch: no info struct, or a later long jump from stopReading. If
    // the jump comes before the row table exists, rows is still null and delete[] does nothing.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        delete[] out.rows;
        out.rows = nullptr;
        return -1;
    }
    png_set_read_fn(png, &reading, readBytes);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    // A tRNS chunk counts as alpha too, so a palette or grey picture with transparent entries is
    // reported as having it.
    out.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (!out.accept(out.owner, out.width, out.height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    // Turns palettes into RGB, grey of fewer than 8 bits into 8 bits, and a tRNS chunk into an
    // alpha channel.
    png_set_expand(png);
    // Rounds to the nearest 8-bit value instead of dropping the low byte: a 16-bit 255 becomes 1,
    // not 0.
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Only pictures without alpha need the filler byte; with the steps above, every picture then
    // has four channels.
    if (!out.alpha)
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Must be asked for before png_read_update_info; png_read_image then merges the passes of an
    // interlaced file into full rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t stride = size_t(out.width) * 4;
    // The buffer is sized for 4 bytes per pixel, so any other row length would make libpng write
    // outside its row. The error goes through stopReading to the branch above.
    if (png_get_rowbytes(png, info) != stride)
        png_error(png, "unexpected row layout");
    uint8_t* pixels = out.allocate(out.owner, stride * out.height);
    out.rows = new png_bytep[out.height];
    for (png_uint_32 y = 0; y < out.height; ++y)
        out.rows[y] = pixels + stride * y;
    // The pixel memory belongs to the caller's record, so an error during this call leaves only
    // the row table and the libpng structs to free.
    png_read_image(png, out.rows);
    png_destroy_read_struct(&png, &info, nullptr);
    delete[] out.rows;
    out.rows = nullptr;
    return 1;
}

} // namespace

bool KImageHandlerPNG::decode(const uint8_t* data, size_t size, KImageRecord& record)
{
    if (!data)
        return fail("not a readable PNG: no data");
    // The length is tested first because png_sig_cmp reads eight bytes.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return fail("not a readable PNG: no PNG signature");
    PngReading reading;
    reading.data = data;
    reading.size = size;
    PngRows rows;
    record.pixels.clear();
    struct Target {
        KImageHandlerPNG* handler;
        KImageRecord* record;
    } target {this, &record};
    rows.owner = &target;
    // Lambdas without captures convert to the plain function pointers PngRows holds; the handler
    // and the record travel through owner instead.
    rows.accept = [](void* owner, png_uint_32 width, png_uint_32 height) {
        return static_cast<Target*>(owner)->handler->checkSize(width, height);
    };
    rows.allocate = [](void* owner, size_t bytes) {
        std::vector<uint8_t>& pixels = static_cast<Target*>(owner)->record->pixels;
        pixels.assign(bytes, 0);
        return pixels.data();
    };
    const int read = readPng(reading, rows);
    if (read == 0)
        return false;
    // A damaged file may have filled some rows already, so the partial picture is dropped. The
    // record's size and format are set only after success.
    if (read < 0) {
        record.pixels.clear();
        return fail("damaged PNG: %s", reading.error);
    }
    record.width = static_cast<int>(rows.width);
    record.height = static_cast<int>(rows.height);
    record.format = KImageFormat::RGBA8;
    record.hasAlpha = rows.alpha;
    return true;
}

bool KImageHandlerPNG::encode(const KImageRecord& record, std::vector<uint8_t>& out)
{
    if (record.format != KImageFormat::RGBA8)
        return fail("only RGBA pictures can be written as PNG");
    if (!checkSize(record.width, record.height))
        return false;
    if (record.pixels.size() < size_t(record.width) * size_t(record.height) * 4)
        return fail("fewer pixels than %d x %d", record.width, record.height);

    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(record.width);
    image.height = static_cast<png_uint_32>(record.height);
    image.format = record.hasAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb;
    const uint8_t* source = record.pixels.data();
    // PNG_FORMAT_RGB expects three bytes per pixel, so the fourth byte is left out: pixel 2 moves
    // from offset 8 to offset 6.
    if (!record.hasAlpha) {
        rgb.resize(size_t(record.width) * size_t(record.height) * 3);
        for (size_t i = 0, n = rgb.size() / 3; i < n; ++i)
            for (int c = 0; c < 3; ++c)
                rgb[i * 3 + c] = source[i * 4 + c];
        source = rgb.data();
    }
    // With a null buffer the call only works out the length needed. The row stride of 0 says that
    // rows follow each other without gaps.
    png_alloc_size_t length = 0;
    if (!png_image_write_to_memory(&image, nullptr, &length, 0, source, 0, nullptr))
        return fail("PNG encoding failed: %s", image.message);
    out.resize(length);
    if (!png_image_write_to_memory(&image, out.data(), &length, 0, source, 0, nullptr)) {
        out.clear();
        return fail("PNG encoding failed: %s", image.message);
    }
    // The second call sets length to the bytes really written, so the buffer is trimmed to that.
    out.resize(length);
    return true;
}
