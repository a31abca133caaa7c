#pragma once

#include "engine/handover/WMSketchAudioParams.h"

#include <memory>

class MeterMessaging;

/**
    One published description of the audio side for the editor: the audio
    parameters and the running DSP's meter transport (a plain value, written by
    the publishing thread into a triple buffer and copied by its reader).

    The transport is only referenced weakly: the editor never keeps an engine's
    transport alive through a record. Copying a record only adjusts reference
    counts, so publishing one allocates nothing.
*/
struct AudioParamsForUI
{
    WMSketchAudioParams audioParams;
    /** Empty in the empty record. */
    std::weak_ptr<MeterMessaging> meterMessaging;
};
