#pragma once

#include <atomic>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace toni {

// Shared by an object and every reference to it; cleared when the object is gone.
struct LifeToken {
    bool alive = true;
};

// How many objects have been destroyed so far, on any thread: what a reference found alive is
// alive still while this has not changed.
inline std::atomic<std::uint64_t> g_objects_destroyed{0};

// Base of everything a reference can point at (scene objects and components).
class Object {
public:
    Object() : token_(std::make_shared<LifeToken>()) {}
    // A copy is a new object with a life of its own.
    Object(const Object&) : token_(std::make_shared<LifeToken>()) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() {
        token_->alive = false;
        g_objects_destroyed.fetch_add(1, std::memory_order_relaxed);
    }

    const std::shared_ptr<LifeToken>& life_token() const { return token_; }

private:
    std::shared_ptr<LifeToken> token_;
};

// A reference that turns null when its object is destroyed; it never dangles.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object), token_(object ? object->life_token() : nullptr) {}
    Ref(T& object) : Ref(&object) {}
    // From a reference to a derived class only; a downcast is a dynamic_cast at the call site.
    template <class U>
    requires std::convertible_to<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
    // Reaching through a null or stale reference is a programmer error: test it first.
    T* operator->() const {
        assert(get() && "reference to a destroyed or missing object");
        return get();
    }
    T& operator*() const {
        assert(get() && "reference to a destroyed or missing object");
        return *get();
    }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    void reset() {
        ptr_ = nullptr;
        token_.reset();
    }

private:
    template <class U>
    friend class RefCache;

    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> token_;
};

// Kept beside a reference that is read every frame, to read it without reaching its life
// token (one more cache miss each time for a crowd). A live object it found stays the answer
// while the reference holds the same token and no object anywhere has been destroyed since:
// that token, held by its living object, cannot have gone to another one. A null answer is
// asked again each time.
template <class T>
class RefCache {
public:
    T* get(const Ref<T>& ref) {
        const std::uint64_t destroyed = g_objects_destroyed.load(std::memory_order_relaxed);
        if (!ptr_ || ref.token_.get() != token_ || destroyed != destroyed_) {
            ptr_ = ref.get();
            token_ = ref.token_.get();
            destroyed_ = destroyed;
        }
        return ptr_;
    }

private:
    T* ptr_ = nullptr;
    const LifeToken* token_ = nullptr;
    std::uint64_t destroyed_ = 0;
};

} // namespace toni
