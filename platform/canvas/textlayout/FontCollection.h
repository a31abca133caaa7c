#pragma once

// Where paragraph text finds its typefaces: an asset manager of typefaces
// registered under aliases, then the default (system) manager for families
// it does not know and for characters the typefaces lack.
//
// Built once and then only read, from any thread.

#include "platform/canvas/SkFontMgr.h"
#include "platform/canvas/SkRefCnt.h"
#include "platform/canvas/SkString.h"
#include "platform/canvas/SkTypeface.h"

#include <map>
#include <string>

namespace skia::textlayout
{

/** Typefaces registered under family aliases. Registration happens before
    the provider is shared; lookups only read. */
class TypefaceFontProvider : public SkFontMgr
{
public:
    /** Registers the typeface under the alias (a null typeface is ignored);
        returns the number of typefaces registered. */
    std::size_t registerTypeface(sk_sp<SkTypeface> typeface, SkString const& alias);

    sk_sp<SkTypeface> typefaceForAlias(std::string const& family) const override;

private:
    std::map<std::string, sk_sp<SkTypeface>> fTypefaces;
};

class FontCollection : public SkRefCnt
{
public:
    FontCollection() = default;

    void setAssetFontManager(sk_sp<SkFontMgr> fontManager) { fAsset = std::move(fontManager); }
    void setDefaultFontManager(sk_sp<SkFontMgr> fontManager) { fDefault = std::move(fontManager); }

private:
    friend class ParagraphBuilder;
    /** The typeface of a family: the asset manager's, else the default
        manager's; null means the system's default face. */
    sk_sp<SkTypeface> findTypeface(std::string const& family) const;

    sk_sp<SkFontMgr> fAsset;
    sk_sp<SkFontMgr> fDefault;
};

} // namespace skia::textlayout
