#include "ui/sketch/WMKSketchAbstract.h"

void WMKSketchAbstract::reset()
{
    for (auto const& element : mElements)
        element->reset();
    requestFullRefresh();
}

void WMKSketchAbstract::setHostPosition(double, double tempoBpm) { setHostTempo(tempoBpm); }

void WMKSketchAbstract::setHostTempo(double) {}

void WMKSketchAbstract::renderFrame(juce::OpenGLContext*, bool) {}

void WMKSketchAbstract::renderToTarget(juce::WMKRenderContext&, juce::WMKOpenGLContext::MultisampleTarget&, int, int)
{
}

void WMKSketchAbstract::composite(juce::OpenGLContext*) {}

void WMKSketchAbstract::releaseGLResources() {}

bool WMKSketchAbstract::isInterestedInFileDrag(juce::StringArray const&) { return false; }

void WMKSketchAbstract::filesDropped(juce::StringArray const&, int, int) {}

bool WMKSketchAbstract::keyPressed(juce::KeyPress const&) { return false; }
