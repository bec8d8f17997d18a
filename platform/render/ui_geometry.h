#pragma once

#include "platform/core/math.h"
#include "platform/ui/graphic.h"

#include <array>

namespace toni {

// Geometry of the UI pass that needs no GL: the part of an image its fill shows, and convex
// polygons clipped to it. Coordinates are pixels in the image's own box [0, size], +y up.

// A convex region: the points p with dot(normal, p) >= offset for every plane.
struct ClipRegion {
    struct Plane {
        Vec2 normal{0.0f};
        float offset = 0.0f;
    };
    std::array<Plane, 4> planes;
    int count = 0;
};

// The shown part of a filled image as a union of up to four convex regions (a radial sweep is
// cut into wedges of at most 90 degrees so that each is convex).
struct FillRegions {
    std::array<ClipRegion, 4> regions;
    int count = 0;
    bool whole = false; // nothing is cut away: draw the image as it is
};

// Horizontal and vertical fills keep `amount` of the box from the origin edge; radial fills
// sweep about a corner (radial90), the middle of the origin edge (radial180) or the centre
// (radial360), starting along that edge (the centre's ray towards it for radial360) and turning
// clockwise on screen when `clockwise`.
FillRegions fill_regions(FillMethod method, FillOrigin origin, bool clockwise, float amount,
                         Vec2 size);

// Most points a clipped polygon can have: a shape's outline plus one per clipping plane.
inline constexpr int k_max_polygon_points = 72;

struct Polygon {
    std::array<Vec2, k_max_polygon_points> points;
    int count = 0;
    void add(Vec2 p) {
        if (count < k_max_polygon_points) points[count++] = p;
    }
};

// `in` (convex, either winding) cut down to the region.
void clip_polygon(const Polygon& in, const ClipRegion& region, Polygon& out);
// Twice the signed area: positive for counter-clockwise points.
float polygon_area(const Polygon& p);

// Shapes as convex polygons, counter-clockwise (+y up).
void rect_polygon(Vec2 min, Vec2 max, Polygon& out);
// Corners rounded by `radius` pixels, each with `segments` steps.
void rounded_rect_polygon(Vec2 min, Vec2 max, float radius, int segments, Polygon& out);
// The arc from angle a0 to a1 (radians, counter-clockwise from +x) between two radii, as a
// four-cornered band piece (inner radius 0: a triangle with the centre).
void band_polygon(Vec2 centre, float inner, float outer, float a0, float a1, Polygon& out);

} // namespace toni
