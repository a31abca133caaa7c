#pragma once

// Shared ownership for the drawing layer's immutable objects (shaders, path
// effects, filters, images, surfaces, data, typefaces). An object starts with
// one reference; sk_sp adopts it and releases it when the last holder goes.
// Reference counting is atomic, so holders on different threads may share an
// object; the objects themselves are immutable once made.

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

class SkRefCnt {
public:
    SkRefCnt() noexcept = default;
    SkRefCnt(const SkRefCnt&) = delete;
    SkRefCnt& operator=(const SkRefCnt&) = delete;
    virtual ~SkRefCnt() = default;

    void ref() const noexcept { fRefCnt.fetch_add(1, std::memory_order_relaxed); }
    // The last release sees every write made through other references before
    // it deletes (acq_rel on the decrement).
    void unref() const noexcept
    {
        if (fRefCnt.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    bool unique() const noexcept { return fRefCnt.load(std::memory_order_acquire) == 1; }

private:
    mutable std::atomic<int> fRefCnt{1};
};

template <typename T>
class sk_sp {
public:
    using element_type = T;

    constexpr sk_sp() noexcept = default;
    constexpr sk_sp(std::nullptr_t) noexcept {}
    // Adopts the reference the caller holds.
    explicit sk_sp(T* adopted) noexcept : fPtr(adopted) {}
    sk_sp(const sk_sp& other) noexcept : fPtr(other.fPtr) { retain(fPtr); }
    sk_sp(sk_sp&& other) noexcept : fPtr(other.release()) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    sk_sp(const sk_sp<U>& other) noexcept : fPtr(other.get()) { retain(fPtr); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    sk_sp(sk_sp<U>&& other) noexcept : fPtr(other.release()) {}
    ~sk_sp() { drop(fPtr); }

    sk_sp& operator=(std::nullptr_t) noexcept { reset(); return *this; }
    sk_sp& operator=(const sk_sp& other) noexcept
    {
        retain(other.fPtr);
        reset(other.fPtr);
        return *this;
    }
    sk_sp& operator=(sk_sp&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    sk_sp& operator=(sk_sp<U> other) noexcept
    {
        reset(other.release());
        return *this;
    }

    T* get() const noexcept { return fPtr; }
    T* operator->() const noexcept { return fPtr; }
    T& operator*() const noexcept { return *fPtr; }
    explicit operator bool() const noexcept { return fPtr != nullptr; }

    // Drops the held reference and adopts `adopted`.
    void reset(T* adopted = nullptr) noexcept
    {
        T* old = std::exchange(fPtr, adopted);
        drop(old);
    }
    // Gives the held reference to the caller.
    [[nodiscard]] T* release() noexcept { return std::exchange(fPtr, nullptr); }
    void swap(sk_sp& other) noexcept { std::swap(fPtr, other.fPtr); }

private:
    static void retain(T* p) noexcept { if (p) p->ref(); }
    static void drop(T* p) noexcept { if (p) p->unref(); }

    T* fPtr = nullptr;
};

template <typename T, typename U>
bool operator==(const sk_sp<T>& a, const sk_sp<U>& b) noexcept { return a.get() == b.get(); }
template <typename T>
bool operator==(const sk_sp<T>& a, std::nullptr_t) noexcept { return !a; }
template <typename T, typename U>
bool operator!=(const sk_sp<T>& a, const sk_sp<U>& b) noexcept { return a.get() != b.get(); }
template <typename T>
bool operator!=(const sk_sp<T>& a, std::nullptr_t) noexcept { return static_cast<bool>(a); }

template <typename T, typename... Args>
sk_sp<T> sk_make_sp(Args&&... args)
{
    return sk_sp<T>(new T(std::forward<Args>(args)...));
}

// Shares an object someone else already holds (adds a reference).
template <typename T>
sk_sp<T> sk_ref_sp(T* obj) noexcept
{
    if (obj)
        obj->ref();
    return sk_sp<T>(obj);
}
