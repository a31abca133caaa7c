/*
 * Resolves a family name to a typeface by exact, case-sensitive alias, asking the asset manager
 * first and the default manager second.
 */
#include "platform/canvas/textlayout/FontCollection.h"

namespace skia::textlayout
{

std::size_t TypefaceFontProvider::registerTypeface(sk_sp<SkTypeface> typeface, SkString const& alias)
{
    // Registering an alias again replaces its typeface, so the count returned does not grow.
    if (typeface != nullptr)
        fTypefaces[std::string(alias.c_str())] = std::move(typeface);
    return fTypefaces.size();
}

sk_sp<SkTypeface> TypefaceFontProvider::typefaceForAlias(std::string const& family) const
{
    auto found = fTypefaces.find(family);
    return found == fTypefaces.end() ? nullptr : found->second;
}

sk_sp<SkTypeface> FontCollection::findTypeface(std::string const& family) const
{
    // A manager that is not set is skipped.
    if (fAsset != nullptr)
        if (auto typeface = fAsset->typefaceForAlias(family))
            return typeface;
    if (fDefault != nullptr)
        return fDefault->typefaceForAlias(family);
    return nullptr;
}

} // namespace skia::textlayout
