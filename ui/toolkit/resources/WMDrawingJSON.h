#pragma once

#include "engine/handover/QVLAtomicSharedPtr.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace juce
{

/**
    The editor's drawing description: the static artwork (page backgrounds,
    section labels, parameter labels and backgrounds, drawn choice labels) as
    one JSON document, inflated from the embedded "WMDrawing.json.gz" and
    shared by everything that draws from it. An optional translation pack, a
    second gzip JSON document among the shared support files, adds languages;
    it is merged in the first time a reader needs a language other than
    English.

    Threads: any thread may call getShared. The document is read by the
    message thread and the OpenGL render thread alike, only through
    snapshot() (an acquire load); the merge replaces it as a whole with a
    release store and never changes a published document, so a snapshot
    stays valid and unchanged for as long as its holder keeps it.

    A translation pack is checked before it is merged: a pack that cannot be
    read or inflated, that inflates to more than maxTextBytes, that is not
    JSON, whose top level is not an object, or that holds one element of the
    wrong shape (isWellFormedDocument) is refused as a whole; the document
    is then unchanged and the merge is not tried again for this instance.
*/
class WMDrawingJSON
{
public:
    /** Inflated text beyond this is refused; a full description is well under 1 MB. */
    static constexpr std::size_t maxTextBytes = std::size_t{64} * 1024 * 1024;

    /** Parses the embedded description; the document is a null value when that fails. */
    WMDrawingJSON();

    WMDrawingJSON(WMDrawingJSON const&) = delete;
    WMDrawingJSON& operator=(WMDrawingJSON const&) = delete;

    /**
        The process-wide instance: the one a holder still keeps, or a newly
        parsed one when none is alive (after every holder released the last
        one). Concurrent first calls parse once; the others wait and share it.
    */
    static std::shared_ptr<WMDrawingJSON> getShared();

    /**
        Inflates one gzip member and parses its text as JSON (no comments).
        Returns a null value on any failure: no bytes, not gzip, corrupt or
        cut-short data, more than maxTextBytes of text, or text that is not
        JSON. Throws only std::bad_alloc.
    */
    static nlohmann::json parseGzippedJson(const void* bytes, std::size_t byteCount);

    /**
        Merges the translation pack `packFile` (relative to the shared support
        folder) into the document: objects are merged key by key, everything
        else replaces the member it meets. Does nothing when no pack is
        installed or the pack is refused (see the class comment); never
        throws. Readers call it only through mergeTranslationsFor, which runs
        it at most once per instance.
    */
    void mergeTranslationPack(std::string const& packFile) noexcept;

    /**
        What every reader calls before it looks up a language code: for any
        language but 0 (English) the first call merges the pack the toolkit
        settings name (WMKToolkitSettings::translationPackFile). Throws
        std::logic_error for such a language while the process has no toolkit
        settings installed.
    */
    void mergeTranslationsFor(int languageIndex);

    /** The current document; keep it while building drawings from it. Never null. */
    std::shared_ptr<const nlohmann::json> snapshot() const noexcept;

    /**
        Whether a document has the description's shapes: "bg" and "bg-adv"
        lists of items; "clump-labels" and "clump-labels-adv" language code to
        list; "param-labels" index to language to list; "param-bgs" index to
        list; "param-string-translations" index to choice to language to list;
        "hud-controls" entry to button to language to list; "flags" name to
        list; "md5" a string. Every member is optional; members of other
        names are ignored. A list is an array of items or an object whose
        values are items.
    */
    static bool isWellFormedDocument(nlohmann::json const& document);

    /**
        Whether one list element is an item: an object with a "default" style
        object; "sk_pts" an array of points of at least two numbers, with
        "sk_verbs" (an array of integers) beside it; "bounds" at least four
        numbers; "shake", "blur", "hideIfParametersVisible" and "tag" of their
        types; every other object member a theme's style whose "fill",
        "stroke", "dash" and "shadow" have their shapes, colours being
        integers from 0 to 4294967295.
    */
    static bool isWellFormedItem(nlohmann::json const& item);

    /** Guards the merge: it runs at most once per instance, also when it fails. */
    std::once_flag translationsMerged;

    /** The current document; replaced whole, never changed in place. */
    QVLAtomicSharedPtr<const nlohmann::json> json;
};

} // namespace juce
