// JPEG through libjpeg. libjpeg reports fatal errors by calling a routine
// that must not return; ours jumps back to the decoder with the message. No
// object with a destructor is created between the jump target and the calls
// that may jump.
#include "Kit/Base/KImageHandler.h"

#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>

namespace {

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpOnError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->base.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (corrupt but decodable data) are not printed.
void ignoreMessage(j_common_ptr) {}

} // namespace

bool KImageHandlerJPEG::decode(const uint8_t* data, size_t size, KImageRecord& record)
{
    if (!data || size < 4)
        return fail("not a JPEG: too short");
    // The row buffer lives outside the function that jumps, so the jump never
    // leaves it in an undefined state.
    std::vector<uint8_t> row;
    return decodeRows(data, size, record, row);
}

bool KImageHandlerJPEG::decodeRows(const uint8_t* data, size_t size, KImageRecord& record, std::vector<uint8_t>& row)
{
    jpeg_decompress_struct info {};
    JpegErrors errors {};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpOnError;
    errors.base.output_message = ignoreMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        record.pixels.clear();
        return fail("damaged JPEG: %s", errors.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!checkSize(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);

    size_t width = info.output_width;
    record.pixels.assign(width * info.output_height * 4, 255);
    row.resize(width * 3);
    while (info.output_scanline < info.output_height) {
        uint8_t* out = record.pixels.data() + size_t(info.output_scanline) * width * 4;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (size_t x = 0; x < width; ++x) {
            out[x * 4 + 0] = row[x * 3 + 0];
            out[x * 4 + 1] = row[x * 3 + 1];
            out[x * 4 + 2] = row[x * 3 + 2];
        }
    }
    jpeg_finish_decompress(&info);
    record.width = static_cast<int>(info.output_width);
    record.height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    record.format = KImageFormat::RGBA8;
    record.hasAlpha = false;
    return true;
}
