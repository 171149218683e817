// KGraphic::getDecodedImage: the pixels of a picture loaded with
// K_PICTURE_KEEP_IMAGE, for work on the processor (an effect that cuts a
// hole into a picture, a canvas). Compressed DDS pages are decompressed on a
// copy; the kit's pixels are RGBA throughout, so no channel is swapped.
#include "Kit/KGraphic.h"

bool KGraphic::getDecodedImage(KImageRecord& out) const
{
    const KImageRecord* image = getImage();
    if (image == nullptr || image->width <= 0 || image->height <= 0)
        return false;
    out = *image;
    if (out.isCompressed() && !KImageHandler::decompress(out))
        return false;
    return out.pixels.size() >= static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4;
}
