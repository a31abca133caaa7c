/*
 * Each preference is loaded by init, which opens its domain, lets load turn the stored form into a
 * valid value or the default, keeps that in memory and enters the object in the map. load repairs
 * the store as it goes, so a later run reads a form that validates to itself. set takes the
 * reverse path, memory first and then the store, and reopens the domain from the names init kept,
 * so init must come first.
 */
#include "ui/toolkit/resources/WMKUserPrefs.h"

#include "platform/prefs/WMKPreferences.h"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace juce
{

namespace
{

/** The store of one domain: the maker's, or the product's (the maker's + "." + the product number). */
WMKPreferences openDomain(WMKUserPrefs::Domains const& domains, WMKUserPrefs::PrefScope scope)
{
    return WMKPreferences(domains.maker,
                          scope == WMKUserPrefs::PrefScope::Product ? domains.productNumber : std::string());
}

// Takes the entry by reference because load looks at its found flag after this read.
template <typename S>
S readStored(PrefType& entry)
{
    if constexpr (std::is_same_v<S, int>)
        return entry.readInt();
    else
        return entry.readString();
}

template <typename S>
void writeStored(PrefType entry, S const& stored)
{
    if constexpr (std::is_same_v<S, int>)
        entry.writeInt(stored);
    else
        entry.writeString(stored);
}

/**
    The value that `entry` gives the preference. Whatever is written goes to
    the preference's own domain `own`, also when `entry` lies in the maker's
    domain during the fall-back pass: that domain is only read.
*/
template <typename E, typename S>
E load(WMKUserPrefs::Pref<E, S> const& pref, PrefType entry, WMKPreferences& own, bool fallbackAllowed,
       WMKUserPrefs::Prefs identity)
{
    S const stored = readStored<S>(entry);
    if (entry.found)
    {
        // A form is valid when it survives the round trip through validate and toStored. A stored
        // DarkMode of 7 validates to Auto, which is stored as 2; 2 differs from 7, so 2 is
        // written. A stored 1 comes back as 1 and nothing is written.
        E const value = pref.validate(stored);
        S const valid = pref.toStored(value);
        if (valid != stored)
            writeStored(PrefType(own, pref.getKey()), valid);
        return value;
    }
    // Only the advanced pane's setting, missing in the product's domain, may come from the maker's.
    if (fallbackAllowed && identity == WMKUserPrefs::Prefs::AlwaysOpenAdvPane
        && pref.scope() == WMKUserPrefs::PrefScope::Product)
    {
        // The second pass runs with fallbackAllowed false, which ends the recursion after one
        // step. A valid maker's value is returned without being copied to the product's domain, so
        // the next load falls back again; an invalid or missing one puts a value in the product's
        // domain.
        WMKPreferences maker = openDomain(pref.domains(), WMKUserPrefs::PrefScope::Maker);
        return load(pref, PrefType(maker, pref.getKey()), own, false, identity);
    }
    E const value = pref.getDefault();
    writeStored(PrefType(own, pref.getKey()), pref.toStored(value));
    return value;
}

} // namespace

template <typename E, typename S>
void WMKUserPrefs::Pref<E, S>::init(Domains const& domains, PrefScope scope, Prefs identity,
                                    std::map<Prefs, PrefBase*>& map)
{
    // Both fields are set before load runs, since load reads them back through scope() and
    // domains() to decide on the fall-back.
    mDomains = domains;
    mScope = scope;
    WMKPreferences own = openDomain(mDomains, scope);
    mValue = load(*this, PrefType(own, getKey()), own, true, identity);
    map[identity] = this;
}

template <typename E, typename S>
void WMKUserPrefs::Pref<E, S>::set(E value)
{
    // An enumerated value outside its range is stored as given and replaced by the default only at
    // the next load.
    mValue = value;
    WMKPreferences domain = openDomain(mDomains, mScope);
    writeStored(PrefType(domain, getKey()), toStored(mValue));
}

WMKUserPrefs::WMKUserPrefs(Domains const& domains)
{
    // The calls stand in the body because init uses virtual functions of members that must be
    // fully constructed. Their order does not matter to the map, which sorts by identity.
    mAlwaysOpenAdvPane.init(domains, PrefScope::Product, Prefs::AlwaysOpenAdvPane, mPrefMap);
    mDarkMode.init(domains, PrefScope::Maker, Prefs::DarkMode, mPrefMap);
    mDoubleClickKeyEntry.init(domains, PrefScope::Maker, Prefs::DoubleClickKeyEntry, mPrefMap);
    mGPUAcceleration.init(domains, PrefScope::Maker, Prefs::GPUAcceleration, mPrefMap);
    mLanguage.init(domains, PrefScope::Maker, Prefs::Language, mPrefMap);
    mMetering.init(domains, PrefScope::Maker, Prefs::Metering, mPrefMap);
    mScrolling.init(domains, PrefScope::Maker, Prefs::Scrolling, mPrefMap);
    mTooltips.init(domains, PrefScope::Maker, Prefs::Tooltips, mPrefMap);
    mUIScale.init(domains, PrefScope::Product, Prefs::UIScale, mPrefMap);
    mHoverMarkers.init(domains, PrefScope::Maker, Prefs::HoverMarkers, mPrefMap);
    mGranularity.init(domains, PrefScope::Maker, Prefs::Granularity, mPrefMap);
}

std::string WMKUserPrefs::enabledLabel(int value)
{
    return value != 0 ? "Enabled" : "Disabled";
}

std::string WMKUserPrefs::windowSizeLabel(int percent)
{
    char const* base = "Custom";
    // Names need an exact match: 100 gives "Standard (1.0x)", but 101 gives "Custom (1.0x)".
    switch (percent)
    {
        case 80: base = "Small"; break;
        case 100: base = "Standard"; break;
        case 120: base = "Large"; break;
        case 140: base = "Extra Large"; break;
        case 200: base = "XXL"; break;
        default: break;
    }
    // The multiplier in tenths, in single precision with every step rounded:
    // 105 % gives 10.499999 tenths and so "1.0x", 85 % gives 8.5 and "0.9x".
    // Half away from zero, by adding just under a half with x's sign.
    float const tenths = (static_cast<float>(percent) / 100.0f) / 0.1f;
    float const rounded = std::trunc(tenths + std::copysign(0.49999997f, tenths));
    float const multiplier = rounded * 0.1f;
    // The longest result, for the extreme int values, has a sign, eight digits, the point and one
    // decimal, so the conversion always fits. to_chars writes no terminator, hence the explicit
    // end below.
    char digits[64];
    auto const written = std::to_chars(digits, digits + sizeof(digits), multiplier, std::chars_format::fixed, 1);
    return std::string(base) + " (" + std::string(digits, written.ptr) + "x)";
}

WMKLanguage::Language WMKUserPrefs::languageNamed(std::string const& stored, WMKLanguage::Language fallback)
{
    // The comparison is case-sensitive; for a name that matches nothing, load overwrites the
    // stored text with the fallback's name.
    for (WMKLanguage::Language language : WMKLanguage::kAllLanguages)
        if (WMKLanguage::name(language) == stored)
            return language;
    return fallback;
}

// init and set are defined in this source file, so each value and storage pair in use needs its
// instantiation here; a preference with a new pair fails to link without one.
template class WMKUserPrefs::Pref<WMKUserPrefs::AlwaysOpenAdvPane, int>;
template class WMKUserPrefs::Pref<WMKUserPrefs::DarkMode, int>;
template class WMKUserPrefs::Pref<WMKUserPrefs::Metering, int>;
template class WMKUserPrefs::Pref<WMKUserPrefs::DoubleClickKeyEntry, int>;
template class WMKUserPrefs::Pref<WMKUserPrefs::Scrolling, int>;
template class WMKUserPrefs::Pref<WMKUserPrefs::Tooltips, int>;
template class WMKUserPrefs::Pref<int, int>;
template class WMKUserPrefs::Pref<WMKLanguage::Language, std::string>;
template class WMKUserPrefs::Pref<WMKUserPrefs::HoverMarkers, int>;
template class WMKUserPrefs::Pref<WMKUserPrefs::Granularity, int>;
template class WMKUserPrefs::Pref<WMKUserPrefs::GPUAcceleration, int>;

} // namespace juce
