#pragma once

#include "platform/navigation/nav_crowd.h"
#include "platform/navigation/nav_mesh.h"

#include <array>
#include <utility>
#include <vector>

namespace toni::test {

// A ground box with its top at y = 0 and `blocks` x `blocks` buildings 10 m wide on a 20 m
// pitch, centred on the origin; streets are 10 m wide and run between and around the blocks.
// Building (i, j) is 5 + ((7i + 13j) mod 16) m tall.
inline NavGeometry box_city(int blocks) {
    const float half = 10.0f * static_cast<float>(blocks);
    NavGeometry g;
    g.add_box({Vec3(0.0f, -0.5f, 0.0f), Vec3(half, 0.5f, half)});
    for (int i = 0; i < blocks; ++i) {
        for (int j = 0; j < blocks; ++j) {
            const float h = 5.0f + static_cast<float>((7 * i + 13 * j) % 16);
            g.add_box({Vec3(-half + 10.0f + 20.0f * i, h * 0.5f, -half + 10.0f + 20.0f * j),
                       Vec3(5.0f, h * 0.5f, 5.0f)});
        }
    }
    return g;
}

// Centre of the street crossing (a, b) between the blocks, a and b from 0 to blocks - 2.
inline Vec3 crossing(int blocks, int a, int b) {
    const float half = 10.0f * static_cast<float>(blocks);
    return Vec3(-half + 20.0f + 20.0f * a, 0.0f, -half + 20.0f + 20.0f * b);
}

// The walkers of the city-worst workload on the 10 x 10 block city: 25 soldiers at 8 m/s on a
// 41-crossing tour and `civilians` at 2 m/s on a 24-crossing loop, spread along it. A walker
// closer than 1 m (horizontally) to its waypoint heads for the next one.
class CityWalkers {
public:
    CityWalkers(NavCrowd& crowd, int civilians) : crowd_(crowd) {
        static constexpr std::array<std::pair<int, int>, 41> k_tour = {
            {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {8, 1}, {8, 2}, {8, 3},
             {8, 4}, {8, 5}, {8, 6}, {8, 7}, {8, 8}, {7, 8}, {6, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8},
             {1, 8}, {0, 8}, {0, 7}, {0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {5, 5}, {4, 5},
             {3, 5}, {2, 5}, {1, 5}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}}};
        static constexpr std::array<std::pair<int, int>, 24> k_loop = {
            {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {7, 2},
             {7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 7}, {6, 7}, {5, 7}, {4, 7},
             {3, 7}, {2, 7}, {1, 7}, {1, 6}, {1, 5}, {1, 4}, {1, 3}, {1, 2}}};
        for (const auto& [a, b] : k_tour) tour_.push_back(crossing(10, a, b));
        for (const auto& [a, b] : k_loop) loop_.push_back(crossing(10, a, b));
        for (int k = 0; k < 25; ++k) add(8.0f, &tour_, (5 * k) % 41, 0.0f);
        for (int m = 0; m < civilians; ++m) {
            add(2.0f, &loop_, 24 * m / civilians,
                static_cast<float>((24 * m) % civilians) / static_cast<float>(civilians));
        }
    }

    // One frame: the crowd's update, then every walker's waypoint check.
    void step(double dt) {
        crowd_.update(dt);
        for (Walker& w : walkers_) {
            const Vec3 p = crowd_.position(w.id);
            const Vec3 moved = p - w.last;
            w.last = p;
            (w.speed > 4.0f ? soldiers_m : civilians_m) += glm::length(moved);
            const Vec3 to_goal = (*w.route)[w.next] - p;
            if (to_goal.x * to_goal.x + to_goal.z * to_goal.z < 1.0f) {
                ++waypoints;
                w.next = (w.next + 1) % static_cast<int>(w.route->size());
                crowd_.set_destination(w.id, (*w.route)[w.next]);
            }
        }
    }

    double soldiers_m = 0.0;  // metres walked
    double civilians_m = 0.0; // metres walked
    long waypoints = 0;

private:
    struct Walker {
        NavAgentId id;
        const std::vector<Vec3>* route;
        int next;
        float speed;
        Vec3 last;
    };

    void add(float speed, const std::vector<Vec3>* route, int leg, float fraction) {
        const int next = (leg + 1) % static_cast<int>(route->size());
        const Vec3 start = glm::mix((*route)[leg], (*route)[next], fraction);
        NavAgentParams p;
        p.speed = speed;
        p.acceleration = 1e9f; // the workload walks at a constant speed
        p.auto_braking = false;
        const NavAgentId id = crowd_.add_agent(start, p);
        crowd_.set_destination(id, (*route)[next]);
        walkers_.push_back({id, route, next, speed, crowd_.position(id)});
    }

    NavCrowd& crowd_;
    std::vector<Vec3> tour_, loop_;
    std::vector<Walker> walkers_;
};

} // namespace toni::test
