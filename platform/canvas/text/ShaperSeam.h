#pragma once

// A test seam of the shaper: makes one kind of run iterator fail to be made,
// so that callers' handling of a missing iterator can be exercised. Off by
// default; nothing but tests sets it.

namespace canvastext
{

enum class FailingIterator { none, bidi, language, script, font };

void setFailingIterator(FailingIterator which);
FailingIterator failingIterator();

} // namespace canvastext
