#include "ui/presets/WMKPresetView.h"

#include <utility>

namespace juce
{

WMKPresetView::WMKPresetView(std::shared_ptr<WMKPresetController> controller)
    : mPresetController(std::move(controller))
{
    setVisible(false);
}

WMKPresetView::~WMKPresetView() = default;

} // namespace juce
