/*
 * Manages the bitmap's pixel storage: a size that is not positive leaves the info and the pixels
 * empty together, and the two readers below take empty pixels to mean that there is nothing to
 * hand out.
 */
#include "platform/canvas/SkBitmap.h"

bool SkBitmap::tryAllocN32Pixels(int width, int height)
{
    if (width <= 0 || height <= 0) {
        fInfo = SkImageInfo();
        fPixels.clear();
        return false;
    }
    fInfo = SkImageInfo::MakeN32Premul(width, height);
    fPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    return true;
}

bool SkBitmap::peekPixels(SkPixmap* pixmap) const
{
    if (fPixels.empty())
        return false;
    if (pixmap)
        *pixmap = SkPixmap(fInfo, fPixels.data(), fInfo.minRowBytes());
    return true;
}

sk_sp<SkImage> SkBitmap::asImage() const
{
    if (fPixels.empty())
        return nullptr;
    return sk_sp<SkImage>(new SkImage(fInfo.width(), fInfo.height(), fPixels));
}
