#pragma once

#include "platform/core/system.h"
#include "platform/navigation/nav_crowd.h"
#include "platform/navigation/nav_mesh.h"

#include <functional>
#include <memory>
#include <vector>

namespace toni {

class NavMeshAgent;
class World;

// The world's navigation: the navmesh of the loaded scene and every enabled NavMeshAgent on it.
// Each navigation phase computes the paths asked for since the last one, takes the positions of
// objects that something else moved, walks the agents and moves their objects.
class NavigationSystem : public System {
public:
    // Fills `out` with the static solid geometry of the world's scene.
    using GeometrySource = std::function<void(World& world, NavGeometry& out)>;

    explicit NavigationSystem(const NavMeshSettings& settings = {});
    ~NavigationSystem() override;

    // Consulted each time a scene has loaded; a scene without static geometry has no navmesh.
    // By default: the scene's static solid colliders (gather_static_colliders()).
    void set_geometry_source(GeometrySource source) { source_ = std::move(source); }

    // Replaces the navmesh with one built from `geometry` and puts every enabled agent on it
    // (each moves to the nearest mesh point). False when no mesh came of it (NavMesh::build()).
    bool build(const NavGeometry& geometry);
    // No navmesh: agents stay enabled but are not on a mesh.
    void clear();

    const NavMesh* mesh() const { return mesh_.get(); }
    const NavMeshSettings& settings() const { return settings_; }

    void navigation_phase(double dt) override;
    void on_scene_loaded() override;
    void on_scene_unloaded() override;

private:
    friend class NavMeshAgent;

    void add_agent(NavMeshAgent& agent);
    void remove_agent(NavMeshAgent& agent);
    // Gives the agent its crowd member on the current mesh, placed where its object stands.
    void join(NavMeshAgent& agent);
    // After the crowd moved the agent (placement, warp, walk): the object follows.
    void move_object(NavMeshAgent& agent);
    NavCrowd& crowd() { return *crowd_; }

    NavMeshSettings settings_;
    GeometrySource source_;
    std::unique_ptr<NavMesh> mesh_;
    std::unique_ptr<NavCrowd> crowd_;
    std::vector<NavMeshAgent*> agents_;
    int sharing_agents_ = 0; // agents that joined while another agent of their object was in
};

// Makes NavMeshAgent known to scene files.
void register_navigation_types();

} // namespace toni
