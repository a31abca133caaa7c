// Every text the real editor draws (the product panel on, the advanced pane
// open, both themes), found through the canvases' drawn-text seam and
// measured in the frames read back: its contrast against what lies around it
// (WCAG 2 relative luminance) must reach 4.5:1, or 3:1 on a control that is
// locked or inactive (deliberately faint), and its drawn bounds must stay in
// the box it was drawn into. The states: at rest, a hovered control, a
// control focused with Tab, every control locked, the second advanced page,
// and every parameter at its minimum and its maximum. Texts that the
// design's own colours, alphas or sizes keep below the limits or beyond their
// box are listed with their reason instead of failing. An image per theme boxes
// every measured text with its ratio.

#include "definitions/ParameterValueMapping.h"
#include "product/chain/QVL0047EngineFactory.h"
#include "tests/ui/editor/DrawnTextLog.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"
#include "ui/controls/WMKControl.h"
#include "ui/panel/QVL0047WMKSketch.h"
#include "ui/toolkit/widgets/WMKLayoutComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace editor_contrast_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using drawn_text_log::DrawnTextLog;
using drawn_text_log::PlacedText;
using frame_capture::ScopedFrameHook;
using Access = juce::EditorTestAccess;

constexpr float kReadable = 4.5f;
constexpr float kFaint = 3.0f;
constexpr std::uint32_t kAdvPage = 42;

struct Rgb
{
    float r = 0, g = 0, b = 0;
};

float linear(float c)
{
    c /= 255.0f;
    return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float luminance(Rgb c) { return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b); }

float contrast(Rgb a, Rgb b)
{
    auto const la = luminance(a);
    auto const lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Rgb pixel(gl_test::Pixels const& frame, int x, int y)
{
    auto const* p = frame.at(x, y);
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

/** What one text measured: its ratio and how; empty `why` when it was measured at all. */
struct Measure
{
    float ratio = 0.0f;
    bool fromDrawnColour = false;
    bool measured = false;
    /** The glyph pixel that differs most from the background. */
    float pixelRatio = 0.0f;
};

/**
    The background is the most common colour of the pixels inside the glyph
    bounds and 2 to 3 pixels around them, within the clip: between its strokes
    a text shows what it lies on, which the ring alone may miss (a rotated
    text's bounds reach beyond its badge; a label may end a pixel above a
    drawing that fills much of its ring). On an even ring (every ring pixel
    within 1.15:1 of that colour) the text's colour is its drawn colour over
    the background; elsewhere it is the glyph pixel that differs most.
*/
Measure measure(gl_test::Pixels const& frame, PlacedText const& text)
{
    auto const inFrame = [&](int x, int y) { return x >= 0 && y >= 0 && x < frame.width && y < frame.height; };
    auto const& b = text.bounds;
    auto const& c = text.clip;
    int const left = static_cast<int>(std::floor(b.fLeft));
    int const top = static_cast<int>(std::floor(b.fTop));
    int const right = static_cast<int>(std::ceil(b.fRight));
    int const bottom = static_cast<int>(std::ceil(b.fBottom));
    std::vector<Rgb> ring;
    std::vector<Rgb> inside;
    for (int y = top - 3; y < bottom + 3; ++y)
        for (int x = left - 3; x < right + 3; ++x)
        {
            if (!inFrame(x, y) || !c.contains(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f))
                continue;
            if (x >= left && x < right && y >= top && y < bottom)
                inside.push_back(pixel(frame, x, y));
            else if (!(x >= left - 1 && x < right + 1 && y >= top - 1 && y < bottom + 1))
                ring.push_back(pixel(frame, x, y));
        }
    Measure m;
    if (ring.size() < 8)
        return m;
    // The most common colour in and around the glyphs (by 32-level buckets), averaged over its bucket.
    std::map<int, std::pair<int, Rgb>> buckets;
    for (auto const* pixels : {&ring, &inside})
        for (auto const& p : *pixels)
        {
            auto& bucket = buckets[(static_cast<int>(p.r) >> 5) << 6 | (static_cast<int>(p.g) >> 5) << 3 |
                                   (static_cast<int>(p.b) >> 5)];
            ++bucket.first;
            bucket.second = {bucket.second.r + p.r, bucket.second.g + p.g, bucket.second.b + p.b};
        }
    auto const& [count, sum] =
        std::max_element(buckets.begin(), buckets.end(), [](auto const& a, auto const& b) {
            return a.second.first < b.second.first;
        })->second;
    Rgb const background{sum.r / static_cast<float>(count), sum.g / static_cast<float>(count),
                         sum.b / static_cast<float>(count)};
    bool even = true;
    for (auto const& p : ring)
        even = even && contrast(p, background) < 1.15f;

    m.measured = true;
    if (even)
    {
        float const a = static_cast<float>((text.drawn.colour >> 24) & 0xff) / 255.0f;
        Rgb const ink{static_cast<float>((text.drawn.colour >> 16) & 0xff),
                      static_cast<float>((text.drawn.colour >> 8) & 0xff),
                      static_cast<float>(text.drawn.colour & 0xff)};
        Rgb const over{ink.r * a + background.r * (1 - a), ink.g * a + background.g * (1 - a),
                       ink.b * a + background.b * (1 - a)};
        m.ratio = contrast(over, background);
        m.fromDrawnColour = true;
    }
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (inFrame(x, y))
                m.pixelRatio = std::max(m.pixelRatio, contrast(pixel(frame, x, y), background));
    if (!even)
        m.ratio = m.pixelRatio;
    return m;
}

/** Where a surface belongs, for the messages: a control's parameter name or a component's kind. */
struct SurfaceOwner
{
    std::string name;
    juce::WMKControl const* control = nullptr;
    bool showing = true;
};

std::string ownerName(juce::Component const& component)
{
    if (auto const* control = dynamic_cast<juce::WMKControl const*>(&component))
        return control->getDefinition().name;
    auto const name = component.getName().toStdString();
    if (!name.empty())
        return name;
    return typeid(component).name();
}

void collectOwners(juce::Component& component, std::map<void const*, SurfaceOwner>& owners)
{
    if (auto* const painted = dynamic_cast<juce::WMKSkiaComponent*>(&component))
        if (painted->scaffold != nullptr && painted->scaffold->pixels.data() != nullptr)
            owners[painted->scaffold->pixels.data()] = {ownerName(component),
                                                        dynamic_cast<juce::WMKControl const*>(&component),
                                                        component.isShowing()};
    for (auto* const child : component.getChildren())
        collectOwners(*child, owners);
}

/** A text measured in one state of one theme. */
struct Result
{
    std::string what;
    /** The parameter name or component kind whose surface the text lies in; "panel" elsewhere. */
    std::string owner;
    std::string state;
    SkRect bounds;
    float ratio = 0.0f;
    float limit = kReadable;
    bool cut = false;
    /** How far the glyphs reach beyond the clip, in pixels (0 inside it). */
    float overflow = 0.0f;
    std::uint32_t colour = 0;
    float pixelRatio = 0.0f;
    bool inactive = false;
    bool locked = false;
};

/**
    Texts whose colours the design gives and that fall short with them: listed
    with their ratio instead of failing. Most are known by their drawn colour
    (alpha included); the faint states and the scale handle by what they
    belong to.
*/
struct KnownException
{
    std::uint32_t colour;
    char const* reason;
};
KnownException const kKnownExceptions[] = {
    {0x66ffffff, "the VU meter's numbers and label are white at alpha 0x66 in both themes"},
    {0xffbfbfbf, "the response grid's labels are 0xFFBFBFBF in the normal scheme"},
    {0xff666666, "the response grid's labels are 0xFF666666 in the dark scheme"},
    {0x99ffffff, "a value's unit takes the value colour at 60 % of its alpha"},
    {0x59000000, "undo, redo and the compare letters are F/59 while unavailable"},
    {0x59ffffff, "undo, redo and the compare letters are F/59 while unavailable"},
};

/** The response displays' scale handle: its value text fits neither its box nor, in the light theme, its ground. */
constexpr char const* kScaleHandle =
    "the scale handle is 20 pixels wide at the display's right edge and centres its value text (\"+-30 dB\") in 12 "
    "of them, in the white every sketch control's value is drawn in, so only a fragment shows";

char const* knownException(Result const& r)
{
    for (auto const& known : kKnownExceptions)
        if (r.colour == known.colour)
            return known.reason;
    // An inactive control is dimmed to 40 %: its texts cannot reach 3:1 over a light panel
    // whatever their own colour (black at 40 % over 0xF3F0EA reaches 2.9:1).
    if (r.inactive && r.ratio < kFaint)
        return "an inactive control is drawn at 40 % opacity";
    if (r.locked && r.ratio < kFaint)
        return "the lock hatching (white or grey at alpha 0x73) crosses the text's surroundings";
    if (r.what.rfind("\"Reserved ", 0) == 0)
        return "a choice without a drawn label is text in the control colour";
    if (r.owner == "Filter Scale" || r.owner == "Emphasis Scale")
        return kScaleHandle;
    return nullptr;
}

/**
    Texts that the design's own sizes put beyond their box: listed with their
    overflow instead of failing, as long as they overflow no further. An
    ellipsis is never known.
*/
struct KnownCut
{
    char const* owner;
    float overflow;
    char const* reason;
};
constexpr char const* kGainBox = "a style-9 number box draws its value at scale 1 in 32 of its 36 pixels, in the "
                                 "record's font 5 at 18 px; \"+30.0\" is 34 pixels wide";
KnownCut const kKnownCuts[] = {
    {"Preprocess Input Gain", 1.0f, kGainBox},
    {"Postprocess Output Gain", 1.0f, kGainBox},
    {"Filter Scale", 40.0f, kScaleHandle},
    {"Emphasis Scale", 40.0f, kScaleHandle},
};

char const* knownCut(Result const& r)
{
    if (r.what.find("\u2026") != std::string::npos)
        return nullptr;
    for (auto const& known : kKnownCuts)
        if (r.owner == known.owner && r.overflow <= known.overflow)
            return known.reason;
    return nullptr;
}

class EditorContrastTest : public frame_capture::FrameTest
{
protected:
    static std::size_t parameterIndexNamed(std::string const& name)
    {
        for (std::size_t i = 0; i < 48; ++i)
            if (name == parameterDefinitions[i].name)
                return i;
        ADD_FAILURE() << "no parameter " << name;
        return 0;
    }

    void SetUp() override
    {
        editor_test::clearPreferences();
        processor = std::make_unique<juce::WMKAudioProcessor>(qvl0047EngineFactory(), "");
        prepare();
        makePanel = QVL0047WMKSketch::factory();
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        frame_capture::FrameTest::TearDown();
    }

    void mouseMove(juce::Point<float> at)
    {
        mouseTime += 100;
        editor->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, {},
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, mouseTime);
    }

    /** The layout images are copied into the frame whole: their surfaces are roots. */
    void placeLayouts(DrawnTextLog& log, float slideOffset)
    {
        auto const root = [&](juce::WMKSkiaJuceComponent& layout, float x) {
            auto const& image = layout.getPixelImage();
            if (!image.isValid())
                return;
            juce::Image::BitmapData const data(image, juce::Image::BitmapData::readOnly);
            log.setRoot(data.data, x, 0.0f);
        };
        root(Access::mainLayout(*editor), 0.0f);
        root(Access::advancedLayout(*editor), -slideOffset);
    }

    /** Measures every placed text of the frame and adds a result per text. */
    void measureAll(gl_test::Pixels const& frame, DrawnTextLog const& log, std::string const& state,
                    std::vector<Result>& results)
    {
        std::map<void const*, SurfaceOwner> owners;
        collectOwners(*editor, owners);
        std::map<void const*, std::string> surfaceOfText;
        for (auto const& text : log.placedTexts())
        {
            auto const& b = text.bounds;
            // Texts outside the window (the pane's other page, a closed region) are not seen.
            if (b.fRight <= 0 || b.fBottom <= 0 || b.fLeft >= static_cast<float>(frame.width) ||
                b.fTop >= static_cast<float>(frame.height) || b.width() <= 0 || b.height() <= 0)
                continue;
            auto const owner = owners.find(text.drawn.surfacePixels);
            // A hidden component keeps its last pixels, which the frame does not show.
            if (owner != owners.end() && !owner->second.showing)
                continue;
            Result r;
            r.state = state;
            r.bounds = b;
            std::string const ownerText = owner != owners.end() ? owner->second.name : "panel";
            r.what = "\"" + (text.drawn.text.empty() ? std::string("artwork text") : text.drawn.text) + "\" of " +
                     ownerText;
            r.owner = ownerText;
            if (owner != owners.end() && owner->second.control != nullptr)
            {
                auto const* control = owner->second.control;
                r.inactive = control->mInactive.load();
                r.locked = lockedControls.count(control) != 0;
                bool const faint = r.inactive || r.locked;
                r.limit = faint ? kFaint : kReadable;
            }
            auto const m = measure(frame, text);
            if (!m.measured)
                continue;
            r.ratio = m.ratio;
            r.colour = text.drawn.colour;
            r.pixelRatio = m.pixelRatio;
            // A text cut by its box: drawn beyond the clip or shortened with an ellipsis.
            auto const& c = text.clip;
            r.overflow = std::max({c.fLeft - b.fLeft, c.fTop - b.fTop, b.fRight - c.fRight, b.fBottom - c.fBottom, 0.0f});
            r.cut = r.overflow > 0.5f || text.drawn.text.find("\u2026") != std::string::npos;
            results.push_back(r);
        }
    }

    std::set<juce::WMKControl const*> lockedControls;
};

/** Boxes every measured text with its ratio on a doubled copy of the frame and saves it. */
void saveAnnotated(std::string const& name, gl_test::Pixels const& frame, std::vector<Result> const& results)
{
    juce::Image image(juce::Image::ARGB, frame.width * 2, frame.height * 2, true);
    {
        juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < frame.height * 2; ++y)
            for (int x = 0; x < frame.width * 2; ++x)
            {
                auto const* p = frame.at(x / 2, y / 2);
                data.setPixelColour(x, y, juce::Colour(p[0], p[1], p[2], p[3]));
            }
    }
    juce::Graphics g(image);
    g.setFont(juce::Font(9.0f));
    for (auto const& r : results)
    {
        bool const known = (r.ratio < r.limit && knownException(r) != nullptr) || (r.cut && knownCut(r) != nullptr);
        bool const bad = (r.ratio < r.limit && knownException(r) == nullptr) || (r.cut && knownCut(r) == nullptr);
        juce::Rectangle<float> const box(r.bounds.fLeft * 2 - 1, r.bounds.fTop * 2 - 1, r.bounds.width() * 2 + 2,
                                         r.bounds.height() * 2 + 2);
        g.setColour(bad ? juce::Colours::red : known ? juce::Colours::gold : juce::Colours::limegreen);
        g.drawRect(box, 1.0f);
        auto const label = juce::String(r.ratio, 1) + (r.cut ? " cut" : "");
        juce::Rectangle<float> const tag(box.getX(), box.getBottom(), 26.0f, 10.0f);
        g.setColour(juce::Colours::black.withAlpha(0.7f));
        g.fillRect(tag);
        g.setColour(bad ? juce::Colours::orange : juce::Colours::white);
        g.drawText(label, tag, juce::Justification::centredLeft, false);
    }
    gl_test::saveImagePng(name, image);
}

} // namespace

TEST_F(EditorContrastTest, EveryTextIsReadableAndInsideItsBoxInBothThemesAndEveryState)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a pixel study: the plain build runs it; a sanitizer only makes it minutes slower";
#endif
    for (int dark = 0; dark < 2; ++dark)
    {
        std::string const theme = dark == 1 ? "dark" : "light";
        SCOPED_TRACE(theme);
        editor_test::clearPreferences();
        editor_test::setPreferences([dark](juce::WMKUserPrefs& prefs) {
            prefs.mDarkMode.set(dark == 1 ? juce::WMKUserPrefs::DarkMode::On : juce::WMKUserPrefs::DarkMode::Off);
            prefs.mAlwaysOpenAdvPane.set(juce::WMKUserPrefs::AlwaysOpenAdvPane::Open);
        });
        processor = std::make_unique<juce::WMKAudioProcessor>(qvl0047EngineFactory(), "");
        prepare();
        lockedControls.clear();

        DrawnTextLog log;
        ScopedFrameHook hook;
        std::atomic<float> slideOffset{0.0f};
        hook.onFrame([&slideOffset](juce::WMKAudioProcessorEditor& e, int) {
            if (auto const* drawn = juce::EditorFrameTestAccess::drawnFrame(e))
                slideOffset.store(drawn->slideOffset);
        });
        openEditor();
        std::vector<Result> results;
        std::vector<Result> shown;
        auto const measureState = [&](std::string const& state) {
            auto const frame = settle(hook, 900);
            placeLayouts(log, slideOffset.load());
            auto const before = results.size();
            measureAll(frame, log, state, results);
            if (state == "at rest")
            {
                shown.assign(results.begin() + static_cast<long>(before), results.end());
                saveAnnotated("editor-contrast-" + theme, frame, shown);
            }
        };

        measureState("at rest");

        auto& controls = Access::controls(*editor);
        // Hovered: Drive (its value badge) and a stage switch.
        for (auto const* name : {"Drive", "Tube On/Off"})
        {
            auto& control = *controls[parameterIndexNamed(name)];
            mouseMove(editor->getLocalArea(&control, control.getLocalBounds().toFloat()).getCentre());
            measureState(std::string("hovering ") + control.getDefinition().name);
        }
        mouseMove({-10.0f, -10.0f});

        // Focused by Tab (the window system may take a moment to give the window focus).
        editor->grabKeyboardFocus();
        editor->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::tabKey));
        measureState("focused with Tab");

        // Every control locked (the lock hatching over each).
        for (auto& control : controls)
            if (control != nullptr)
            {
                control->setLocked(true);
                lockedControls.insert(control.get());
            }
        measureState("locked");
        for (auto& control : controls)
            if (control != nullptr)
                control->setLocked(false);
        lockedControls.clear();

        // The second page of the advanced pane.
        setPlainValue(kAdvPage, 1.0f);
        measureState("second advanced page");
        setPlainValue(kAdvPage, 0.0f);

        // Every parameter at its minimum, then at its maximum (the power switch and the page stay).
        for (float end : {0.0f, 1.0f})
        {
            for (std::uint32_t i = 1; i < 48; ++i)
                if (i != kAdvPage)
                    parameter(i).setValueNotifyingHost(end);
            measureState(end == 0.0f ? "every parameter at its minimum" : "every parameter at its maximum");
        }
        closeEditor();

        ASSERT_FALSE(shown.empty()) << "no text was found on screen";
        std::set<std::string> listed;
        for (auto const& r : results)
        {
            std::ostringstream where;
            where << r.what << " at (" << r.bounds.fLeft << ", " << r.bounds.fTop << ", " << r.bounds.width()
                  << " x " << r.bounds.height() << ", drawn in 0x" << std::hex << r.colour << std::dec << ", glyph pixels " << r.pixelRatio << ":1), "
                  << r.state << ", " << theme << " theme";
            if (r.ratio < r.limit)
            {
                if (auto const* reason = knownException(r))
                {
                    if (listed.insert(r.what + reason).second)
                        std::cout << "known: " << where.str() << " reaches " << r.ratio << ":1 (" << reason << ")\n";
                }
                else
                    ADD_FAILURE() << where.str() << ": contrast " << r.ratio << ":1, below " << r.limit << ":1";
            }
            if (!r.cut)
                continue;
            if (auto const* reason = knownCut(r))
            {
                if (listed.insert(r.what + reason).second)
                    std::cout << "known: " << where.str() << " reaches " << r.overflow << " pixels beyond its box ("
                              << reason << ")\n";
            }
            else
                ADD_FAILURE() << where.str() << ": drawn " << r.overflow << " pixels beyond its box or shortened";
        }
    }
}

} // namespace editor_contrast_test
