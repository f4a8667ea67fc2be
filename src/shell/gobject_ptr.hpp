#pragma once
// Holds one strong reference to a GObject and drops it when it goes.
#include <utility>

#include <glib-object.h>

namespace orlenta::shell {

template <class T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    // Takes over a full reference (a constructor's or a getter's "transfer full" result).
    static GObjectPtr adopt(T* object) {
        GObjectPtr ptr;
        ptr.object_ = object;
        return ptr;
    }
    // Owns a floating reference, or adds one to an object owned elsewhere.
    static GObjectPtr sink(T* object) { return adopt(static_cast<T*>(g_object_ref_sink(object))); }

    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr() { reset(); }

    void reset() {
        if (object_) g_object_unref(object_);
        object_ = nullptr;
    }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

}  // namespace orlenta::shell
