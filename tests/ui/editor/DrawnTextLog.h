#pragma once

// Every text the editor's canvases draw, followed to where it shows in the
// window: the canvas seam reports texts (with their surface), clears, and
// surfaces drawn into other surfaces; the texture seam reports where each
// surface's pixels were uploaded. A text's place in the frame is its place
// in its surface plus the surface's place, surface by surface up to an
// upload or to a root the test names (the layout images).

#include "platform/canvas/text/DrawnText.h"
#include "ui/toolkit/render/WMKTexture.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace drawn_text_log
{

/** A text as it lies in the frame. */
struct PlacedText
{
    canvastext::DrawnText drawn;
    /** Bounds and clip moved into frame pixels. */
    SkRect bounds;
    SkRect clip;
};

class DrawnTextLog
{
public:
    DrawnTextLog()
    {
        instance() = this;
        canvastext::drawObserver().store(&kObserver);
        WMKTexture::uploadObserver.store(&onUpload);
    }

    ~DrawnTextLog()
    {
        canvastext::drawObserver().store(nullptr);
        WMKTexture::uploadObserver.store(nullptr);
        instance() = nullptr;
    }

    DrawnTextLog(DrawnTextLog const&) = delete;
    DrawnTextLog& operator=(DrawnTextLog const&) = delete;

    /** Places a surface that no upload places (an image the frame copies at a known place). */
    void setRoot(void const* pixels, float x, float y)
    {
        std::lock_guard const lock(mMutex);
        mUploads[pixels] = SkPoint{x, y};
    }

    /** The texts whose surfaces lead to a place in the frame. */
    std::vector<PlacedText> placedTexts() const
    {
        std::lock_guard const lock(mMutex);
        std::vector<PlacedText> placed;
        for (auto const& [surface, texts] : mTexts)
        {
            auto const at = placeOf(surface);
            if (!at)
                continue;
            for (auto const& text : texts)
                placed.push_back({text, text.bounds.makeOffset(at->fX, at->fY), text.clip.makeOffset(at->fX, at->fY)});
        }
        return placed;
    }

private:
    std::optional<SkPoint> placeOf(void const* surface, int depth = 0) const
    {
        if (auto const up = mUploads.find(surface); up != mUploads.end())
            return up->second;
        auto const in = mPlacedIn.find(surface);
        if (in == mPlacedIn.end() || depth > 8)
            return std::nullopt;
        auto const outer = placeOf(in->second.targetPixels, depth + 1);
        if (!outer)
            return std::nullopt;
        return SkPoint{outer->fX + in->second.x, outer->fY + in->second.y};
    }

    static DrawnTextLog*& instance()
    {
        static DrawnTextLog* log = nullptr;
        return log;
    }

    static void onText(canvastext::DrawnText const& text)
    {
        auto* const log = instance();
        std::lock_guard const lock(log->mMutex);
        log->mTexts[text.surfacePixels].push_back(text);
    }

    static void onSurface(canvastext::DrawnSurface const& surface)
    {
        auto* const log = instance();
        std::lock_guard const lock(log->mMutex);
        log->mPlacedIn[surface.surfacePixels] = surface;
    }

    static void onCleared(canvastext::ClearedArea const& cleared)
    {
        auto* const log = instance();
        std::lock_guard const lock(log->mMutex);
        auto& texts = log->mTexts[cleared.surfacePixels];
        std::erase_if(texts, [&](auto const& text) {
            auto const& a = text.bounds;
            auto const& b = cleared.area;
            return a.fLeft < b.fRight && b.fLeft < a.fRight && a.fTop < b.fBottom && b.fTop < a.fBottom;
        });
    }

    static void onUpload(void const* pixels, float x, float y)
    {
        auto* const log = instance();
        std::lock_guard const lock(log->mMutex);
        log->mUploads[pixels] = SkPoint{x, y};
    }

    static constexpr canvastext::DrawObserver kObserver{&onText, &onSurface, &onCleared};

    mutable std::mutex mMutex;
    std::map<void const*, std::vector<canvastext::DrawnText>> mTexts;
    std::map<void const*, canvastext::DrawnSurface> mPlacedIn;
    std::map<void const*, SkPoint> mUploads;
};

} // namespace drawn_text_log
