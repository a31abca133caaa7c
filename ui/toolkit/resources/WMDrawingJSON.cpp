/*
 * Turns the gzip-compressed drawing description built into the binary into one JSON document
 * shared across the process, and can extend it from a translation pack on disk. Bytes are inflated
 * under a size limit and then parsed; a pack must also pass the shape checks, which descend from
 * the document through lists and items to styles, before it is merged. A published document is not
 * modified again: a merge copies it, updates the copy and swaps that in atomically. Readers
 * therefore take a snapshot and can keep using it while a newer one appears.
 */
#include "ui/toolkit/resources/WMDrawingJSON.h"

#include "ui/toolkit/core/WMKToolkitSettings.h"
#include "ui/toolkit/resources/WMKSupportFiles.h"

#include "BinaryData.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

namespace juce
{

namespace
{

using Json = nlohmann::json;

// ---- Shapes -----------------------------------------------------------------

bool isColour(Json const& value)
{
    // The parser stores non-negative integers as unsigned, so 4294967295 passes here and
    // 4294967296 fails. A fraction such as 1.0 is stored as floating point and fails both tests,
    // although colourOf in WMDrawingData.cpp would truncate it.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= 0xFFFFFFFFu;
    return value.is_number_integer() && value.get<std::int64_t>() >= 0;
}

/** An array of at least `count` numbers. */
bool isNumbers(Json const& value, std::size_t count)
{
    // Entries beyond `count` must be numbers too. A count of 0 admits an empty array, which
    // isStyle uses for dash intervals.
    return value.is_array() && value.size() >= count
           && std::all_of(value.begin(), value.end(), [](Json const& v) { return v.is_number(); });
}

/** An object whose every value passes `check`. */
template <typename Check>
bool isMapOf(Json const& value, Check&& check)
{
    // Arrays and null are refused here, while an empty object passes because no value can fail the
    // check.
    if (!value.is_object())
        return false;
    for (auto const& member : value.items())
        if (!check(member.value()))
            return false;
    return true;
}

bool isFill(Json const& fill)
{
    if (!fill.is_array() || fill.size() < 2 || !fill[0].is_string())
        return false;
    auto const& kind = fill[0].get_ref<std::string const&>();
    if (kind == "f")
        return isColour(fill[1]);
    if (kind == "g")
    {
        // Drawing uses only the first two stops, but one malformed stop further on still refuses
        // the fill.
        auto const& stops = fill[1];
        return stops.is_array() && stops.size() >= 2
               && std::all_of(stops.begin(), stops.end(), [](Json const& stop) {
                      return stop.is_array() && stop.size() >= 2 && isColour(stop[0]) && isNumbers(stop[1], 2);
                  });
    }
    return false;
}

bool isStyle(Json const& style)
{
    if (!style.is_object())
        return false;
    // Each member of a style is optional, so absence passes. A member present as null does not: it
    // is neither missing nor an array, and the whole style fails.
    if (auto const fill = style.find("fill"); fill != style.end() && !isFill(*fill))
        return false;
    if (auto const stroke = style.find("stroke");
        stroke != style.end() && !(stroke->is_array() && stroke->size() >= 2 && isColour((*stroke)[0]) && (*stroke)[1].is_number()))
        return false;
    if (auto const dash = style.find("dash");
        dash != style.end() && !(dash->is_array() && dash->size() >= 2 && isNumbers((*dash)[0], 0) && (*dash)[1].is_number()))
        return false;
    if (auto const shadow = style.find("shadow");
        shadow != style.end()
        && !(shadow->is_array() && shadow->size() >= 4 && (*shadow)[0].is_number() && (*shadow)[1].is_number()
             && isNumbers((*shadow)[2], 4) && isColour((*shadow)[3])))
        return false;
    return true;
}

bool isItemList(Json const& list)
{
    // A list may be an array or an object, and the choice matters when a pack is merged: objects
    // combine key by key, whereas an array in the pack replaces the old value whole.
    auto const isItem = [](Json const& item) { return WMDrawingJSON::isWellFormedItem(item); };
    if (list.is_array())
        return std::all_of(list.begin(), list.end(), isItem);
    return isMapOf(list, isItem);
}

bool isLanguageMap(Json const& value)
{
    return isMapOf(value, isItemList);
}

// ---- Inflating --------------------------------------------------------------

/** Ends a zlib stream on every path. */
struct InflateStream
{
    // The zeroed fields matter: inflateInit2 reads the allocator pointers, and null selects zlib's
    // own allocator. A zero avail_in also makes inflateGzip feed its first piece.
    z_stream stream{};
    bool open = false;

    InflateStream()
    {
        // 16 + window bits: a gzip header and trailer are expected, raw zlib data is not accepted.
        open = inflateInit2(&stream, 16 + MAX_WBITS) == Z_OK;
    }
    ~InflateStream()
    {
        // inflateEnd belongs only to a stream whose initialisation succeeded.
        if (open)
            inflateEnd(&stream);
    }
    InflateStream(InflateStream const&) = delete;
    InflateStream& operator=(InflateStream const&) = delete;
};

/** The text of the first gzip member of the bytes; false on any fault and when it exceeds `limit` bytes. */
bool inflateGzip(const unsigned char* bytes, std::size_t byteCount, std::size_t limit, std::string& text)
{
    InflateStream inflater;
    if (!inflater.open)
        return false;
    auto& stream = inflater.stream;
    constexpr std::size_t chunk = 64 * 1024;
    // zlib counts in uInt; longer input is fed in pieces.
    constexpr std::size_t largestFeed = std::numeric_limits<uInt>::max();
    std::size_t fed = 0;
    std::size_t produced = 0;
    text.clear();
    for (;;)
    {
        // Input is refilled only once zlib has consumed the previous piece, so `fed` counts bytes
        // handed over, not bytes decoded.
        if (stream.avail_in == 0 && fed < byteCount)
        {
            std::size_t const piece = std::min(byteCount - fed, largestFeed);
            stream.next_in = bytes + fed;
            stream.avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        // One byte beyond the limit is room enough to see that the text is too long.
        std::size_t const room = std::min(chunk, limit + 1 - produced);
        // `produced` is at most `limit` here, so `room` is at least 1. With a limit of 100000 the
        // first pass offers 65536 bytes and, if those fill up, the second offers 100001 - 65536 =
        // 34465. The output pointer is set again after each resize because growing may move the
        // buffer.
        text.resize(produced + room);
        stream.next_out = reinterpret_cast<Bytef*>(text.data() + produced);
        stream.avail_out = static_cast<uInt>(room);
        int const status = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        text.resize(produced);
        // Tested before the end of the stream, so a text one byte too long is refused even when
        // the same call finishes it.
        if (produced > limit)
            return false;
        // zlib reports the end only after the gzip checksum and length have matched. Input left
        // after this member is ignored.
        if (status == Z_STREAM_END)
            return true;
        // Z_BUF_ERROR with all input used: the member is cut short.
        if (status != Z_OK && !(status == Z_BUF_ERROR && stream.avail_in == 0 && fed < byteCount))
            return false;
    }
}

/** A file's bytes; false when it cannot be read or is longer than `limit`. */
bool readFile(std::filesystem::path const& path, std::size_t limit, std::string& bytes)
{
    std::error_code error;
    // The error_code overload reports a missing file through `error` instead of throwing, and an
    // oversized file is turned away before any of it is read.
    auto const size = std::filesystem::file_size(path, error);
    if (error || size > limit)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The size is compared again because the file may have grown since it was measured.
    return !in.bad() && bytes.size() <= limit;
}

// ---- Sharing ----------------------------------------------------------------

/** The process-wide instance: a spin lock over a raw pointer and a weak reference. */
struct SharedInstance
{
    std::atomic_flag busy;
    // Set together with `weak` and only compared with null; it is not cleared when the instance
    // dies, so it must not be dereferenced.
    WMDrawingJSON* raw = nullptr;
    // Weak, so the cache does not keep the instance alive: once the last holder lets go, the next
    // getShared builds a new one.
    std::weak_ptr<WMDrawingJSON> weak;
};

SharedInstance& sharedInstance()
{
    static SharedInstance instance;
    return instance;
}

/** Holds the spin lock for its scope, also when the scope is left by an exception. */
class SpinLockHolder
{
public:
    explicit SpinLockHolder(std::atomic_flag& flag) : mFlag(flag)
    {
        // acquire pairs with the release below: the next holder sees the cache as the last one left it.
        while (mFlag.test_and_set(std::memory_order_acquire))
            mFlag.wait(true, std::memory_order_relaxed);
    }
    ~SpinLockHolder()
    {
        // The flag must be cleared before the notification, since a waiter woken while it is still
        // set would go back to sleep. Waking one is enough, as only one can take the lock.
        mFlag.clear(std::memory_order_release);
        mFlag.notify_one();
    }
    SpinLockHolder(SpinLockHolder const&) = delete;
    SpinLockHolder& operator=(SpinLockHolder const&) = delete;

private:
    std::atomic_flag& mFlag;
};

} // namespace

// If the data cannot be read, the pointer still refers to a JSON null, so the document can be
// dereferenced without a null check.
WMDrawingJSON::WMDrawingJSON()
    : json(std::make_shared<const Json>(parseGzippedJson(BinaryData::WMDrawing_json_gz, BinaryData::WMDrawing_json_gzSize)))
{
}

std::shared_ptr<WMDrawingJSON> WMDrawingJSON::getShared()
{
    auto& shared = sharedInstance();
    // Held across both the lookup and the construction, so two first callers cannot build two
    // instances; the second waits for the parse and gets the same one. If construction throws, the
    // cache is unchanged and the lock is released.
    SpinLockHolder const holder(shared.busy);
    if (auto alive = shared.weak.lock(); alive != nullptr && shared.raw != nullptr)
        return alive;
    auto created = std::make_shared<WMDrawingJSON>();
    shared.raw = created.get();
    shared.weak = created;
    return created;
}

nlohmann::json WMDrawingJSON::parseGzippedJson(const void* bytes, std::size_t byteCount)
{
    if (bytes == nullptr || byteCount == 0)
        return {};
    std::string text;
    if (!inflateGzip(static_cast<const unsigned char*>(bytes), byteCount, maxTextBytes, text))
        return {};
    // Malformed text makes parse throw, and that becomes a JSON null like the other failures.
    // Inflating happens outside this block, so running out of memory there reaches the caller.
    try
    {
        return Json::parse(text, nullptr, true, false);
    }
    catch (...)
    {
        return {};
    }
}

// Applies a pack entirely or not at all: every step before the final store works on local data, so
// a return or an exception leaves the published document alone.
void WMDrawingJSON::mergeTranslationPack(std::string const& packFile) noexcept
{
    try
    {
        auto const path = WMKSupportFiles::find(packFile);
        if (path.empty())
            return;
        // The compressed pack is never longer than the text it may inflate to.
        std::string bytes;
        if (!readFile(path, maxTextBytes, bytes))
            return;
        Json const pack = parseGzippedJson(bytes.data(), bytes.size());
        if (!pack.is_object() || !isWellFormedDocument(pack))
            return;
        // A deep copy, because other threads may be reading the current document. Merges must not
        // overlap: each loads, copies and later stores, so the last store would discard the
        // other's additions.
        auto merged = std::make_shared<Json>(*snapshot());
        // Objects merge key by key; an object meeting a value that is neither an
        // object nor null throws, and the copy is dropped with the pack.
        merged->update(pack, true);
        // The release store pairs with the acquire load in snapshot(), so a reader that sees the
        // new pointer also sees the finished merge.
        json.store(std::move(merged), std::memory_order_release);
    }
    catch (...)
    {
        // The document stays as it was.
    }
}

// Index 0 needs no pack. The first other index triggers the merge and later ones do nothing: for
// calls with 0, 3 and 5, only 3 merges. Since mergeTranslationPack swallows its failures,
// call_once counts a failed attempt as done and does not retry it. Callers arriving during the
// merge wait for it to end.
void WMDrawingJSON::mergeTranslationsFor(int languageIndex)
{
    if (languageIndex == 0)
        return;
    std::string const& packFile = toolkitSettings().translationPackFile;
    std::call_once(translationsMerged, [this, &packFile] { mergeTranslationPack(packFile); });
}

std::shared_ptr<const nlohmann::json> WMDrawingJSON::snapshot() const noexcept
{
    return json.load(std::memory_order_acquire);
}

bool WMDrawingJSON::isWellFormedDocument(nlohmann::json const& document)
{
    if (!document.is_object())
        return false;
    // An absent member passes, so a pack may carry just the parts it changes. Names not listed
    // below are not examined.
    auto const member = [&document](const char* name, auto&& check) {
        auto const found = document.find(name);
        return found == document.end() || check(*found);
    };
    auto const indexToLanguages = [](Json const& v) { return isMapOf(v, isLanguageMap); };
    auto const indexToItemLists = [](Json const& v) { return isMapOf(v, isItemList); };
    // One level deeper than indexToLanguages: {"4": {"0": {"1": [...]}}} goes through two maps,
    // then isLanguageMap, and reaches the item list under "1".
    auto const twoLevelsToLanguages = [](Json const& v) {
        return isMapOf(v, [](Json const& inner) { return isMapOf(inner, isLanguageMap); });
    };
    return member("bg", isItemList) && member("bg-adv", isItemList) && member("clump-labels", isLanguageMap)
           && member("clump-labels-adv", isLanguageMap) && member("param-labels", indexToLanguages)
           && member("param-bgs", indexToItemLists) && member("param-string-translations", twoLevelsToLanguages)
           && member("hud-controls", twoLevelsToLanguages) && member("flags", indexToItemLists)
           && member("md5", [](Json const& v) { return v.is_string(); });
}

bool WMDrawingJSON::isWellFormedItem(nlohmann::json const& item)
{
    if (!item.is_object())
        return false;
    // Required because WMDrawingData falls back to "default" when an element has no style for the
    // theme.
    auto const style = item.find("default");
    if (style == item.end() || !isStyle(*style))
        return false;
    for (auto const& member : item.items())
    {
        // The known keys are tested first, so an object under another name, such as "dark", is
        // taken for a theme's style and checked as one. Unknown members that are not objects pass.
        // Points require verbs beside them, but verbs alone are accepted and draw as an empty
        // path.
        auto const& key = member.key();
        auto const& value = member.value();
        bool fits = true;
        if (key == "sk_pts")
            fits = value.is_array() && std::all_of(value.begin(), value.end(), [](Json const& p) { return isNumbers(p, 2); })
                   && item.contains("sk_verbs");
        else if (key == "sk_verbs")
            fits = value.is_array()
                   && std::all_of(value.begin(), value.end(), [](Json const& v) { return v.is_number_integer(); });
        else if (key == "bounds")
            fits = isNumbers(value, 4);
        else if (key == "shake")
            fits = isNumbers(value, 2);
        else if (key == "blur")
            fits = isNumbers(value, 1);
        else if (key == "hideIfParametersVisible")
            fits = value.is_array()
                   && std::all_of(value.begin(), value.end(), [](Json const& v) { return v.is_number_unsigned(); });
        else if (key == "tag")
            fits = value.is_string();
        else if (value.is_object())
            fits = isStyle(value);
        if (!fits)
            return false;
    }
    return true;
}

} // namespace juce
