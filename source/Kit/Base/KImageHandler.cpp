/*
 * Picks a decoder from a name's extension, runs it on bytes already in memory and leaves the
 * caller either a filled record or an empty one with a reason. The decoders share fail and
 * checkSize, which store that reason in error_ and return false; decodeFile copies it out before
 * its handler is destroyed. decompress is static and has no error_ to fill, so its result alone
 * reports failure.
 */
#include "Kit/Base/KImageHandler.h"

#include <squish.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace {

std::string lowerExtension(std::string_view name)
{
    size_t dot = name.find_last_of('.');
    size_t slash = name.find_last_of("/\\");
    // A dot before the last slash belongs to a folder, so "a.b/c" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot))
        return {};
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace

bool KImageHandler::encode(const KImageRecord&, std::vector<uint8_t>&)
{
    return fail("The method or operation is not implemented.");
}

bool KImageHandler::fail(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    // Longer messages are cut to 255 characters and still terminated.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    error_ = text;
    return false;
}

bool KImageHandler::checkSize(int64_t width, int64_t height)
{
    if (width < 1 || height < 1)
        return fail("empty picture (%lld x %lld)", static_cast<long long>(width), static_cast<long long>(height));
    // The side checks run first, so the 64-bit product is at most 2^28 and cannot overflow. 16384
    // x 4096 is exactly kMaxPixels and passes; 16384 x 4097 is refused.
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return fail("picture too large (%lld x %lld)", static_cast<long long>(width), static_cast<long long>(height));
    return true;
}

std::unique_ptr<KImageHandler> KImageHandler::forName(std::string_view name, KImageDecodeOptions options)
{
    std::string extension = lowerExtension(name);
    if (extension == "png")
        return std::make_unique<KImageHandlerPNG>();
    if (extension == "jpg" || extension == "jpeg")
        return std::make_unique<KImageHandlerJPEG>();
    if (extension == "tga")
        return std::make_unique<KImageHandlerTGA>();
    if (extension == "dds")
        return std::make_unique<KImageHandlerDDS>(options.keepCompressed);
    if (extension == "bid")
        return std::make_unique<KImageHandlerBID>();
    if (extension == "pvr")
        return std::make_unique<KImageHandlerPVR>();
    if (extension == "pkm")
        return std::make_unique<KImageHandlerPKM>();
    return nullptr;
}

bool KImageHandler::decodeFile(std::string_view name, const uint8_t* data, size_t size, KImageRecord& record,
                               std::string& error, KImageDecodeOptions options)
{
    record = KImageRecord();
    auto handler = forName(name, options);
    if (!handler) {
        error = "no decoder for the extension of " + std::string(name);
        return false;
    }
    if (!handler->decode(data, size, record)) {
        error = handler->error();
        // A decoder may have set the size or format before it failed, so the partly filled record
        // is thrown away.
        record = KImageRecord();
        return false;
    }
    return true;
}

bool KImageHandler::decompress(KImageRecord& record)
{
    int flags = 0;
    switch (record.format) {
    case KImageFormat::RGBA8: return true;
    case KImageFormat::DXT1: flags = squish::kDxt1; break;
    case KImageFormat::DXT3: flags = squish::kDxt3; break;
    case KImageFormat::DXT5: flags = squish::kDxt5; break;
    }
    // Partial blocks count as whole ones: 5 x 5 pixels take 2 x 2 blocks, 32 bytes in DXT1.
    size_t needed = static_cast<size_t>(squish::GetStorageRequirements(record.width, record.height, flags));
    if (record.width < 1 || record.height < 1 || record.pixels.size() < needed)
        return false;
    std::vector<uint8_t> pixels(size_t(record.width) * size_t(record.height) * 4);
    // The blocks are still being read while pixels are written, so the output needs its own buffer
    // and replaces the blocks afterwards.
    squish::DecompressImage(pixels.data(), record.width, record.height, record.pixels.data(), flags);
    record.pixels = std::move(pixels);
    record.format = KImageFormat::RGBA8;
    return true;
}

bool KImageHandler::encodePng(const KImageRecord& record, std::vector<uint8_t>& out, std::string& error)
{
    KImageHandlerPNG png;
    if (png.encode(record, out))
        return true;
    error = png.error();
    return false;
}
