/*
 * Checks the shapes left when an image is filled by a share of its box, using plain polygon
 * arithmetic and no renderer. fill_regions turns a method, origin, direction and amount into
 * regions; shown cuts the box by each of them and sums the pieces into an area and a centroid. The
 * area proves the amount and the centroid the side it was kept on, which area alone could not
 * tell. A last test cuts a disc made of wedges by the same regions.
 */
#include "platform/render/ui_geometry.h"

#include <gtest/gtest.h>
#include <vector>

namespace toni::testing {
namespace {

constexpr Vec2 k_box{100.0f, 100.0f};

struct Shown {
    float area = 0;      // fraction of the box
    Vec2 centroid{0.0f}; // pixels, +y up
    bool whole = false;
};

// What a fill leaves of the whole box: the box cut by each of the fill's regions.
Shown shown(FillMethod method, FillOrigin origin, bool clockwise, float amount) {
    const FillRegions fill = fill_regions(method, origin, clockwise, amount, k_box);
    Shown out;
    out.whole = fill.whole;
    Polygon box, piece;
    rect_polygon(Vec2(0.0f), k_box, box);
    // A whole fill is answered here without looking at its regions.
    if (fill.whole) return {1.0f, k_box * 0.5f, true};
    float twice = 0;
    Vec2 moment(0.0f);
    // The pieces are simply added up, so regions that overlapped would count their common part
    // twice.
    for (int r = 0; r < fill.count; ++r) {
        clip_polygon(box, fill.regions[r], piece);
        for (int i = 0; i < piece.count; ++i) {
            const Vec2 a = piece.points[i], b = piece.points[(i + 1) % piece.count];
            // Shoelace sum, positive for corners running anticlockwise. The left half of the box
            // gives 5000 + 5000 = 10000, twice its area, so the share is 0.5; its moment (750000,
            // 1500000) over 3 x 10000 is the centroid (25, 50).
            const float cross = a.x * b.y - b.x * a.y;
            twice += cross;
            moment += (a + b) * cross;
        }
    }
    out.area = twice / 2 / (k_box.x * k_box.y);
    // With nothing shown there is nothing to divide by, and the centroid stays at zero.
    if (twice > 0) out.centroid = moment / (3 * twice);
    return out;
}

TEST(UiGeometry, FillsKeepTheirAmountFromTheirOrigin) {
    using M = FillMethod;
    using O = FillOrigin;
    struct Case {
        const char* what;
        M method;
        O origin;
        bool clockwise;
        float amount;
        float area;
        Vec2 centroid; // pixels, +y up; ignored when nothing shows
    };
    // The centroid of a triangle is the mean of its corners: (0, 0), (0, 100) and (100, 100) give
    // (33.3, 66.7).
    const float third = 100.0f / 3, two_thirds = 200.0f / 3;
    const std::vector<Case> cases = {
        {"horizontal, nothing", M::horizontal, O::left, true, 0.0f, 0.0f, {}},
        {"horizontal from the left, half", M::horizontal, O::left, true, 0.5f, 0.5f, {25, 50}},
        {"horizontal from the right, half", M::horizontal, O::right, true, 0.5f, 0.5f, {75, 50}},
        {"vertical from the top, a quarter", M::vertical, O::top, true, 0.25f, 0.25f, {50, 87.5f}},
        {"vertical from the bottom, half", M::vertical, O::bottom, true, 0.5f, 0.5f, {50, 25}},
        {"radial 360, nothing", M::radial360, O::bottom, true, 0.0f, 0.0f, {}},
        // From the bottom, clockwise on screen: down, then left.
        {"radial 360 clockwise, a quarter", M::radial360, O::bottom, true, 0.25f, 0.25f, {25, 25}},
        {"radial 360 anticlockwise, a quarter",
         M::radial360,
         O::bottom,
         false,
         0.25f,
         0.25f,
         {75, 25}},
        {"radial 360 from the top, half", M::radial360, O::top, true, 0.5f, 0.5f, {75, 50}},
        {"radial 360, three quarters", M::radial360, O::left, true, 0.75f, 0.75f, {}},
        // About the bottom middle, from the left edge over the top.
        {"radial 180 clockwise, half", M::radial180, O::bottom, true, 0.5f, 0.5f, {25, 50}},
        // About the bottom-left corner, from the left edge: the triangle above the diagonal.
        {"radial 90 clockwise, half",
         M::radial90,
         O::bottom_left,
         true,
         0.5f,
         0.5f,
         {third, two_thirds}},
        {"radial 90 anticlockwise, half",
         M::radial90,
         O::bottom_left,
         false,
         0.5f,
         0.5f,
         {two_thirds, third}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Shown s = shown(c.method, c.origin, c.clockwise, c.amount);
        // Holds for an amount of 0 too: an empty fill is not a whole one.
        EXPECT_FALSE(s.whole);
        EXPECT_NEAR(s.area, c.area, 1e-3f);
        // A centroid left as {} is zero and means not checked, as for the three quarters.
        if (c.area > 0 && c.centroid != Vec2(0.0f)) {
            EXPECT_NEAR(s.centroid.x, c.centroid.x, 0.05f);
            EXPECT_NEAR(s.centroid.y, c.centroid.y, 0.05f);
        }
    }
}

// The method none gets 0.3 to show that its amount does not matter; the other two are whole
// because theirs is 1.
TEST(UiGeometry, FullOrNoFillDrawsTheImageWhole) {
    for (const FillMethod m : {FillMethod::none, FillMethod::horizontal, FillMethod::radial360})
        EXPECT_TRUE(
            shown(m, default_fill_origin(m), true, m == FillMethod::none ? 0.3f : 1.0f).whole);
}

// The pieces the renderer draws (a circle as wedges) are cut the same way.
TEST(UiGeometry, RadialFillOfACircleShowsItsShareOfTheDisc) {
    const FillRegions fill =
        fill_regions(FillMethod::radial360, FillOrigin::top, true, 0.5f, k_box);
    float shown_area = 0, disc = 0;
    Polygon wedge, cut;
    constexpr int k_pieces = 64;
    for (int i = 0; i < k_pieces; ++i) {
        band_polygon(k_box * 0.5f, 0, 50, 6.2831853f * i / k_pieces,
                     6.2831853f * (i + 1) / k_pieces, wedge);
        // The share is taken of the wedges' own sum rather than of πr², as straight-edged pieces
        // fall a little short of a true circle.
        disc += polygon_area(wedge);
        for (int r = 0; r < fill.count; ++r) {
            clip_polygon(wedge, fill.regions[r], cut);
            shown_area += polygon_area(cut);
        }
    }
    EXPECT_NEAR(shown_area / disc, 0.5f, 1e-3f);
}

} // namespace
} // namespace toni::testing
