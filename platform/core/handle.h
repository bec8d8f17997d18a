#pragma once

#include <cassert>
#include <concepts>
#include <cstddef>
#include <memory>

namespace toni {

// Shared by an object and every reference to it; cleared when the object is gone.
struct LifeToken {
    bool alive = true;
};

// Base of everything a reference can point at (scene objects and components).
class Object {
public:
    Object() : token_(std::make_shared<LifeToken>()) {}
    // A copy is a new object with a life of its own.
    Object(const Object&) : token_(std::make_shared<LifeToken>()) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() { token_->alive = false; }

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
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> token_;
};

} // namespace toni
