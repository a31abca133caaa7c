/*
 * Maps a control kind to the band's id slot and builds the membership test and both id lists by
 * walking kKinds through that mapping, so unset slots are skipped and kind order is kept.
 */
#include "definitions/QVLFilterBand.h"

QVLChecked<int> const& QVLFilterBand::idSlot(ControlKind kind) const noexcept
{
    switch (kind)
    {
        case ControlKind::resonance:
            return resonanceId;
        case ControlKind::lowSlope:
            return lowSlopeId;
        case ControlKind::highSlope:
            return highSlopeId;
        case ControlKind::extra:
            return extraId;
        case ControlKind::frequency:
            // Leaving the switch rather than returning here lets an enum value outside the five
            // kinds share the frequency result.
            break;
    }
    return frequencyId;
}

std::vector<int> QVLFilterBand::controlIds() const
{
    std::vector<int> ids;
    for (auto kind : kKinds)
        if (auto const& slot = idSlot(kind); slot.isValid())
            ids.push_back(slot.get());
    return ids;
}

int QVLFilterBand::getControlId(ControlKind kind) const
{
    return idSlot(kind).get();
}

int QVLFilterBand::getPrimaryControlId() const
{
    return frequencyId.isValid() ? frequencyId.get() : resonanceId.get();
}

bool QVLFilterBand::hasControlId(int id) const noexcept
{
    for (auto kind : kKinds)
        if (auto const& slot = idSlot(kind); slot.isValid() && slot.get() == id)
            return true;
    return false;
}

void QVLFilterBands::setBands(std::vector<QVLFilterBand> const& source)
{
    if (&source != &bands)
        bands = source;
    // clear() keeps the capacity; pushing ids directly avoids the temporary list that controlIds()
    // would build per band.
    controlIds.clear();
    for (auto const& band : bands)
        for (auto kind : QVLFilterBand::kKinds)
            if (auto const& slot = band.idSlot(kind); slot.isValid())
                controlIds.push_back(static_cast<unsigned>(slot.get()));
}
