/*
 * Gives Bullet at most one new contact per step for a capsule and a box, in either body order. The
 * create functions tell each algorithm which body is the box; every step brings the capsule's
 * segment into the box's frame, finds the contact there and turns it back to world space. A
 * manifold passed in is only written to, while one taken from the dispatcher is also refreshed,
 * listed and released here.
 */
#include "platform/physics/capsule_box_algorithm.h"

#include "platform/physics/capsule_box.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <new>

namespace toni {
namespace {

Vec3 to_vec(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
btVector3 to_bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

} // namespace

// With no manifold passed in and no collision needed between the two, manifold_ stays null and
// processCollision() does nothing.
CapsuleBoxAlgorithm::CapsuleBoxAlgorithm(btPersistentManifold* shared,
                                         const btCollisionAlgorithmConstructionInfo& ci,
                                         const btCollisionObjectWrapper* body0,
                                         const btCollisionObjectWrapper* body1, bool swapped)
    : btActivatingCollisionAlgorithm(ci, body0, body1), manifold_(shared), swapped_(swapped) {
    const btCollisionObjectWrapper* capsule = swapped ? body1 : body0;
    const btCollisionObjectWrapper* box = swapped ? body0 : body1;
    // The pair's own order, as Bullet's general algorithm keeps it, so that the solver meets the
    // contacts the same way round.
    if (!manifold_ &&
        m_dispatcher->needsCollision(capsule->getCollisionObject(), box->getCollisionObject())) {
        manifold_ =
            m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
        own_manifold_ = true;
    }
}

CapsuleBoxAlgorithm::~CapsuleBoxAlgorithm() {
    if (own_manifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
}

void CapsuleBoxAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                           const btCollisionObjectWrapper* body1,
                                           const btDispatcherInfo&, btManifoldResult* result) {
    if (!manifold_) return;
    const btCollisionObjectWrapper* capsule_wrap = swapped_ ? body1 : body0;
    const btCollisionObjectWrapper* box_wrap = swapped_ ? body0 : body1;
    const auto* capsule = static_cast<const btCapsuleShape*>(capsule_wrap->getCollisionShape());
    const auto* box = static_cast<const btBoxShape*>(box_wrap->getCollisionShape());

    const btTransform& box_pose = box_wrap->getWorldTransform();
    const btTransform to_box = box_pose.inverseTimes(capsule_wrap->getWorldTransform());
    // getHalfHeight() leaves out the round caps, so a and b are the caps' centres: half height 0.5
    // along y gives y = -0.5 and 0.5 before the transform.
    btVector3 half_axis(0, 0, 0);
    half_axis[capsule->getUpAxis()] = capsule->getHalfHeight();
    const Vec3 a = to_vec(to_box(-half_axis)), b = to_vec(to_box(half_axis));

    result->setPersistentManifold(manifold_);
    // The margin is part of a Bullet box's full size, so the extents include it. Surfaces apart by
    // no more than the breaking threshold still give a contact, with a positive distance.
    const std::optional<CapsuleBoxContact> c =
        capsule_box_contact(a, b, capsule->getRadius(), to_vec(box->getHalfExtentsWithMargin()),
                            manifold_->getContactBreakingThreshold());
    if (c) {
        // Bullet takes the normal out of the pair's second body and the point on it.
        const btVector3 normal = box_pose.getBasis() * to_bt(c->normal);
        // With an unrotated box's top at y = 1 and a gap of 0.02, the usual order reports +y at y
        // = 1. Swapped, the second body is the capsule, so it reports -y at the capsule's surface,
        // y = 1.02.
        const btVector3 on_box = box_pose(to_bt(c->point_on_box));
        if (swapped_)
            result->addContactPoint(-normal, on_box + normal * c->distance, c->distance);
        else
            result->addContactPoint(normal, on_box, c->distance);
    }
    // Also runs when no contact was found, so that points kept from earlier steps go once the
    // bodies part. A shared manifold is left to its owner.
    if (own_manifold_ && manifold_->getNumContacts()) result->refreshContactPoints();
}

void CapsuleBoxAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
    if (manifold_ && own_manifold_) manifolds.push_back(manifold_);
}

btCollisionAlgorithm*
CapsuleBoxAlgorithm::CreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                          const btCollisionObjectWrapper* body0,
                                                          const btCollisionObjectWrapper* body1) {
    // The dispatcher later destroys the algorithm and frees this memory itself, so it has to come
    // from there.
    void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
    return new (memory) CapsuleBoxAlgorithm(ci.m_manifold, ci, body0, body1, m_swapped);
}

void CapsuleBoxAlgorithm::install(btCollisionDispatcher& dispatcher, CreateFunc& forward,
                                  CreateFunc& swapped) {
    // Each flag must agree with the order its function is registered for, since processCollision()
    // casts the shapes by it unchecked.
    forward.m_swapped = false;
    swapped.m_swapped = true;
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &forward);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &swapped);
}

} // namespace toni
