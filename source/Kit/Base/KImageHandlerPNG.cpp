// PNG through libpng's simplified interface, which handles every colour type,
// bit depth, palette and transparency chunk and reports errors as text
// instead of jumping out of our code.
#include "Kit/Base/KImageHandler.h"

#include <png.h>

bool KImageHandlerPNG::decode(const uint8_t* data, size_t size, KImageRecord& record)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!data || !png_image_begin_read_from_memory(&image, data, size))
        return fail("not a readable PNG: %s", data ? image.message : "no data");
    if (!checkSize(image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    record.pixels.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, record.pixels.data(), 0, nullptr)) {
        record.pixels.clear();
        return fail("damaged PNG: %s", image.message);
    }
    record.width = static_cast<int>(image.width);
    record.height = static_cast<int>(image.height);
    record.format = KImageFormat::RGBA8;
    record.hasAlpha = alpha;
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
    if (!record.hasAlpha) {
        rgb.resize(size_t(record.width) * size_t(record.height) * 3);
        for (size_t i = 0, n = rgb.size() / 3; i < n; ++i)
            for (int c = 0; c < 3; ++c)
                rgb[i * 3 + c] = source[i * 4 + c];
        source = rgb.data();
    }
    png_alloc_size_t length = 0;
    if (!png_image_write_to_memory(&image, nullptr, &length, 0, source, 0, nullptr))
        return fail("PNG encoding failed: %s", image.message);
    out.resize(length);
    if (!png_image_write_to_memory(&image, out.data(), &length, 0, source, 0, nullptr)) {
        out.clear();
        return fail("PNG encoding failed: %s", image.message);
    }
    out.resize(length);
    return true;
}
