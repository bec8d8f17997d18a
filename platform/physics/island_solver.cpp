/*
 * Gathers the islands Bullet hands over during a step and solves them together at its end.
 * prepareSolve() empties the lists, solveGroup() appends one group to them, and allSolved() runs
 * the solvers, first over the groups without kinematic bodies in parallel, then over the rest in
 * turn. Group i always uses solver i, so no two groups share a solver's scratch.
 */
#include "platform/physics/island_solver.h"

#include "platform/core/workers.h"

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

namespace toni {

namespace {

bool kinematic(const btCollisionObject* o) {
    return o && o->isKinematicObject();
}

} // namespace

IslandSolver::IslandSolver() = default;
IslandSolver::~IslandSolver() = default;

void IslandSolver::prepareSolve(int, int) {
    bodies_.clear();
    manifolds_.clear();
    constraints_.clear();
    groups_.clear();
}

btScalar IslandSolver::solveGroup(btCollisionObject** bodies, int num_bodies,
                                  btPersistentManifold** manifolds, int num_manifolds,
                                  btTypedConstraint** constraints, int num_constraints,
                                  const btContactSolverInfo& info, btIDebugDraw* draw,
                                  btDispatcher* dispatcher) {
    // Only pointers are kept, and the last call's serve all groups, so what they point to must
    // live until allSolved() is done.
    info_ = &info;
    draw_ = draw;
    dispatcher_ = dispatcher;
    // Starts are kept as indices because the inserts below may move the arrays: after a first
    // group of 3 bodies, the second begins at 3.
    Group g{static_cast<uint32_t>(bodies_.size()),
            static_cast<uint32_t>(manifolds_.size()),
            static_cast<uint32_t>(constraints_.size()),
            num_bodies,
            num_manifolds,
            num_constraints,
            false};
    bodies_.insert(bodies_.end(), bodies, bodies + num_bodies);
    manifolds_.insert(manifolds_.end(), manifolds, manifolds + num_manifolds);
    constraints_.insert(constraints_.end(), constraints, constraints + num_constraints);
    for (int i = 0; i < num_manifolds && !g.meets_kinematic; ++i)
        g.meets_kinematic =
            kinematic(manifolds[i]->getBody0()) || kinematic(manifolds[i]->getBody1());
    for (int i = 0; i < num_constraints && !g.meets_kinematic; ++i)
        g.meets_kinematic = constraints[i]->getRigidBodyA().isKinematicObject() ||
                            constraints[i]->getRigidBodyB().isKinematicObject();
    groups_.push_back(g);
    return 0; // what a group left unresolved is only known once it is solved
}

void IslandSolver::solve(std::size_t group) {
    const Group& g = groups_[group];
    // An empty list may begin at the very end of its array, where indexing would be out of range.
    solvers_[group]->solveGroup(g.num_bodies ? &bodies_[g.bodies] : nullptr, g.num_bodies,
                                g.num_manifolds ? &manifolds_[g.manifolds] : nullptr,
                                g.num_manifolds,
                                g.num_constraints ? &constraints_[g.constraints] : nullptr,
                                g.num_constraints, *info_, draw_, dispatcher_);
}

void IslandSolver::allSolved(const btContactSolverInfo&, btIDebugDraw*) {
    // Made before the threads start, since growing the vector while they read it would move it
    // under them.
    while (solvers_.size() < groups_.size())
        solvers_.push_back(std::make_unique<btSequentialImpulseConstraintSolver>());
    parallel_for(groups_.size(), 1, [this](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            if (!groups_[i].meets_kinematic) solve(i);
    });
    // One after another, so groups that share a kinematic body are not solved at the same time.
    for (std::size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].meets_kinematic) solve(i);
    // A further allSolved() then finds nothing to solve; the other lists wait for prepareSolve().
    groups_.clear();
}

void IslandSolver::reset() {
    for (auto& s : solvers_) s->reset();
}

} // namespace toni
