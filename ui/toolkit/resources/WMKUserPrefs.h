#pragma once

#include "ui/toolkit/text/WMKLanguage.h"

#include <cstdint>
#include <map>
#include <string>

namespace juce
{

/**
    The user's eleven interface preferences. Each is an object that knows its
    key in the preference store, its menu title, the labels of its values, its
    default, how a stored form is validated and how a value is stored.

    The store is read once, when the preferences are constructed: a missing,
    mistyped or unrecognised stored value is replaced in the store by the
    default or by its validated form, a valid one is left alone. Afterwards the
    values live in memory (each member's `value()`); `set` writes a new value
    through and saves its domain. AlwaysOpenAdvPane and UIScale live in the
    product's domain, the others in the maker's; only AlwaysOpenAdvPane, when
    missing in the product's domain, falls back to the maker's (read only).
    The owner names both domains at construction (Domains).

    Message thread only; no lock, no atomics. Not copied: the map points at
    the members.
*/
class WMKUserPrefs
{
public:
    /** Where a preference lives. */
    enum class PrefScope : int32_t
    {
        Maker = 0,
        Product = 1,
    };

    /** The product's names of the two preference domains. */
    struct Domains
    {
        /** The maker's domain, a reverse-DNS name. */
        std::string maker;
        /** The product's domain is the maker's, ".", then this number. */
        std::string productNumber;
    };

    /** Identity of each preference. */
    enum class Prefs : int
    {
        AlwaysOpenAdvPane = 0,
        DarkMode = 1,
        Metering = 2,
        DoubleClickKeyEntry = 3,
        Scrolling = 4,
        Tooltips = 5,
        UIScale = 6,
        Language = 7,
        HoverMarkers = 8,
        Granularity = 9,
        GPUAcceleration = 10,
    };

    // The values of the enumerated preferences.
    enum class AlwaysOpenAdvPane : uint8_t { Closed = 0, Open = 1 };
    enum class DarkMode : int32_t { Off = 0, On = 1, Auto = 2 };
    enum class Metering : uint8_t { Disabled = 0, Enabled = 1 };
    enum class DoubleClickKeyEntry : int32_t { SingleClick = 0, DoubleClick = 1 };
    enum class Scrolling : uint8_t { Disabled = 0, Enabled = 1 };
    enum class Tooltips : uint8_t { Disabled = 0, Enabled = 1 };
    enum class HoverMarkers : uint8_t { Disabled = 0, Enabled = 1 };
    enum class Granularity : int32_t { Standard = 0, Coarse = 1 };
    /** Stored and labelled; Linux has no GPU drawing mode, so it selects nothing. */
    enum class GPUAcceleration : int32_t { Reduced = 0, Enabled = 1 };

    /** A preference handled without its value type (menus, the map). */
    class PrefBase
    {
    public:
        virtual ~PrefBase() = default;
        /** The key under which the value is stored. */
        virtual std::string getKey() const = 0;
        /** The title shown in menus. */
        virtual std::string getTitle() const = 0;
        /** The label of the current value. */
        virtual std::string getValueLabel() const = 0;
        /** The label of any value; depends on the argument only. */
        virtual std::string getLabelFor(int value) const = 0;
    };

    /** A preference whose value has type E and is stored as S (int or std::string). */
    template <typename E, typename S>
    class Pref : public PrefBase
    {
    public:
        std::string getValueLabel() const final { return this->getLabelFor(static_cast<int>(mValue)); }

        virtual E getDefault() const = 0;
        /** The value a stored form stands for; an unrecognised form gives the default. */
        virtual E validate(S const& stored) const = 0;
        virtual S toStored(E value) const = 0;

        /** Loads the value from the store of `domains`, then enters the preference in `map` under `identity`. */
        void init(Domains const& domains, PrefScope scope, Prefs identity, std::map<Prefs, PrefBase*>& map);

        /** Keeps `value` as it is (no validation), writes it and saves its domain, even when unchanged. */
        void set(E value);

        /** The value in memory: the loaded one, or the last one set. */
        E value() const noexcept { return mValue; }
        /** The domain the preference lives in. */
        PrefScope scope() const noexcept { return mScope; }
        /** The names of the domains, as init was given them. */
        Domains const& domains() const noexcept { return mDomains; }

    private:
        Domains mDomains;
        PrefScope mScope = PrefScope::Maker;
        E mValue{};
    };

    template <typename E, typename S>
    class AlwaysOpenAdvPanePref final : public Pref<E, S>
    {
    public:
        std::string getKey() const override { return "AlwaysOpenAdvPane"; }
        std::string getTitle() const override { return "Advanced Pane"; }
        std::string getLabelFor(int value) const override { return value != 0 ? "Open in New Instances" : "Closed in New Instances"; }
        E getDefault() const override { return E::Closed; }
        E validate(S const& stored) const override { return choiceOrDefault(stored, 1, getDefault()); }
        S toStored(E value) const override { return static_cast<S>(value); }
    };

    template <typename E, typename S>
    class DarkModePref final : public Pref<E, S>
    {
    public:
        std::string getKey() const override { return "DarkMode"; }
        std::string getTitle() const override { return "Dark Mode"; }
        std::string getLabelFor(int value) const override { return value == 0 ? "Off" : value == 2 ? "Auto" : "On"; }
        E getDefault() const override { return E::Auto; }
        E validate(S const& stored) const override { return choiceOrDefault(stored, 2, getDefault()); }
        S toStored(E value) const override { return static_cast<S>(value); }
    };

    template <typename E, typename S>
    class MeteringPref final : public Pref<E, S>
    {
    public:
        std::string getKey() const override { return "Metering"; }
        std::string getTitle() const override { return "Enable Metering"; }
        std::string getLabelFor(int value) const override { return enabledLabel(value); }
        E getDefault() const override { return E::Enabled; }
        E validate(S const& stored) const override { return choiceOrDefault(stored, 1, getDefault()); }
        S toStored(E value) const override { return static_cast<S>(value); }
    };

    template <typename E, typename S>
    class DoubleClickKeyEntryPref final : public Pref<E, S>
    {
    public:
        std::string getKey() const override { return "DoubleClickKeyEntry"; }
        std::string getTitle() const override { return "Keyboard Focus"; }
        std::string getLabelFor(int value) const override { return value == 1 ? "Double-Click" : "Single-Click"; }
        E getDefault() const override { return E::SingleClick; }
        E validate(S const& stored) const override { return choiceOrDefault(stored, 1, getDefault()); }
        S toStored(E value) const override { return static_cast<S>(value); }
    };

    template <typename E, typename S>
    class ScrollingPref final : public Pref<E, S>
    {
    public:
        std::string getKey() const override { return "Scrolling"; }
        std::string getTitle() const override { return "Enable Scroll Input"; }
        std::string getLabelFor(int value) const override { return enabledLabel(value); }
        E getDefault() const override { return E::Enabled; }
        E validate(S const& stored) const override { return choiceOrDefault(stored, 1, getDefault()); }
        S toStored(E value) const override { return static_cast<S>(value); }
    };

    template <typename E, typename S>
    class TooltipsPref final : public Pref<E, S>
    {
    public:
        std::string getKey() const override { return "Tooltips"; }
        std::string getTitle() const override { return "Enable Tooltips"; }
        std::string getLabelFor(int value) const override { return enabledLabel(value); }
        E getDefault() const override { return E::Enabled; }
        E validate(S const& stored) const override { return choiceOrDefault(stored, 1, getDefault()); }
        S toStored(E value) const override { return static_cast<S>(value); }
    };

    /** The window size in percent; every integer is valid. */
    template <typename E, typename S>
    class UIScalePref final : public Pref<E, S>
    {
    public:
        std::string getKey() const override { return "UIScale"; }
        std::string getTitle() const override { return "Window Size"; }
        /** "Small (0.8x)" ... "XXL (2.0x)" for the five named sizes, "Custom (1.5x)" for others. */
        std::string getLabelFor(int value) const override { return windowSizeLabel(value); }
        E getDefault() const override { return 100; }
        E validate(S const& stored) const override { return stored; }
        S toStored(E value) const override { return value; }
    };

    /** Stored as the language's name, matched exactly in the order of WMKLanguage::kAllLanguages. */
    template <typename E, typename S>
    class LanguagePref final : public Pref<E, S>
    {
    public:
        std::string getKey() const override { return "Language"; }
        std::string getTitle() const override { return "Language"; }
        std::string getLabelFor(int value) const override { return WMKLanguage::name(static_cast<E>(value)); }
        E getDefault() const override { return E::None; }
        E validate(S const& stored) const override { return languageNamed(stored, getDefault()); }
        S toStored(E value) const override { return WMKLanguage::name(value); }
    };

    template <typename E, typename S>
    class HoverMarkersPref final : public Pref<E, S>
    {
    public:
        std::string getKey() const override { return "HoverMarkers"; }
        std::string getTitle() const override { return "Enable Hover Markers"; }
        std::string getLabelFor(int value) const override { return enabledLabel(value); }
        E getDefault() const override { return E::Enabled; }
        E validate(S const& stored) const override { return choiceOrDefault(stored, 1, getDefault()); }
        S toStored(E value) const override { return static_cast<S>(value); }
    };

    template <typename E, typename S>
    class GranularityPref final : public Pref<E, S>
    {
    public:
        std::string getKey() const override { return "Granularity"; }
        std::string getTitle() const override { return "Control Granularity"; }
        std::string getLabelFor(int value) const override { return value == 1 ? "Coarse" : "Standard"; }
        E getDefault() const override { return E::Standard; }
        E validate(S const& stored) const override { return choiceOrDefault(stored, 1, getDefault()); }
        S toStored(E value) const override { return static_cast<S>(value); }
    };

    template <typename E, typename S>
    class GPUAccelerationPref final : public Pref<E, S>
    {
    public:
        std::string getKey() const override { return "GPUAcceleration"; }
        std::string getTitle() const override { return "GPU Acceleration"; }
        std::string getLabelFor(int value) const override { return value == 1 ? "Enabled" : "Reduced"; }
        /** Fixed for the process; with no GPU mode to probe on Linux it is Enabled. */
        E getDefault() const override { return E::Enabled; }
        E validate(S const& stored) const override { return choiceOrDefault(stored, 1, getDefault()); }
        S toStored(E value) const override { return static_cast<S>(value); }
    };

    /** Loads every preference from `domains`; afterwards each holds a valid value and the map holds all eleven. */
    explicit WMKUserPrefs(Domains const& domains);

    WMKUserPrefs(WMKUserPrefs const&) = delete;
    WMKUserPrefs& operator=(WMKUserPrefs const&) = delete;

    AlwaysOpenAdvPanePref<AlwaysOpenAdvPane, int> mAlwaysOpenAdvPane;
    DarkModePref<DarkMode, int> mDarkMode;
    LanguagePref<WMKLanguage::Language, std::string> mLanguage;
    MeteringPref<Metering, int> mMetering;
    DoubleClickKeyEntryPref<DoubleClickKeyEntry, int> mDoubleClickKeyEntry;
    GPUAccelerationPref<GPUAcceleration, int> mGPUAcceleration;
    ScrollingPref<Scrolling, int> mScrolling;
    TooltipsPref<Tooltips, int> mTooltips;
    GranularityPref<Granularity, int> mGranularity;
    UIScalePref<int, int> mUIScale;
    HoverMarkersPref<HoverMarkers, int> mHoverMarkers;

    /** Every preference by identity (not owning), in identity order. */
    std::map<Prefs, PrefBase*> const& prefMap() const noexcept { return mPrefMap; }

private:
    std::map<Prefs, PrefBase*> mPrefMap;

    /** "Enabled" for any non-zero value, else "Disabled". */
    static std::string enabledLabel(int value);

    /** `stored` as a value of E when it lies in 0 to `last` (compared unsigned), else `fallback`. */
    template <typename E>
    static E choiceOrDefault(int stored, int last, E fallback)
    {
        return static_cast<unsigned>(stored) <= static_cast<unsigned>(last) ? static_cast<E>(stored) : fallback;
    }

    /** The window-size label of a percentage. */
    static std::string windowSizeLabel(int percent);

    /** The first language of WMKLanguage::kAllLanguages named exactly `stored`, else `fallback`. */
    static WMKLanguage::Language languageNamed(std::string const& stored, WMKLanguage::Language fallback);
};

} // namespace juce
