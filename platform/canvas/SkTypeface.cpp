/*
 * Makes typefaces from files, bytes and existing typefaces, and provides the default font manager.
 * All three ways end in FaceInstance::get with a path, a face index and variation coordinates, and
 * give null when no instance comes back.
 */
#include "platform/canvas/SkTypeface.h"

#include "platform/canvas/SkFontMgr.h"
#include "platform/canvas/text/FaceInstance.h"
#include "platform/canvas/text/FontSystem.h"

#include <string>
#include <vector>

SkTypeface::SkTypeface(std::shared_ptr<canvastext::FaceInstance const> instance) : mInstance(std::move(instance)) {}

SkTypeface::~SkTypeface() = default;

sk_sp<SkTypeface> SkTypeface::MakeFromFile(char const path[], int index)
{
    if (path == nullptr)
        return nullptr;
    auto instance = canvastext::FaceInstance::get(path, index, {});
    return instance ? sk_make_sp<SkTypeface>(std::move(instance)) : nullptr;
}

sk_sp<SkTypeface> SkTypeface::MakeFromData(sk_sp<SkData> data, int index)
{
    if (data == nullptr || data->size() == 0)
        return nullptr;
    // A face instance is opened by path, so the bytes go to a cache file first; an empty path
    // means that failed.
    std::string const path = canvastext::cacheFontBytes(data->data(), data->size());
    return path.empty() ? nullptr : MakeFromFile(path.c_str(), index);
}

sk_sp<SkTypeface> SkTypeface::makeClone(SkFontArguments const& arguments) const
{
    if (mInstance == nullptr)
        return nullptr;
    // An axis set both here and in the arguments is listed twice, the new value after the old.
    std::vector<canvastext::Variation> position = mInstance->variations();
    auto const design = arguments.getVariationDesignPosition();
    for (int i = 0; i < design.coordinateCount; ++i)
        position.push_back({ design.coordinates[i].axis, design.coordinates[i].value });
    // The index comes from the arguments and defaults to 0, so cloning face 2 of a collection
    // requires setting it there.
    auto instance = canvastext::FaceInstance::get(mInstance->path(), arguments.getCollectionIndex(), position);
    return instance ? sk_make_sp<SkTypeface>(std::move(instance)) : nullptr;
}

SkFontMgr::SkFontMgr() = default;
SkFontMgr::~SkFontMgr() = default;

sk_sp<SkTypeface> SkFontMgr::typefaceForAlias(std::string const&) const
{
    return nullptr;
}

namespace
{
class SystemFontMgr final : public SkFontMgr
{
};
} // namespace

sk_sp<SkFontMgr> SkFontMgr::RefDefault()
{
    // Created on the first call, once even with several threads, then shared by all callers.
    static sk_sp<SkFontMgr> const system = sk_make_sp<SystemFontMgr>();
    return system;
}
