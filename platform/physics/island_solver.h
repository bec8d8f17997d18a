#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace toni {

// Bullet's sequential impulse solver with the groups of a step spread over the worker threads.
// The world hands over its islands one after another (small ones gathered into batches, as
// Bullet gathers them); no two share a moving body, so each group is only written down then, and
// all are solved once the last is in: each by one solver of its own, on any thread. A body comes
// out exactly as when the groups were solved one by one. A group that meets a kinematic body is
// solved on the calling thread: the solver marks each body it takes in, and a kinematic body may
// meet several groups.
class IslandSolver : public btConstraintSolver {
public:
    IslandSolver();
    ~IslandSolver() override;

    void prepareSolve(int bodies, int manifolds) override;
    btScalar solveGroup(btCollisionObject** bodies, int num_bodies,
                        btPersistentManifold** manifolds, int num_manifolds,
                        btTypedConstraint** constraints, int num_constraints,
                        const btContactSolverInfo& info, btIDebugDraw* draw,
                        btDispatcher* dispatcher) override;
    void allSolved(const btContactSolverInfo& info, btIDebugDraw* draw) override;
    void reset() override;
    btConstraintSolverType getSolverType() const override { return BT_SEQUENTIAL_IMPULSE_SOLVER; }

private:
    struct Group {
        uint32_t bodies, manifolds, constraints; // where its lists begin
        int num_bodies, num_manifolds, num_constraints;
        bool meets_kinematic;
    };
    void solve(std::size_t group);

    std::vector<btCollisionObject*> bodies_;
    std::vector<btPersistentManifold*> manifolds_;
    std::vector<btTypedConstraint*> constraints_;
    std::vector<Group> groups_;
    // One per group place, kept between steps: a solver keeps its scratch at the size of the
    // group that the same place held before, whichever thread takes it.
    std::vector<std::unique_ptr<btSequentialImpulseConstraintSolver>> solvers_;
    const btContactSolverInfo* info_ = nullptr;
    btIDebugDraw* draw_ = nullptr;
    btDispatcher* dispatcher_ = nullptr;
};

} // namespace toni
