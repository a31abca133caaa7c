#include "ui/editor/WMKDiagnostic.h"

#include "definitions/ProductTables.h"
#include "dsp/core/QVLGuarded.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRect.h"
#include "ui/editor/MenuId.h"
#include "ui/toolkit/render/WMKSkiaIntoGraphics.h"
#include "ui/toolkit/text/WMKParagraph.h"
#include "ui/toolkit/widgets/WMKPopupMenu.h"

#include <algorithm>
#include <cmath>
#include <utility>

#ifndef VARN_BUILD_REVISION
#error "VARN_BUILD_REVISION must be defined by the build"
#endif

namespace juce
{

namespace wmk_diagnostic_detail
{
/** The row's result id: action 26, which the editor's result handler ignores. */
constexpr int kRowId = MenuId::encode(26, 0);
static_assert(kRowId == 351);
constexpr std::int32_t kDismissDelayMs = 850;
/** Room beside the measured text, and the gap and separator between paragraphs. */
constexpr float kExtraWidth = 20.0f;
constexpr float kParagraphGap = 8.0f;
constexpr float kInset = 4.0f;
constexpr float kMeasureWidth = 1000.0f;
constexpr std::uint32_t kSeparatorAlpha = 0x26;

String fixedText(double value, int decimals)
{
    return WMKDiagnostic::numberText(value, std::chars_format::fixed, decimals);
}

String loadingOr(WMKDiagnostic::Usage const& usage, String (*format)(float))
{
    if (usage == nullptr)
        return "Loading...";
    float const percent = usage->value.load();
    return percent < 0.0f ? String("Loading...") : format(percent);
}

/** The audio load: one decimal ("0.0%", "12.3%"). */
String dspText(float percent)
{
    return fixedText(percent, 1) + "%";
}

/** The render load in whole percent, below 1 as "< 1%". */
String gpuText(float percent)
{
    float const whole = std::floor(percent);
    return whole < 1.0f ? String("< 1%") : fixedText(whole, 0) + "%";
}

/**
    The latency in milliseconds with as many decimals as its first significant
    digit below 1 ms needs ("0.7", "0.02"), whole milliseconds from 1 ms on
    (rounded half away from zero) and for no latency.
*/
String latencyMillisecondsText(String const& latency, String const& sampleRateKHz)
{
    auto latencyChars = latency.getCharPointer();
    auto rateChars = sampleRateKHz.getCharPointer();
    auto const samples = static_cast<float>(CharacterFunctions::readDoubleValue(latencyChars));
    auto const kiloHertz = static_cast<float>(CharacterFunctions::readDoubleValue(rateChars));
    float const ms = samples / kiloHertz;
    int decimals = 0;
    if (ms > 0.0f)
        decimals = static_cast<int>(std::ceil(std::max(-std::log10(ms), 0.0f)));
    if (decimals != 0)
        return fixedText(ms, decimals);
    // A description without a sample rate gives no number: say so rather than convert it.
    if (!std::isfinite(ms))
        return fixedText(ms, 0);
    // Just below one half, so that a value a hair under .5 (in single precision) stays down.
    float const rounded = ms + (ms < 0.0f ? -0.49999997f : 0.49999997f);
    return String(static_cast<long long>(rounded));
}
} // namespace wmk_diagnostic_detail

String WMKDiagnostic::numberText(double value, std::chars_format format, int precision)
{
    char text[64];
    auto const written = std::to_chars(text, text + sizeof(text), value, format, precision);
    return String(text, static_cast<size_t>(written.ptr - text));
}

WMKTextStyle WMKDiagnostic::baseStyle()
{
    return WMKTextStyle(0, 0xff000000, 0, 0xff111111, 0, 14.0f);
}

WMKTextStyle WMKDiagnostic::headingStyle()
{
    // Only the id changes: the paragraphs choose their typeface by the id's alias.
    WMKTextStyle style = baseStyle();
    style.fontId = 1;
    style.justification = 1;
    return style;
}

WMKTextStyle WMKDiagnostic::valueStyle()
{
    WMKTextStyle style = baseStyle();
    style.fontId = 2;
    return style;
}

void WMKDiagnostic::addHeading(String const& text)
{
    runs.push_back({text + "\n", headingStyle()});
}

void WMKDiagnostic::addLine(String const& label, String const& value)
{
    runs.push_back({label, baseStyle()});
    runs.push_back({value, valueStyle()});
    runs.push_back({"\n", baseStyle()});
}

std::vector<WMKDiagnostic::TextRun> WMKDiagnostic::buildReport(Data data, Usage const& dspUsage,
                                                               Usage const& gpuUsage, bool forMenu)
{
    using namespace wmk_diagnostic_detail;
    String const dsp = loadingOr(dspUsage, dspText);
    String const gpu = loadingOr(gpuUsage, gpuText);
    auto const value = [&data](char const* key) {
        auto const found = data.find(key);
        return found != data.end() ? found->second : String("?");
    };
    String const product = String::fromUTF8(productName.c_str());

    WMKDiagnostic report;
    report.addHeading(forMenu ? product + " Info" : "# " + product + " Info");
    report.addLine("Architecture: ", value("architecture"));
    report.addLine("Build: ", VARN_BUILD_REVISION);
    report.addLine("Channels: ", value("channels"));
    report.addLine("DSP Usage: ", dsp);
    report.addLine("GPU Usage: ", gpu);
    if (!forMenu)
        report.addLine("DAW: ", value("daw"));
    report.addLine("Format: ", value("format"));
    report.addLine("HiDPI: ", value("scale") + "x");
    if (data.count("sampleRate") != 0 && data.count("latency") != 0)
    {
        WMKTextStyle milliseconds = baseStyle();
        milliseconds.fontId = 1;
        report.runs.push_back({"Latency: ", baseStyle()});
        report.runs.push_back({data["latency"], valueStyle()});
        report.runs.push_back(
            {" (" + latencyMillisecondsText(data["latency"], data["sampleRate"]) + " ms)", milliseconds});
        report.runs.push_back({"\n", baseStyle()});
    }
    report.addLine("Max Buffer Size: ", value("bufferSize"));
    if (!forMenu)
        report.addLine("Presets: ",
                       value("numFactoryPresets") + " (Factory), " + value("numUserPresets") + " (User)");
    report.addLine("Version: ", value("version"));
    if (forMenu)
    {
        report.runs.push_back({"Click to Copy to Clipboard", headingStyle()});
        return std::move(report.runs);
    }
    report.addLine("Sample Rate: ", value("sampleRate") + " kHz");
    report.addLine("Settings: ", value("setting"));
    report.runs.push_back({"\n", baseStyle()});
    report.addHeading("### System Info");
    report.addLine("Model: ", value("model"));
    report.addLine("OS: ", value("os"));
    report.addLine("Processor: ", value("processor"));
    report.addLine("Processor Cores: ", value("cores"));
    report.runs.push_back({"\n", baseStyle()});
    report.addHeading("### Preferences");
    report.runs.push_back({value("preferences"), baseStyle()});
    report.runs.push_back({"\n", baseStyle()});
    report.addHeading("### Tests");
    report.addLine("Prefs Test: ", value("prefsTest"));
    return std::move(report.runs);
}

PopupMenu WMKDiagnostic::getPopupMenu(Data data, Usage dspUsage, Usage gpuUsage, std::function<void()> onCopy)
{
    using namespace wmk_diagnostic_detail;

    /**
        The row's content: the short report, rebuilt from the map at every
        paint with the loads then current, at the size measured once when the
        menu was built; after a press, the confirmation over all of it.
    */
    class TextCaches : public Component
    {
    public:
        TextCaches(Data dataToShow, Usage const& dsp, Usage const& gpu, std::function<void()> copy)
            : data(std::move(dataToShow)), dspUsage(dsp), gpuUsage(gpu), onCopy(std::move(copy))
        {
        }

        ~TextCaches() override = default;

        void mouseDown(MouseEvent const& event) override
        {
            // Inside JUCE's mouse handling: a copy that fails still confirms and closes.
            QVLGuarded::run([this] { onCopy(); });
            copied = true;
            repaint();
            if (auto* const row = getParentComponent())
                row->mouseDown(event.getEventRelativeTo(row));
        }

        void paint(Graphics& g) override
        {
            // Inside JUCE's painting: a report that cannot be built leaves the row as it was.
            QVLGuarded::run([&] {
                runs = buildReport(data, dspUsage.lock(), gpuUsage.lock(), true);
                drawSkiaIntoGraphics(g, [this](SkCanvas* canvas) { drawReport(canvas); },
                                     getLocalBounds().toFloat());
            });
        }

        /** Lays the runs out at 1000 px and takes the size the row needs. */
        void measure()
        {
            WMKParagraphList list;
            buildParagraphs(list, 0);
            float contentWidth = 0.0f;
            float contentHeight = 0.0f;
            for (auto& paragraph : list.paragraphs)
            {
                paragraph.layout(kMeasureWidth);
                bool const drawn = !paragraph.mEmpty && paragraph.mParagraph != nullptr;
                if (contentHeight != 0.0f)
                    contentHeight += kParagraphGap;
                contentHeight += drawn ? paragraph.mParagraph->getHeight() : 0.0f;
                contentWidth = std::max(contentWidth, drawn ? paragraph.mParagraph->getLongestLine() : 0.0f);
            }
            width = contentWidth + kExtraWidth;
            height = contentHeight;
            setSize(static_cast<int>(width) + 4, static_cast<int>(height) + 4);
        }

        void drawReport(SkCanvas* canvas)
        {
            auto const textColour = findColour(PopupMenu::textColourId).getARGB();
            auto const componentWidth = static_cast<float>(getWidth());
            auto const componentHeight = static_cast<float>(getHeight());
            if (copied)
            {
                SkPaint cover;
                cover.setColor((findColour(PopupMenu::backgroundColourId).getARGB() & 0x00ffffffu) | 0xe6000000u);
                canvas->drawRect(SkRect::MakeWH(componentWidth, componentHeight), cover);
                WMKParagraph confirmation;
                confirmation.reset(false);
                confirmation.addText("Diagnostics copied to clipboard",
                                     WMKTextStyle(1, textColour, 1, 0xff111111, 0, 18.0f));
                confirmation.layout(componentWidth - kExtraWidth);
                confirmation.draw(canvas, 1, 1, SkRect::MakeWH(componentWidth, componentHeight));
                return;
            }

            WMKParagraphList list;
            buildParagraphs(list, textColour);
            for (auto& paragraph : list.paragraphs)
                paragraph.layout(width);
            auto const heightOf = [](WMKParagraph const& paragraph) {
                return paragraph.mParagraph != nullptr ? paragraph.mParagraph->getHeight() : 0.0f;
            };
            SkPaint separator;
            separator.setStyle(SkPaint::kStroke_Style);
            separator.setStrokeWidth(1.0f);
            separator.setColor((textColour & 0x00ffffffu) | (kSeparatorAlpha << 24));

            canvas->save();
            canvas->translate(kInset, kInset);
            float y = 0.0f;
            for (std::size_t i = 0; i < list.paragraphs.size(); ++i)
            {
                auto const& paragraph = list.paragraphs[i];
                if (i != 0)
                {
                    canvas->drawLine(0.0f, y + kInset, componentWidth - 2.0f * kInset, y + kInset, separator);
                    y += kParagraphGap;
                }
                float const paragraphHeight = heightOf(paragraph);
                paragraph.draw(canvas, 1, 1, SkRect::MakeLTRB(0.0f, y, componentWidth - kInset, y + paragraphHeight));
                y += paragraphHeight;
            }
            canvas->restore();
        }

        /**
            One paragraph per run of equal justification: a run is added whole
            when the next one keeps the justification, else only up to its
            last newline, so no paragraph ends in an empty line.
        */
        void buildParagraphs(WMKParagraphList& list, std::uint32_t colour)
        {
            list.colour = colour;
            for (std::size_t i = 0; i < runs.size(); ++i)
            {
                WMKTextStyle style = runs[i].style;
                String const& text = runs[i].text;
                bool const sameNext = i + 1 < runs.size() && runs[i + 1].style.justification == style.justification;
                int const lastNewline = text.lastIndexOfChar('\n');
                list.addText(sameNext || lastNewline < 0 ? text : text.substring(0, lastNewline), style);
            }
        }

        Data data;
        bool copied = false;
        float width = 0.0f;
        float height = 0.0f;
        std::vector<TextRun> runs;
        std::weak_ptr<CPUUsage> dspUsage;
        std::weak_ptr<CPUUsage> gpuUsage;
        std::function<void()> onCopy;
    };

    auto content = std::make_unique<TextCaches>(data, dspUsage, gpuUsage, std::move(onCopy));
    content->runs = buildReport(std::move(data), dspUsage, gpuUsage, true);
    // Measuring starts now, from scratch: the report above shows "Loading..." until a measurement lands.
    for (auto const& usage : {dspUsage, gpuUsage})
    {
        if (usage == nullptr)
            continue;
        usage->enabled.exchange(true);
        usage->value.exchange(-1.0f);
    }
    content->measure();
    content->setVisible(true);

    PopupMenu menu;
    menu.addCustomItem(kRowId, std::make_unique<WMKPopupMenu::CustomComponent>(std::move(content), kDismissDelayMs),
                       nullptr, String());
    return menu;
}

} // namespace juce
