#include "ui/controls/WMKControlPainter.h"
#include "ui/controls/WMKDrawingLookup.h"

#include <string>

namespace juce
{

void loadParameterDrawings(WMKControl::Painter& painter, WMKControl::Painter::Data const* snapshot)
{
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
            painter.mBackgroundDrawing = juce::WMDrawingData(drawingMember(drawingMember(*document, "param-bgs"), index), style, {});
        }
        painter.mDrawingFile->mergeTranslationsFor(data.language);
        // The merge may have replaced the document: a fresh reference.
        auto const document = painter.mDrawingFile->snapshot();
        auto const& labels = drawingMember(drawingMember(drawingMember(*document, "param-labels"), index),
                                         drawingLanguageCode(data.language));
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
