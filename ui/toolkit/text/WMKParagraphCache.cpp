/*
 * Keeps laid-out paragraphs in an ordered map beside a queue of their keys in order of insertion.
 * A miss drops the oldest key from both, then adds the new one to both. The two must change
 * together, since eviction finds its map entry through the queue.
 */
#include "ui/toolkit/text/WMKParagraphCache.h"

#include "dsp/core/QVLCheckedLookup.h"

#include <tuple>

namespace juce
{

bool WMKParagraphCache::KeyOrder::operator()(Key const& a, Key const& b) const noexcept
{
    // std::string compares bytewise, a prefix before the longer text.
    if (int const byText = a.text.compare(b.text); byText != 0)
        return byText < 0;
    // These are the style fields addText reads, so styles that differ only in their outline share
    // one paragraph.
    return std::tie(a.style.fontId, a.style.size, a.style.colour, a.style.justification)
           < std::tie(b.style.fontId, b.style.size, b.style.colour, b.style.justification);
}

WMKParagraphCache::WMKParagraphCache(int capacity)
    : mCapacity(capacity)
{
}

WMKParagraph* WMKParagraphCache::get(std::string const& text, WMKTextStyle const& style)
{
    Key key{ text, style };
    if (auto const found = mEntries.find(key); found != mEntries.end())
        return &found->second;

    // The empty check keeps front valid when the capacity is 0; the cache then holds just the
    // newest entry.
    if (!mKeys.empty() && std::ssize(mKeys) >= mCapacity)
    {
        mEntries.erase(mKeys.front());
        mKeys.pop_front();
    }
    mEntries.try_emplace(key);
    mKeys.push_back(key);

    WMKParagraph& paragraph = checkedAt(mEntries, key);
    paragraph.reset(false);
    paragraph.addText(text, style);
    paragraph.layout(kLayoutWidth);
    return &paragraph;
}

bool WMKParagraphCache::contains(std::string const& text, WMKTextStyle const& style) const
{
    return mEntries.contains(Key{ text, style });
}

} // namespace juce
