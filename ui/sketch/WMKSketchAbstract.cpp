#include "ui/sketch/WMKSketchAbstract.h"

void WMKSketchAbstract::reset()
{
    for (auto const& element : mElements)
        element->reset();
    requestFullRefresh();
}

void WMKSketchAbstract::setHostPosition(double, double tempoBpm) { setHostTempo(tempoBpm); }

void WMKSketchAbstract::setHostTempo(double) {}
