#include "platform/navigation/height_mesh.h"

#include <algorithm>
#include <cmath>

namespace toni {

namespace {

// Metres a point may lie outside a triangle and still count as on it: rounding must not let a
// point on an edge shared by two triangles fall between them. Kept far below anything a
// character's ground ray could tell apart at the edge of a step.
constexpr float k_edge_slack = 1e-5f;
// Cells of the grid: about four per triangle, within these bounds.
constexpr int k_min_cells = 1024;
constexpr int k_max_cells = 65536;

} // namespace

void HeightMesh::build(const NavGeometry& geometry, float max_slope) {
    triangles_.clear();
    cell_first_.clear();
    cell_triangles_.clear();
    columns_ = rows_ = 0;
    const float walkable_y = std::cos(max_slope * k_deg_to_rad);
    // Footprint of each kept triangle: lowest x and z, then highest x and z, in metres.
    std::vector<Vec4> footprints;
    Vec2 lo(1e30f), hi(-1e30f);
    for (std::size_t i = 0; i + 2 < geometry.indices.size(); i += 3) {
        const Vec3& a = geometry.vertices[geometry.indices[i]];
        const Vec3& b = geometry.vertices[geometry.indices[i + 1]];
        const Vec3& c = geometry.vertices[geometry.indices[i + 2]];
        // The normal as the navmesh build takes it; a triangle it cannot walk on is no ground.
        const Vec3 n = glm::cross(b - a, c - a);
        const float length = glm::length(n);
        if (!(length > 0.0f) || n.y <= walkable_y * length) continue;
        Triangle t;
        t.ox = a.x;
        t.oy = a.y;
        t.oz = a.z;
        t.dx = -n.x / n.y;
        t.dz = -n.z / n.y;
        const Vec2 corners[3] = {Vec2(0.0f), Vec2(b.x - a.x, b.z - a.z),
                                 Vec2(c.x - a.x, c.z - a.z)};
        // Seen from above, the inside is left of each edge when the corners run anticlockwise
        // in (x, z), right of it otherwise.
        const Vec2 e1 = corners[1], e2 = corners[2];
        const float side = e1.x * e2.y - e1.y * e2.x > 0.0f ? 1.0f : -1.0f;
        for (int k = 0; k < 3; ++k) {
            const Vec2 p = corners[k];
            const Vec2 e = corners[(k + 1) % 3] - p;
            const Vec2 inward = Vec2(-e.y, e.x) * (side / glm::length(e));
            t.nx[k] = inward.x;
            t.nz[k] = inward.y;
            t.d[k] = -glm::dot(inward, p);
        }
        triangles_.push_back(t);
        const Vec2 t_lo = glm::min(glm::min(Vec2(a.x, a.z), Vec2(b.x, b.z)), Vec2(c.x, c.z));
        const Vec2 t_hi = glm::max(glm::max(Vec2(a.x, a.z), Vec2(b.x, b.z)), Vec2(c.x, c.z));
        footprints.emplace_back(t_lo - k_edge_slack, t_hi + k_edge_slack);
        lo = glm::min(lo, t_lo);
        hi = glm::max(hi, t_hi);
    }
    if (triangles_.empty()) return;

    const Vec2 size = hi - lo;
    const int wanted =
        std::clamp(4 * static_cast<int>(triangles_.size()), k_min_cells, k_max_cells);
    // Square cells, unless the footprint is so long and thin that they would be too many.
    const float cell = std::max(std::sqrt(size.x * size.y / static_cast<float>(wanted)),
                                std::max(size.x, size.y) / static_cast<float>(wanted));
    per_cell_ = cell > 0.0f ? 1.0f / cell : 1.0f;
    min_x_ = lo.x;
    min_z_ = lo.y;
    columns_ = static_cast<int>(size.x * per_cell_) + 1;
    rows_ = static_cast<int>(size.y * per_cell_) + 1;

    // Each triangle goes in every cell its footprint touches: counted, then filed.
    auto for_cells = [&](const Vec4& f, auto&& visit) {
        auto to_cell = [&](float metres, float origin, int count) {
            return std::clamp(static_cast<int>(std::floor((metres - origin) * per_cell_)), 0,
                              count - 1);
        };
        const int x1 = to_cell(f.z, min_x_, columns_), z1 = to_cell(f.w, min_z_, rows_);
        for (int z = to_cell(f.y, min_z_, rows_); z <= z1; ++z) {
            for (int x = to_cell(f.x, min_x_, columns_); x <= x1; ++x) {
                visit(static_cast<std::size_t>(z) * static_cast<std::size_t>(columns_) +
                      static_cast<std::size_t>(x));
            }
        }
    };
    const std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    cell_first_.assign(cells + 1, 0);
    for (const Vec4& f : footprints) for_cells(f, [&](std::size_t c) { ++cell_first_[c + 1]; });
    for (std::size_t c = 1; c <= cells; ++c) cell_first_[c] += cell_first_[c - 1];
    cell_triangles_.resize(cell_first_[cells]);
    std::vector<std::uint32_t> next(cell_first_.begin(), cell_first_.end() - 1);
    for (std::uint32_t i = 0; i < footprints.size(); ++i) {
        for_cells(footprints[i], [&](std::size_t c) { cell_triangles_[next[c]++] = i; });
    }
}

float HeightMesh::height(float x, float z, float lo, float hi, float fallback) const {
    const float fx = std::floor((x - min_x_) * per_cell_);
    const float fz = std::floor((z - min_z_) * per_cell_);
    if (!(fx >= 0.0f && fz >= 0.0f && fx < static_cast<float>(columns_) &&
          fz < static_cast<float>(rows_))) {
        return fallback;
    }
    const std::size_t cell = static_cast<std::size_t>(fz) * static_cast<std::size_t>(columns_) +
                             static_cast<std::size_t>(fx);
    bool found = false;
    float best = fallback;
    for (std::uint32_t i = cell_first_[cell]; i < cell_first_[cell + 1]; ++i) {
        const Triangle& t = triangles_[cell_triangles_[i]];
        const float rx = x - t.ox, rz = z - t.oz;
        const float y = t.oy + t.dx * rx + t.dz * rz;
        if (y < lo || y > hi || (found && y <= best)) continue;
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
            inside = t.nx[k] * rx + t.nz[k] * rz + t.d[k] >= -k_edge_slack;
        }
        if (!inside) continue;
        best = y;
        found = true;
    }
    return best;
}

} // namespace toni
