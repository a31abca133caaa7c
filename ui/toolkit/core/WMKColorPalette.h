#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace juce
{

/**
    Colours by integer id, sorted by id, for lock-free lookups on the render
    thread. Built and replaced on the message thread; read on any thread.

    A colour is 32-bit ARGB with alpha in the top byte (juce::Colour's packed
    form). Ids 0 to 5 are a widget's own slots, 0x3000001 to 0x300000b the
    theme colours, and JUCE's colour ids keep JUCE's meaning.

    The set of ids is fixed at construction; only the colour values change,
    in place, each a single 32-bit atomic store, so a reader sees either the
    old or the new colour of an entry. A palette that needs another id is
    replaced as a whole by a new one (its owners exchange shared pointers to
    it atomically), and readers that loaded the old one keep reading it whole.
    Colours are stored and loaded relaxed: each is a value of its own and
    publishes nothing else.
*/
class WMKColorPalette
{
public:
    /**
        Sorts the entries' ids and stores each entry's colour at its id.
        The ids must be distinct; that is not checked (a repeated id would be
        kept twice, the last of its colours landing on the first copy).
    */
    explicit WMKColorPalette(std::vector<std::pair<std::int32_t, std::uint32_t>> const& entries);

    WMKColorPalette(WMKColorPalette const&) = delete;
    WMKColorPalette& operator=(WMKColorPalette const&) = delete;

    /** The (id, colour) pairs in ascending id order. */
    std::vector<std::pair<std::int32_t, std::uint32_t>> entries() const;

    /** The colour stored for id; nothing when the palette lacks the id. Any thread. */
    std::optional<std::uint32_t> find(std::int32_t id) const noexcept;

    /**
        Stores colour at id in place and returns true; returns false and
        changes nothing when the palette lacks the id (ids are never added).
    */
    bool store(std::int32_t id, std::uint32_t colour) noexcept;

private:
    /** Index of id in ids, or -1: the first id not less than it, if equal. */
    std::ptrdiff_t indexOf(std::int32_t id) const noexcept;

    /** Ascending; fixed after construction. */
    std::vector<std::int32_t> ids;
    /** colours[i] belongs to ids[i]; same length, fixed after construction. */
    std::vector<std::atomic<std::uint32_t>> colours;
};

} // namespace juce
