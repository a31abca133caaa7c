#include "ui/controls/WMKControlPainter.h"

#include <string>

namespace juce
{

namespace parameter_drawings_detail
{

/** The description's code of an interface language index; the empty code beyond 12. */
char const* languageCode(std::int32_t language) noexcept
{
    static constexpr char const* codes[] = { "en", "ko", "ja",      "pt",      "fr",  "it", "es",
                                             "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none" };
    return language >= 0 && language < 13 ? codes[language] : "";
}

/** document[key][index], or a null value when either is missing: the lookup never inserts. */
nlohmann::json const& member(nlohmann::json const& node, std::string const& key)
{
    static nlohmann::json const none;
    if (!node.is_object())
        return none;
    auto const found = node.find(key);
    return found == node.end() ? none : *found;
}

} // namespace parameter_drawings_detail

void loadParameterDrawings(WMKControl::Painter& painter, WMKControl::Painter::Data const* snapshot)
{
    using namespace parameter_drawings_detail;
    // Keeps the snapshot's text alive for the call when it is read here.
    WMKControl::Painter::Data const data = snapshot != nullptr ? *snapshot : *painter.mDataMover.read();
    if (painter.mDrawingsBuilt && data.language == painter.mDrawnLanguage && data.theme == painter.mDrawnTheme
        && data.hoverMarkers == painter.mDrawnHoverMarkers)
        return;
    painter.mDrawnLanguage = data.language;
    painter.mDrawnTheme = data.theme;
    painter.mDrawnHoverMarkers = data.hoverMarkers;
    painter.mDrawingsBuilt = true;

    std::string const style = data.theme == 1 ? "dark" : "default";
    std::string const index = std::to_string(painter.mDefinition->index);
    try
    {
        {
            auto const document = painter.mDrawingFile->snapshot();
            painter.mBackgroundDrawing = juce::WMDrawingData(member(member(*document, "param-bgs"), index), style, {});
        }
        painter.mDrawingFile->mergeTranslationsFor(data.language);
        // The merge may have replaced the document: a fresh reference.
        auto const document = painter.mDrawingFile->snapshot();
        auto const& labels = member(member(member(*document, "param-labels"), index), languageCode(data.language));
        painter.mLabelDrawing = juce::WMDrawingData(labels, style, {});
    }
    catch (...)
    {
        // Out of memory while building: nothing drawn rather than a failed frame.
        painter.mBackgroundDrawing = {};
        painter.mLabelDrawing = {};
    }
}

} // namespace juce
