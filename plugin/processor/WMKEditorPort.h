#pragma once

/**
    What the processor tells an open editor, and all it knows of one. The
    processor posts items through its two rings to the editor; each item calls
    one of these methods on the thread that drains its ring: the host tempo on
    the message thread's UI tick (the first ring), everything else on the
    render thread (the second ring). An implementation keeps each call short
    and lets nothing escape that the ring's consumer does not catch.
*/
class WMKEditorPort
{
public:
    virtual ~WMKEditorPort() = default;

    /** The host's tempo in BPM (message thread). */
    virtual void setHostTempo(double tempoBpm) = 0;

    /** The host's transport position in quarter notes and its tempo in BPM (render thread). */
    virtual void setHostPosition(double ppqPosition, double tempoBpm) = 0;

    /** The host's transport has started playing; the visuals redraw fully (render thread). */
    virtual void refreshForPlaybackStart() = 0;

    /** The processor was reset; the visuals start afresh (render thread). */
    virtual void resetVisuals() = 0;

protected:
    WMKEditorPort() = default;
    WMKEditorPort(WMKEditorPort const&) = default;
    WMKEditorPort& operator=(WMKEditorPort const&) = default;
};
