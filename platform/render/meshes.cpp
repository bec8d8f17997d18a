#include "platform/render/meshes.h"

#include <cmath>
#include <cstddef>

namespace toni {

namespace {

struct Vertex {
    Vec3 position;
    Vec3 normal;
};

struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<unsigned short> indices;

    // A flat quad, corners counter-clockwise about its normal (right-hand rule; on screen,
    // through our left-handed view, that is clockwise).
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
        const auto base = static_cast<unsigned short>(vertices.size());
        for (const Vec3& p : {a, b, c, d}) vertices.push_back({p, n});
        for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<unsigned short>(base + i));
    }
    void triangle(Vec3 a, Vec3 b, Vec3 c) {
        const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
        const auto base = static_cast<unsigned short>(vertices.size());
        for (const Vec3& p : {a, b, c}) vertices.push_back({p, n});
        for (int i : {0, 1, 2}) indices.push_back(static_cast<unsigned short>(base + i));
    }
};

// A cube of edge 1 spanning y from y0 to y0 + 1.
Geometry cube(float y0) {
    Geometry g;
    const float a = -0.5f, b = 0.5f, lo = y0, hi = y0 + 1;
    g.quad({a, lo, b}, {b, lo, b}, {b, hi, b}, {a, hi, b}, {0, 0, 1});
    g.quad({b, lo, a}, {a, lo, a}, {a, hi, a}, {b, hi, a}, {0, 0, -1});
    g.quad({b, lo, b}, {b, lo, a}, {b, hi, a}, {b, hi, b}, {1, 0, 0});
    g.quad({a, lo, a}, {a, lo, b}, {a, hi, b}, {a, hi, a}, {-1, 0, 0});
    g.quad({a, hi, b}, {b, hi, b}, {b, hi, a}, {a, hi, a}, {0, 1, 0});
    g.quad({a, lo, a}, {b, lo, a}, {b, lo, b}, {a, lo, b}, {0, -1, 0});
    return g;
}

// Twelve flat sides, so a turning wheel shows it.
Geometry cylinder() {
    constexpr int k_sides = 12;
    Geometry g;
    auto ring = [](int i) {
        const float t = 6.2831853f * static_cast<float>(i) / k_sides;
        return Vec2(std::cos(t), std::sin(t));
    };
    for (int i = 0; i < k_sides; ++i) {
        const Vec2 p = ring(i), q = ring(i + 1);
        const Vec2 mid = glm::normalize(p + q);
        g.quad({-0.5f, q.x, q.y}, {0.5f, q.x, q.y}, {0.5f, p.x, p.y}, {-0.5f, p.x, p.y},
               {0, mid.x, mid.y});
        g.triangle({0.5f, 0, 0}, {0.5f, p.x, p.y}, {0.5f, q.x, q.y});
        g.triangle({-0.5f, 0, 0}, {-0.5f, q.x, q.y}, {-0.5f, p.x, p.y});
    }
    return g;
}

Geometry octahedron() {
    Geometry g;
    const Vec3 top(0, 1, 0), bottom(0, -1, 0);
    const Vec3 ring[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
    for (int i = 0; i < 4; ++i) {
        const Vec3 a = ring[i], b = ring[(i + 1) % 4];
        g.triangle(top, b, a);
        g.triangle(bottom, a, b);
    }
    return g;
}

Geometry geometry_of(MeshKind kind) {
    switch (kind) {
    case MeshKind::box:
        return cube(-0.5f);
    case MeshKind::limb:
        return cube(-1.0f);
    case MeshKind::wheel:
        return cylinder();
    case MeshKind::gem:
        return octahedron();
    }
    return cube(-0.5f);
}

} // namespace

InstancedMesh::InstancedMesh(MeshKind kind) {
    const Geometry g = geometry_of(kind);
    index_count_ = static_cast<GLsizei>(g.indices.size());
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vertices_);
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(Vertex)),
                 g.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glGenBuffers(1, &indices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(g.indices.size() * sizeof(unsigned short)),
                 g.indices.data(), GL_STATIC_DRAW);

    // Per instance: the model matrix in locations 2..5, the colour in 6.
    glGenBuffers(1, &instances_);
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    for (GLuint column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(2 + column);
        glVertexAttribPointer(
            2 + column, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
            reinterpret_cast<void*>(offsetof(MeshInstance, model) + column * sizeof(glm::vec4)));
        glVertexAttribDivisor(2 + column, 1);
    }
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                          reinterpret_cast<void*>(offsetof(MeshInstance, color)));
    glVertexAttribDivisor(6, 1);
    glBindVertexArray(0);
}

InstancedMesh::~InstancedMesh() {
    glDeleteBuffers(1, &instances_);
    glDeleteBuffers(1, &indices_);
    glDeleteBuffers(1, &vertices_);
    glDeleteVertexArrays(1, &vao_);
}

void InstancedMesh::upload(const std::vector<MeshInstance>& instances) {
    instance_count_ = static_cast<GLsizei>(instances.size());
    if (instances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    const auto bytes = static_cast<GLsizeiptr>(instances.size() * sizeof(MeshInstance));
    if (instances.size() > capacity_) {
        capacity_ = std::max(instances.size(), capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(MeshInstance)),
                     nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instances.data());
}

void InstancedMesh::draw() const {
    if (instance_count_ == 0) return;
    glBindVertexArray(vao_);
    glDrawElementsInstanced(GL_TRIANGLES, index_count_, GL_UNSIGNED_SHORT, nullptr,
                            instance_count_);
}

} // namespace toni
