#pragma once
// A value behind its own mutex. A guard released while an exception unwinds marks the value
// poisoned; every later lock then fails and the value is never used again.
#include <exception>
#include <expected>
#include <mutex>
#include <utility>

#include "base/app_error.hpp"

namespace orlenta {

template <class T>
class Locked {
public:
    class Guard {
    public:
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)), lock_(std::move(other.lock_)), unwinding_(other.unwinding_) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (owner_ && std::uncaught_exceptions() > unwinding_) owner_->poisoned_ = true;
        }
        T& operator*() { return owner_->value_; }
        T* operator->() { return &owner_->value_; }

    private:
        friend class Locked;
        Guard(Locked* owner, std::unique_lock<std::mutex> lock)
            : owner_(owner), lock_(std::move(lock)), unwinding_(std::uncaught_exceptions()) {}
        Locked* owner_;
        std::unique_lock<std::mutex> lock_;
        int unwinding_;
    };

    Locked() = default;
    explicit Locked(T value) : value_(std::move(value)) {}

    // The held lock, or the poisoned-lock error (the lock is released at once).
    std::expected<Guard, AppError> lock() {
        std::unique_lock lock(mutex_);
        if (poisoned_) return std::unexpected(AppError::message(kPoisonedLockText));
        return Guard(this, std::move(lock));
    }

    // For tests and for work that failed in a way no exception shows.
    void poison() {
        std::lock_guard lock(mutex_);
        poisoned_ = true;
    }

private:
    std::mutex mutex_;
    T value_{};
    bool poisoned_ = false;
};

}  // namespace orlenta
