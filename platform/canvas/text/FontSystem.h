#pragma once

// The text engine's shared state: a private fontconfig configuration, the
// Pango font map and context over it, and the one lock that every Pango and
// fontconfig call takes.
//
// The process-wide fontconfig configuration is never changed (a host uses it
// too): the configuration here is a separate one that holds the system fonts
// (for fallback) and the font files this process registers, each under a
// family name of its own so that no system family can shadow it.
//
// Threads: paragraphs and lines are built on one thread and drawn or queried
// on another, and Pango's objects are not thread-safe, so every call into
// Pango or fontconfig holds lock(). Drawing makes no such call: glyph outlines
// come from the face instances (FaceInstance.h), which guard their own caches.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

namespace canvastext
{

class FontSystem
{
public:
    /** The one instance, built on first use (thread-safe). */
    static FontSystem& get();

    /** Held around every call into Pango or fontconfig. */
    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mMutex); }

    /** The shaping and layout context: no hinting, unrounded positions,
        greyscale anti-aliasing. Use under lock(). */
    PangoContext* context() const { return mContext; }

    /** The family under which face `index` of the font file is known to the
        private configuration, registered on first request; empty when
        fontconfig cannot read the file. Use under lock(). */
    std::string familyForFile(std::string const& path, int index);

    /** File and face index of the system's sans-serif face: what text in no
        typeface is drawn with. Empty path when the system has none. Use under lock(). */
    std::pair<std::string, int> defaultFace();

    /** The private configuration (tests check that it is not the current one). */
    FcConfig* config() const { return mConfig; }

    FontSystem(FontSystem const&) = delete;
    FontSystem& operator=(FontSystem const&) = delete;

private:
    FontSystem();

    std::mutex mMutex;
    FcConfig* mConfig = nullptr;
    PangoFontMap* mFontMap = nullptr;
    PangoContext* mContext = nullptr;
    std::map<std::string, std::string> mFamilies; // "path#index" -> family
};

/** Writes font bytes once into $XDG_CACHE_HOME/Quillfern/fonts/ (fontconfig
    reads files) under a name derived from their content, and returns the
    file's path; an existing file of that name and size is reused. Empty when
    the file cannot be written. */
std::string cacheFontBytes(void const* data, std::size_t size);

} // namespace canvastext
