/*
 * Opens font faces at a given variation position through HarfBuzz and shares one instance per
 * path, index and position. Both get and atCoordinates build a face with make, derive its key from
 * the coordinates read back from the font, and go through a registry guarded by a lock. The
 * finished instance answers for metrics, glyphs and advances by scaling font units to the
 * requested size. Outlines are collected by draw callbacks and kept in a cache of the instance,
 * which has its own lock.
 */
#include "platform/canvas/text/FaceInstance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace canvastext
{

namespace
{

// The map shares ownership, so an instance stays alive here after its users have let go of it. The
// lock guards the map alone.
struct Registry
{
    std::mutex lock;
    std::map<std::string, std::shared_ptr<FaceInstance const>> instances; // key: path, index, coordinates
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::string formatValue(float v)
{
    // Nine significant digits tell any two different floats apart, so different positions do not
    // fall on the same key.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

std::string keyOf(std::string const& path, int index, std::vector<float> const& coordinates)
{
    // Face 0 of a.ttf at 400 and 87.5 gives "a.ttf#0:400:87.5". The values must be in axis order
    // for equal positions to match.
    std::string key = path + "#" + std::to_string(index);
    for (float c : coordinates)
        key += ":" + formatValue(c);
    return key;
}

std::vector<float> designCoordinates(hb_font_t* font)
{
    unsigned length = 0;
    // The array belongs to the font, so the values are copied out.
    float const* coords = hb_font_get_var_coords_design(font, &length);
    std::vector<float> out(length);
    for (unsigned i = 0; i < length; ++i)
        out[i] = coords[i];
    return out;
}

/** Opens the face and applies the position (set by the caller); null when unreadable. */
std::shared_ptr<FaceInstance const> make(std::string const& path, int index,
                                         void (*apply)(hb_font_t*, void const*), void const* context)
{
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (blob == nullptr)
        return nullptr;
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index));
    // The face holds its own reference to the blob, so ours can go.
    hb_blob_destroy(blob);
    // HarfBuzz returns an empty face rather than null for data it cannot read; the glyph count is
    // what shows the failure.
    if (hb_face_get_glyph_count(face) == 0)
    {
        hb_face_destroy(face);
        return nullptr;
    }
    hb_font_t* font = hb_font_create(face);
    // The position must be applied before the font is made immutable, as HarfBuzz ignores changes
    // afterwards. Immutability is what lets threads share the font. `context` is used during this
    // call alone, so it may point to the caller's list.
    apply(font, context);
    hb_font_make_immutable(font);
    // Our references to face and font pass to the instance, whose destructor releases both.
    return std::make_shared<FaceInstance const>(path, index, face, font);
}

std::shared_ptr<FaceInstance const> remember(std::string const& key, std::shared_ptr<FaceInstance const> made)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto [slot, added] = r.instances.emplace(key, made);
    return slot->second; // a concurrent maker's instance wins; ours is dropped
}

// The lock is held for the lookup, not while a face is opened. Two threads may therefore both miss
// the same key and both build it; remember then settles on one.
std::shared_ptr<FaceInstance const> find(std::string const& key)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto found = r.instances.find(key);
    return found == r.instances.end() ? nullptr : found->second;
}

// Outline collection through HarfBuzz's draw callbacks, in font units y up.
struct DrawTarget
{
    Outline* outline;
    float scale;
    void point(float x, float y)
    {
        outline->points.push_back(x * scale);
        // Font units have y up and the outline has y down, hence the sign. At size 20 with 1000
        // units per em the scale is 0.02, so (500, 700) becomes (10, -14).
        outline->points.push_back(-y * scale);
    }
};

hb_draw_funcs_t* drawFuncs()
{
    // Built once, on first use, and kept for the life of the process. The callbacks hold no state:
    // `data` is the DrawTarget that outline() passes in. Move and line add one point, quad two,
    // cubic three and close none, and whoever reads the outline must step through the points by
    // these counts.
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(f, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
            auto* t = static_cast<DrawTarget*>(data);
            t->outline->verbs.push_back(Outline::move);
            t->point(x, y);
        }, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(f, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
            auto* t = static_cast<DrawTarget*>(data);
            t->outline->verbs.push_back(Outline::line);
            t->point(x, y);
        }, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(f, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
            auto* t = static_cast<DrawTarget*>(data);
            t->outline->verbs.push_back(Outline::quad);
            t->point(cx, cy);
            t->point(x, y);
        }, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(f, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x, float y, void*) {
            auto* t = static_cast<DrawTarget*>(data);
            t->outline->verbs.push_back(Outline::cubic);
            t->point(c1x, c1y);
            t->point(c2x, c2y);
            t->point(x, y);
        }, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(f, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
            static_cast<DrawTarget*>(data)->outline->verbs.push_back(Outline::close);
        }, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

} // namespace

FaceInstance::FaceInstance(std::string path, int index, hb_face_t* face, hb_font_t* font)
    : mPath(std::move(path)), mIndex(index), mFace(face), mFont(font)
{
    mUnitsPerEm = static_cast<float>(hb_face_get_upem(face));
    unsigned axisCount = hb_ot_var_get_axis_count(face);
    std::vector<hb_ot_var_axis_info_t> axes(axisCount);
    hb_ot_var_get_axis_infos(face, 0, &axisCount, axes.data());
    std::vector<float> const coords = designCoordinates(font);
    for (unsigned i = 0; i < axisCount; ++i)
    {
        // The default stands in for an axis the font reports no coordinate for, so mVariations has
        // an entry for each axis read.
        float const value = i < coords.size() ? coords[i] : axes[i].default_value;
        mVariations.push_back({ axes[i].tag, value });
        // hb_tag_to_string writes four characters without a terminator, so the fifth is set by
        // hand. The text built up looks like "wght=400,wdth=87.5".
        char tag[5];
        hb_tag_to_string(axes[i].tag, tag);
        tag[4] = 0;
        if (!mVariationText.empty())
            mVariationText += ",";
        mVariationText += std::string(tag) + "=" + formatValue(value);
    }
}

FaceInstance::~FaceInstance()
{
    hb_font_destroy(mFont);
    hb_face_destroy(mFace);
}

std::shared_ptr<FaceInstance const> FaceInstance::get(std::string const& path, int index,
                                                      std::vector<Variation> const& variations)
{
    auto apply = [](hb_font_t* font, void const* context) {
        auto const& list = *static_cast<std::vector<Variation> const*>(context);
        std::vector<hb_variation_t> hbList;
        for (Variation const& v : list)
            hbList.push_back({ v.tag, v.value });
        hb_font_set_variations(font, hbList.data(), static_cast<unsigned>(hbList.size()));
    };
    // The list may name axes in any order or leave some out, so it cannot serve as a key. The face
    // is opened first and its full coordinates are read back; lists that lead to the same position
    // then share an instance, and the new one is dropped if that is already known.
    auto made = make(path, index, apply, &variations);
    if (made == nullptr)
        return nullptr;
    std::string const key = keyOf(path, index, designCoordinates(made->mFont));
    if (auto known = find(key))
        return known;
    return remember(key, made);
}

std::shared_ptr<FaceInstance const> FaceInstance::atCoordinates(std::string const& path, int index,
                                                                std::vector<float> const& coordinates)
{
    // Here the coordinates are given directly, so a known position is found without opening the
    // file.
    std::string const key = keyOf(path, index, coordinates);
    if (auto known = find(key))
        return known;
    auto apply = [](hb_font_t* font, void const* context) {
        auto const& coords = *static_cast<std::vector<float> const*>(context);
        if (!coords.empty())
            hb_font_set_var_coords_design(font, coords.data(), static_cast<unsigned>(coords.size()));
    };
    auto made = make(path, index, apply, &coordinates);
    if (made == nullptr)
        return nullptr;
    // The key is made again from what the font reports, so that the entry matches those stored by
    // get.
    return remember(keyOf(path, index, designCoordinates(made->mFont)), made);
}

FaceMetrics FaceInstance::metrics(float size) const
{
    float const scale = size / mUnitsPerEm;
    hb_font_extents_t extents{};
    hb_font_get_h_extents(mFont, &extents);
    hb_position_t cap = 0;
    if (!hb_ot_metrics_get_position(mFont, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap))
        cap = 0;
    FaceMetrics m;
    // Ascent and descent are turned to y down: with 1000 units per em at size 20, an ascender of
    // 800 becomes -16 and a descender of -200 becomes 4. Cap height keeps its sign, and is 0 when
    // the font gives none.
    m.ascent = -static_cast<float>(extents.ascender) * scale;
    m.descent = -static_cast<float>(extents.descender) * scale;
    m.capHeight = static_cast<float>(cap) * scale;
    return m;
}

std::uint32_t FaceInstance::glyphFor(std::uint32_t codepoint) const
{
    hb_codepoint_t glyph = 0;
    // A missing character gives glyph 0, the font's own glyph for missing characters; hasGlyph
    // reports the lookup itself.
    return hb_font_get_nominal_glyph(mFont, codepoint, &glyph) ? glyph : 0;
}

bool FaceInstance::hasGlyph(std::uint32_t codepoint) const
{
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(mFont, codepoint, &glyph) != 0;
}

float FaceInstance::advance(std::uint32_t glyph, float size) const
{
    return static_cast<float>(hb_font_get_glyph_h_advance(mFont, glyph)) * size / mUnitsPerEm;
}

std::shared_ptr<Outline const> FaceInstance::outline(std::uint32_t glyph, float size) const
{
    std::uint32_t sizeBits = 0;
    std::memcpy(&sizeBits, &size, sizeof sizeBits);
    // The exact bits of the size fill the upper half and the glyph the lower, so sizes that differ
    // in the last bit get separate outlines.
    std::uint64_t const key = (static_cast<std::uint64_t>(sizeBits) << 32) | glyph;
    {
        std::lock_guard<std::mutex> guard(mCacheLock);
        if (auto found = mOutlines.find(key); found != mOutlines.end())
            return found->second;
    }
    auto made = std::make_shared<Outline>();
    DrawTarget target{ made.get(), size / mUnitsPerEm };
    hb_font_get_glyph_shape(mFont, glyph, drawFuncs(), &target);
    if (!made->points.empty())
    {
        // The bounds start at the first point, not at 0, so an outline away from the origin is not
        // stretched to reach it. Control points count too, so the box holds the curves but may be
        // larger than them. A glyph without points, such as a space, skips this.
        made->left = made->right = made->points[0];
        made->top = made->bottom = made->points[1];
        for (std::size_t i = 0; i + 1 < made->points.size(); i += 2)
        {
            made->left = std::min(made->left, made->points[i]);
            made->right = std::max(made->right, made->points[i]);
            made->top = std::min(made->top, made->points[i + 1]);
            made->bottom = std::max(made->bottom, made->points[i + 1]);
        }
    }
    std::lock_guard<std::mutex> guard(mCacheLock);
    // The outline was built without the lock, so another thread may have stored the same key
    // meanwhile; emplace keeps the earlier one, and both callers get that.
    return mOutlines.emplace(key, std::move(made)).first->second;
}

} // namespace canvastext
