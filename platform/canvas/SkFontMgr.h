#pragma once

// Font managers: where typefaces are found by family name. The default one
// stands for the system's fonts (through the text layer's private fontconfig
// configuration); paragraph layout also uses a provider of typefaces
// registered under aliases (textlayout/TypefaceFontProvider.h).

#include "platform/canvas/SkRefCnt.h"
#include "platform/canvas/SkTypeface.h"

#include <string>

/** Weight (100 to 900), width (1 to 9) and slant of a requested face. */
class SkFontStyle
{
public:
    enum Slant { kUpright_Slant, kItalic_Slant, kOblique_Slant };
    enum Weight { kNormal_Weight = 400, kBold_Weight = 700 };
    enum Width { kNormal_Width = 5 };

    constexpr SkFontStyle(int weight, int width, Slant slant) : fWeight(weight), fWidth(width), fSlant(slant) {}
    constexpr SkFontStyle() : SkFontStyle(kNormal_Weight, kNormal_Width, kUpright_Slant) {}
    static constexpr SkFontStyle Bold() { return SkFontStyle(kBold_Weight, kNormal_Width, kUpright_Slant); }

    int weight() const { return fWeight; }
    int width() const { return fWidth; }
    Slant slant() const { return fSlant; }

private:
    int fWeight;
    int fWidth;
    Slant fSlant;
};

class SkFontMgr : public SkRefCnt
{
public:
    /** The system's fonts. */
    static sk_sp<SkFontMgr> RefDefault();

    ~SkFontMgr() override;

    /** The typeface registered under a family name; null when the manager
        knows no such family (the system's manager registers none: it serves
        fallback). */
    virtual sk_sp<SkTypeface> typefaceForAlias(std::string const& family) const;

protected:
    SkFontMgr();
};
