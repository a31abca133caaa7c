#pragma once

#include "ui/toolkit/text/WMKParagraph.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <deque>
#include <map>
#include <string>

namespace juce
{

/**
    Laid-out paragraphs by (text, text style), at most `capacity` of them;
    when full, a new text evicts the entry added first, however recently it
    was used (first in, first out). Every entry is laid out at a width of 300
    pixels, so longer texts wrap there.

    Message thread only: no lock.
*/
class WMKParagraphCache
{
public:
    /** The width every cached paragraph is laid out at. */
    static constexpr float kLayoutWidth = 300.0f;

    explicit WMKParagraphCache(int capacity);

    WMKParagraphCache(WMKParagraphCache const&) = delete;
    WMKParagraphCache& operator=(WMKParagraphCache const&) = delete;

    /**
        The paragraph of `text` in `style`: the cached one (a hit changes
        nothing, not even the eviction order), else a new entry built and laid
        out now. The pointer stays valid until the entry is evicted.
    */
    WMKParagraph* get(std::string const& text, WMKTextStyle const& style);

    /** The number of entries held. */
    int size() const noexcept { return static_cast<int>(mEntries.size()); }

    /** True when an entry for (text, style) is held; does not build one. */
    bool contains(std::string const& text, WMKTextStyle const& style) const;

private:
    struct Key
    {
        std::string text;
        WMKTextStyle style;
    };

    /** Text bytewise (a prefix first), then font id, size, colour and justification. */
    struct KeyOrder
    {
        bool operator()(Key const& a, Key const& b) const noexcept;
    };

    int mCapacity;
    /** Keys in the order they were added, oldest first. */
    std::deque<Key> mKeys;
    std::map<Key, WMKParagraph, KeyOrder> mEntries;
};

} // namespace juce
