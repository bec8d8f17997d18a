/*
 * Turns an image's fill setting into half-plane regions and cuts convex polygons down to them. A
 * linear fill needs one half-plane, while a radial one becomes wedges of two half-planes each. A
 * shape is built as one or more convex outlines, and clipping each outline against each region
 * leaves the part to draw. The functions keep no state between calls.
 */
#include "platform/render/ui_geometry.h"

#include <algorithm>
#include <cmath>

namespace toni {

namespace {

constexpr float k_pi = 3.14159265358979f;
constexpr float k_quarter = 0.5f * k_pi;

// The half-plane on the side `normal` points to, with its edge running through the point
// `through`.
ClipRegion::Plane plane(Vec2 normal, Vec2 through) {
    return {normal, glm::dot(normal, through)};
}

// Where a radial sweep turns about and the direction it starts from (radians, counter-clockwise
// from +x), for each origin its method allows.
struct Sweep {
    Vec2 pivot;
    float start;
    float range;
};

// Starts are chosen so that the sweep passes over the box: a half turn about the middle of the
// left edge starts up when clockwise and down otherwise, and both pass through +x. The inner
// defaults take the origin not listed, such as the bottom-left corner for radial90.
Sweep radial_sweep(FillMethod method, FillOrigin origin, bool clockwise, Vec2 size) {
    const float w = size.x, h = size.y;
    const float up = k_quarter, down = -k_quarter, left = k_pi, right = 0.0f;
    switch (method) {
    case FillMethod::radial90:
        switch (origin) {
        case FillOrigin::top_left:
            return {{0, h}, clockwise ? right : down, k_quarter};
        case FillOrigin::top_right:
            return {{w, h}, clockwise ? down : left, k_quarter};
        case FillOrigin::bottom_right:
            return {{w, 0}, clockwise ? left : up, k_quarter};
        default:
            return {{0, 0}, clockwise ? up : right, k_quarter};
        }
    case FillMethod::radial180:
        switch (origin) {
        case FillOrigin::left:
            return {{0, h / 2}, clockwise ? up : down, k_pi};
        case FillOrigin::top:
            return {{w / 2, h}, clockwise ? right : left, k_pi};
        case FillOrigin::right:
            return {{w, h / 2}, clockwise ? down : up, k_pi};
        default:
            return {{w / 2, 0}, clockwise ? left : right, k_pi};
        }
    default: {
        const Vec2 centre = size * 0.5f;
        switch (origin) {
        case FillOrigin::left:
            return {centre, left, 2 * k_pi};
        case FillOrigin::top:
            return {centre, up, 2 * k_pi};
        case FillOrigin::right:
            return {centre, right, 2 * k_pi};
        default:
            return {centre, down, 2 * k_pi};
        }
    }
    }
}

} // namespace

FillRegions fill_regions(FillMethod method, FillOrigin origin, bool clockwise, float amount,
                         Vec2 size) {
    FillRegions out;
    if (method == FillMethod::none || amount >= 1.0f) {
        out.whole = true;
        return out;
    }
    // Written as a negation so that a NaN amount also shows nothing.
    if (!(amount > 0.0f)) return out;
    if (!fill_origin_fits(method, origin)) origin = default_fill_origin(method);

    if (method == FillMethod::horizontal || method == FillMethod::vertical) {
        ClipRegion& r = out.regions[out.count++];
        r.count = 1;
        // With a width of 200 and an amount of 0.25, a left fill keeps x <= 50 and a right fill
        // keeps x >= 150.
        if (method == FillMethod::horizontal)
            r.planes[0] = origin == FillOrigin::right ? plane({1, 0}, {size.x * (1 - amount), 0})
                                                      : plane({-1, 0}, {size.x * amount, 0});
        else
            r.planes[0] = origin == FillOrigin::top ? plane({0, 1}, {0, size.y * (1 - amount)})
                                                    : plane({0, -1}, {0, size.y * amount});
        return out;
    }

    const Sweep s = radial_sweep(method, origin, clockwise, size);
    const float sweep = amount * s.range;
    // A radial360 fill of 0.3 sweeps 108 degrees, or 1.2 quarters, so it gets two wedges of 54.
    // The small bias stops rounding from adding a wedge when the sweep is a whole number of
    // quarters.
    const int pieces = std::clamp(static_cast<int>(std::ceil(sweep / k_quarter - 1e-4f)), 1, 4);
    const float step = (clockwise ? -sweep : sweep) / static_cast<float>(pieces);
    for (int i = 0; i < pieces; ++i) {
        const float a = s.start + step * static_cast<float>(i), b = a + step;
        // A clockwise step is negative, so the two angles are sorted before the planes are built
        // from them.
        const float lo = std::min(a, b), hi = std::max(a, b);
        ClipRegion& r = out.regions[out.count++];
        r.count = 2;
        // Left of the ray at `lo`, right of the ray at `hi`.
        r.planes[0] = plane({-std::sin(lo), std::cos(lo)}, s.pivot);
        r.planes[1] = plane({std::sin(hi), -std::cos(hi)}, s.pivot);
    }
    return out;
}

// Cuts by one plane at a time, each pass reading the result of the last. Working on copies lets
// `in` and `out` be the same polygon.
void clip_polygon(const Polygon& in, const ClipRegion& region, Polygon& out) {
    Polygon a = in, b;
    for (int k = 0; k < region.count; ++k) {
        const ClipRegion::Plane& pl = region.planes[k];
        b.count = 0;
        for (int i = 0; i < a.count; ++i) {
            const Vec2 p = a.points[i], q = a.points[(i + 1) % a.count];
            const float dp = glm::dot(pl.normal, p) - pl.offset;
            const float dq = glm::dot(pl.normal, q) - pl.offset;
            if (dp >= 0) b.add(p);
            // The edge crosses the plane: distances of 3 and -1 put the new point 3/4 of the way
            // from p to q. The two lie on different sides, so the divisor is not zero.
            if ((dp >= 0) != (dq >= 0)) b.add(p + (q - p) * (dp / (dp - dq)));
        }
        a = b;
        // Fewer than three points enclose nothing, so a polygon cut away entirely comes out with a
        // count of 0.
        if (a.count < 3) {
            a.count = 0;
            break;
        }
    }
    out = a;
}

float polygon_area(const Polygon& p) {
    float twice = 0.0f;
    for (int i = 0; i < p.count; ++i) {
        const Vec2 a = p.points[i], b = p.points[(i + 1) % p.count];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice;
}

void rect_polygon(Vec2 min, Vec2 max, Polygon& out) {
    out.count = 0;
    out.add(min);
    out.add({max.x, min.y});
    out.add(max);
    out.add({min.x, max.y});
}

void rounded_rect_polygon(Vec2 min, Vec2 max, float radius, int segments, Polygon& out) {
    out.count = 0;
    radius = std::clamp(radius, 0.0f, 0.5f * std::min(max.x - min.x, max.y - min.y));
    // At most 17 steps: four corners of 18 points each fill the 72 that a Polygon holds.
    segments = std::clamp(segments, 1, k_max_polygon_points / 4 - 1);
    // Corner centres counter-clockwise from the bottom-right, each arc turning a quarter.
    const Vec2 centres[4] = {{max.x - radius, min.y + radius},
                             {max.x - radius, max.y - radius},
                             {min.x + radius, max.y - radius},
                             {min.x + radius, min.y + radius}};
    for (int c = 0; c < 4; ++c) {
        const float a0 = -k_quarter + k_quarter * static_cast<float>(c);
        for (int i = 0; i <= segments; ++i) {
            const float a = a0 + k_quarter * static_cast<float>(i) / static_cast<float>(segments);
            out.add(centres[c] + radius * Vec2(std::cos(a), std::sin(a)));
        }
    }
}

void band_polygon(Vec2 centre, float inner, float outer, float a0, float a1, Polygon& out) {
    out.count = 0;
    const Vec2 d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
    out.add(centre + d0 * outer);
    out.add(centre + d1 * outer);
    // With no inner radius both inner corners would fall on the centre, so only one is added.
    if (inner > 0.0f) out.add(centre + d1 * inner);
    out.add(centre + d0 * inner);
}

} // namespace toni
