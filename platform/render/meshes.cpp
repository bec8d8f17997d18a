/*
 * Builds the GPU buffers behind the static and skinned meshes and issues their instanced draw
 * calls. Static geometry comes from shapes generated here or from a parsed model; both end as one
 * vertex list that build() uploads once and wires into a vertex array for each pass. Per frame,
 * instance data is uploaded first and drawn after, because InstancedMesh::draw() takes its count
 * from the last upload() to that pass. SkinnedMesh keeps no data per copy: that sits in
 * FigureRows, whose block has to be bound before the draw. Creating, using and destroying these
 * objects needs a current GL context.
 */
#include "platform/render/meshes.h"

#include "platform/render/model_file.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace toni {

namespace {

// Triangles gathered on the CPU before upload. The two vertex arrays run in parallel, and each
// face adds vertices of its own instead of sharing corners, so its normal stays flat across it.
struct Geometry {
    std::vector<Vec3> positions, normals;
    std::vector<uint32_t> indices;

    // A flat quad, corners counter-clockwise about its normal (right-hand rule; on screen,
    // through our left-handed view, that is clockwise).
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
        // Taken before the corners are pushed, so that the face's local indices 0..3 can be
        // shifted to where they land. With 8 vertices present, the second triangle 0, 2, 3 becomes
        // 8, 10, 11.
        const auto base = static_cast<uint32_t>(positions.size());
        for (const Vec3& p : {a, b, c, d}) {
            positions.push_back(p);
            normals.push_back(n);
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    }
    void triangle(Vec3 a, Vec3 b, Vec3 c) {
        // The normal follows from the corner order by the right-hand rule, so swapping two corners
        // turns both the winding and the lighting. Three corners on one line would have no normal
        // to normalise.
        const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
        const auto base = static_cast<uint32_t>(positions.size());
        for (const Vec3& p : {a, b, c}) {
            positions.push_back(p);
            normals.push_back(n);
        }
        for (uint32_t i : {0u, 1u, 2u}) indices.push_back(base + i);
    }
};

// A cube of edge 1 centred on the origin.
Geometry cube() {
    Geometry g;
    const float a = -0.5f, b = 0.5f, lo = -0.5f, hi = 0.5f;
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
    // The axis runs along x from -0.5 to 0.5 and the radius is 1. Each side adds a quad and two
    // cap triangles, which makes 12 * (4 + 3 + 3) = 120 vertices and 12 * (6 + 3 + 3) = 144
    // indices.
    constexpr int k_sides = 12;
    Geometry g;
    auto ring = [](int i) {
        const float t = 6.2831853f * static_cast<float>(i) / k_sides;
        return Vec2(std::cos(t), std::sin(t));
    };
    for (int i = 0; i < k_sides; ++i) {
        const Vec2 p = ring(i), q = ring(i + 1);
        // The sum of two neighbouring rim points aims halfway between them, which is the outward
        // normal of the flat side. For side 0, p is (1, 0) and q about (0.87, 0.5), giving a mid
        // of about (0.97, 0.26).
        const Vec2 mid = glm::normalize(p + q);
        g.quad({-0.5f, q.x, q.y}, {0.5f, q.x, q.y}, {0.5f, p.x, p.y}, {-0.5f, p.x, p.y},
               {0, mid.x, mid.y});
        g.triangle({0.5f, 0, 0}, {0.5f, p.x, p.y}, {0.5f, q.x, q.y});
        // The rim points swap places compared with the other cap, so that this one's computed
        // normal faces -x.
        g.triangle({-0.5f, 0, 0}, {-0.5f, q.x, q.y}, {-0.5f, p.x, p.y});
    }
    return g;
}

// Eight flat faces with corners at distance 1 from the origin, so it is 2 units across, twice the
// cube's edge.
Geometry octahedron() {
    Geometry g;
    const Vec3 top(0, 1, 0), bottom(0, -1, 0);
    const Vec3 ring[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
    for (int i = 0; i < 4; ++i) {
        const Vec3 a = ring[i], b = ring[(i + 1) % 4];
        // The order b, a makes the normal point outwards: for i = 0 it comes out along (1, 1, 1).
        // The lower face needs the opposite order for the same reason.
        g.triangle(top, b, a);
        g.triangle(bottom, a, b);
    }
    return g;
}

Geometry geometry_of(MeshKind kind) {
    switch (kind) {
    case MeshKind::box:
        return cube();
    case MeshKind::wheel:
        return cylinder();
    case MeshKind::gem:
        return octahedron();
    }
    // Reached when `kind` holds a value outside the enumerators; a cube is then drawn instead of
    // nothing.
    return cube();
}

// Leaves the buffer bound to GL_ELEMENT_ARRAY_BUFFER. That binding belongs to the vertex array
// bound at the time, so what the caller has bound decides which one records these indices.
GLuint element_buffer(const std::vector<uint32_t>& indices) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    return buffer;
}

// glVertexAttribPointer takes a byte offset into the bound buffer through a pointer parameter.
void* offset(size_t bytes) {
    return reinterpret_cast<void*>(bytes);
}

// Makes and binds a vertex array over `buffer` of V, with their position and normal at
// locations 0 and 1; the caller describes the rest of its vertex.
template <typename V>
void describe_vertices(GLuint& vao, GLuint buffer) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    // An attribute pointer captures the array buffer bound when it is set, so this bind has to
    // come before the pointers below.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), offset(offsetof(V, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(V), offset(offsetof(V, normal)));
}

// Makes and binds a vertex array over a new buffer of `vertices`, with their position and normal
// at locations 0 and 1; the caller describes the rest of its vertex.
template <typename V>
void upload_vertices(const std::vector<V>& vertices, GLuint& vao, GLuint& buffer) {
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(V)),
                 vertices.data(), GL_STATIC_DRAW);
    describe_vertices<V>(vao, buffer);
}

} // namespace

// A vertex alpha of 1 lets the copy's colour show, so a generated shape is tinted entirely by its
// instances.
InstancedMesh::InstancedMesh(MeshKind kind) {
    const Geometry g = geometry_of(kind);
    std::vector<Vertex> vertices;
    for (size_t i = 0; i < g.positions.size(); ++i)
        vertices.push_back({g.positions[i], g.normals[i], Color(1.0f)});
    build(vertices, g.indices);
}

InstancedMesh::InstancedMesh(const ModelData& model) {
    std::vector<Vertex> vertices;
    for (const ModelVertex& v : model.vertices) {
        // `v.material` is used as an index unchecked here; parse_model() has refused any primitive
        // whose material is out of range.
        const ModelMaterial& m = model.materials[v.material];
        // The paint is the copy's own colour; lights keep theirs and glow at night.
        const Color color = m.name == "paint" ? Color(1.0f)
                            : m.glows         ? Color(Vec3(m.color), -1.0f)
                                              : Color(Vec3(m.color), 0.0f);
        vertices.push_back({v.position, v.normal, color});
    }
    build(vertices, model.indices);
}

// Wires the vertex layout once for each pass. The instance buffers get a name here but no storage;
// the attributes refer to the name, so upload() can allocate or enlarge the storage later without
// touching the vertex arrays.
void InstancedMesh::build(const std::vector<Vertex>& vertices,
                          const std::vector<uint32_t>& indices) {
    index_count_ = static_cast<GLsizei>(indices.size());
    glBindVertexArray(0); // the index buffer joins no other mesh's vertex array
    glGenBuffers(1, &vertices_);
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STATIC_DRAW);
    indices_ = element_buffer(indices);
    // Each pass its own vertex array over the shared vertices and its own instances.
    for (Copies& copies : copies_) {
        describe_vertices<Vertex>(copies.vao, vertices_);
        // Set while the shared vertex buffer is still bound. After the switch to the instance
        // buffer below, the same call would read the colour out of MeshInstance data.
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              offset(offsetof(Vertex, color)));
        // The index buffer binding is part of a vertex array's state, so each pass has to record
        // it for itself.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);

        // Per instance: the model matrix in locations 2..5, the colour in 6, the surface in 8.
        glGenBuffers(1, &copies.buffer);
        glBindBuffer(GL_ARRAY_BUFFER, copies.buffer);
        // A mat4 attribute takes four consecutive locations, one vec4 column each: column 2 goes
        // to location 4 at 32 bytes past the start of `model`.
        for (GLuint column = 0; column < 4; ++column) {
            glEnableVertexAttribArray(2 + column);
            glVertexAttribPointer(
                2 + column, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                offset(offsetof(MeshInstance, model) + column * sizeof(glm::vec4)));
            // A divisor of 1 advances the attribute once a copy; with the default of 0 it would
            // advance with each vertex.
            glVertexAttribDivisor(2 + column, 1);
        }
        glEnableVertexAttribArray(6);
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                              offset(offsetof(MeshInstance, color)));
        glVertexAttribDivisor(6, 1);
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(8, 1, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                              offset(offsetof(MeshInstance, surface)));
        glVertexAttribDivisor(8, 1);
    }
    glBindVertexArray(0);
}

InstancedMesh::~InstancedMesh() {
    for (Copies& copies : copies_) {
        glDeleteBuffers(1, &copies.buffer);
        glDeleteVertexArrays(1, &copies.vao);
    }
    glDeleteBuffers(1, &indices_);
    glDeleteBuffers(1, &vertices_);
}

void InstancedMesh::upload(Pass pass, const std::vector<MeshInstance>& instances) {
    Copies& copies = copies_[static_cast<size_t>(pass)];
    // Stored before the early return, so an empty list makes the next draw() skip this pass
    // instead of repeating the old copies.
    copies.count = static_cast<GLsizei>(instances.size());
    if (instances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, copies.buffer);
    const auto bytes = static_cast<GLsizeiptr>(instances.size() * sizeof(MeshInstance));
    if (instances.size() > copies.capacity) {
        // At least doubling keeps reallocations rare while a scene fills up: with room for 10, a
        // list of 12 makes room for 20, and a list of 50 makes room for 50. The old contents are
        // dropped, which is fine because the whole list is written below.
        copies.capacity = std::max(instances.size(), copies.capacity * 2);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(copies.capacity * sizeof(MeshInstance)), nullptr,
                     GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instances.data());
}

int InstancedMesh::draw(Pass pass) const {
    const Copies& copies = copies_[static_cast<size_t>(pass)];
    if (copies.count == 0) return 0;
    glBindVertexArray(copies.vao);
    // The indices come from the buffer recorded in the vertex array, so the null pointer means
    // offset 0 into it.
    glDrawElementsInstanced(GL_TRIANGLES, index_count_, GL_UNSIGNED_INT, nullptr, copies.count);
    return 1;
}

SkinnedMesh::SkinnedMesh(const ModelData& model) {
    struct Vertex {
        Vec3 position;
        Vec3 normal;
        // Both indices travel as floats because glVertexAttribPointer delivers floats to the
        // shader; whole numbers this small are held exactly.
        float joint;
        float material;
    };
    std::vector<Vertex> vertices;
    for (const ModelVertex& v : model.vertices)
        vertices.push_back(
            {v.position, v.normal, static_cast<float>(v.joint), static_cast<float>(v.material)});
    index_count_ = static_cast<GLsizei>(model.indices.size());
    upload_vertices(vertices, vao_, vertices_);
    // Locations 2 and 3 hold the joint and the material here, but matrix columns in InstancedMesh,
    // so the two kinds of mesh cannot share a vertex shader.
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          offset(offsetof(Vertex, joint)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          offset(offsetof(Vertex, material)));
    // Made while vao_ is still bound, so that the vertex array records it; after the unbinding
    // below, draw() would have no indices.
    indices_ = element_buffer(model.indices);
    glBindVertexArray(0);
}

SkinnedMesh::~SkinnedMesh() {
    glDeleteBuffers(1, &indices_);
    glDeleteBuffers(1, &vertices_);
    glDeleteVertexArrays(1, &vao_);
}

int SkinnedMesh::draw(size_t count) const {
    if (count == 0) return 0;
    glBindVertexArray(vao_);
    glDrawElementsInstanced(GL_TRIANGLES, index_count_, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
    return 1;
}

FigureRows::FigureRows(size_t texels) : texels_(texels) {
    GLint max_bytes = 0, alignment = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &max_bytes);
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    const size_t figure_bytes = texels_ * sizeof(glm::vec4);
    // As many whole characters as one uniform block may hold. With 20 texels a character takes 320
    // bytes, so a limit of 16384 gives 51. `texels` must be above zero, as it divides here.
    per_block_ = std::max<size_t>(static_cast<size_t>(max_bytes) / figure_bytes, 1);
    const auto align = static_cast<size_t>(std::max(alignment, 1));
    // Rounds the block up to a multiple of the offset alignment, since glBindBufferRange refuses
    // other offsets. Continuing the example, 51 * 320 = 16320 bytes become 16384 at an alignment
    // of 256.
    block_bytes_ = (per_block_ * figure_bytes + align - 1) / align * align;
    glGenBuffers(1, &buffer_);
}

FigureRows::~FigureRows() {
    glDeleteBuffers(1, &buffer_);
}

void FigureRows::upload(const SceneInstances& instances) {
    const size_t count = instances.figure_count();
    if (count == 0) return;
    glBindBuffer(GL_UNIFORM_BUFFER, buffer_);
    // Rounded up, so a partly filled last block counts: 60 characters at 51 a block need 2.
    const size_t blocks = (count + per_block_ - 1) / per_block_;
    if (blocks > blocks_) {
        blocks_ = std::max(blocks, blocks_ * 2);
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(blocks_ * block_bytes_), nullptr,
                     GL_DYNAMIC_DRAW);
    }
    // The source is packed without gaps while the blocks in the buffer may have padding between
    // them, hence one copy for each block. It must hold texels_ vec4s for every counted figure.
    const glm::vec4* texels = instances.figure_texels().data();
    for (size_t b = 0; b < blocks; ++b) {
        const size_t first = b * per_block_, n = std::min(per_block_, count - first);
        glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(b * block_bytes_),
                        static_cast<GLsizeiptr>(n * texels_ * sizeof(glm::vec4)),
                        texels + first * texels_);
    }
}

void FigureRows::bind(size_t block, GLuint binding) const {
    // Binds the full block even when its tail holds no characters. The range lies inside the
    // buffer because storage is allocated in whole blocks, and it leaves out the padding, which
    // could exceed the driver's block size limit.
    glBindBufferRange(GL_UNIFORM_BUFFER, binding, buffer_,
                      static_cast<GLintptr>(block * block_bytes_),
                      static_cast<GLsizeiptr>(per_block_ * texels_ * sizeof(glm::vec4)));
}

} // namespace toni
