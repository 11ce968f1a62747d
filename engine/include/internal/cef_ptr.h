// CefRefPtr: the engine's smart pointer to reference-counted objects (anything with
// AddRef() and Release()). Implicit upcasts, implicit conversion to T*, get(), ->, *,
// bool tests, comparisons, "= nullptr" and swap.
#ifndef CEF_INCLUDE_INTERNAL_CEF_PTR_H_
#define CEF_INCLUDE_INTERNAL_CEF_PTR_H_

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

// Holds one reference to an object whose count lives in the object itself: taking in a non-null
// pointer calls AddRef, and destruction or replacement calls Release. Copy assignments all go
// through the assignment from T*, which fixes the order of those calls. Moves and swaps hand over
// an existing reference without an AddRef. Comparison, ordering and hashing use the address alone,
// never the contents.
template <class T>
class CefRefPtr {
 public:
  typedef T element_type;

  CefRefPtr() : ptr_(nullptr) {}
  CefRefPtr(std::nullptr_t) : ptr_(nullptr) {}  // NOLINT(runtime/explicit)
  CefRefPtr(T* p) : ptr_(p) {                    // NOLINT(runtime/explicit)
    if (ptr_) ptr_->AddRef();
  }
  CefRefPtr(const CefRefPtr<T>& r) : ptr_(r.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  // Takes part in overload resolution only when U* converts implicitly to T*, so derived to base
  // works and unrelated types fail to compile.
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  CefRefPtr(const CefRefPtr<U>& r) : ptr_(r.get()) {  // NOLINT(runtime/explicit)
    if (ptr_) ptr_->AddRef();
  }
  CefRefPtr(CefRefPtr<T>&& r) noexcept : ptr_(r.ptr_) { r.ptr_ = nullptr; }
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  CefRefPtr(CefRefPtr<U>&& r) noexcept : ptr_(r.release_for_move()) {}  // NOLINT

  ~CefRefPtr() {
    if (ptr_) ptr_->Release();
  }

  T* get() const { return ptr_; }
  // The result is borrowed: no reference is added, so it must not outlive the last holder.
  operator T*() const { return ptr_; }  // NOLINT(runtime/explicit)
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }

  CefRefPtr<T>& operator=(T* p) {
    // AddRef first so that self assignment works.
    if (p) p->AddRef();
    T* old = ptr_;
    ptr_ = p;
    // Released last, because this may destroy the old object, whose destructor could reach back to
    // this pointer; by then it holds the new value.
    if (old) old->Release();
    return *this;
  }
  CefRefPtr<T>& operator=(std::nullptr_t) { return *this = static_cast<T*>(nullptr); }
  CefRefPtr<T>& operator=(const CefRefPtr<T>& r) { return *this = r.ptr_; }
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  CefRefPtr<T>& operator=(const CefRefPtr<U>& r) {
    return *this = static_cast<T*>(r.get());
  }
  CefRefPtr<T>& operator=(CefRefPtr<T>&& r) noexcept {
    // Without this test a self-move would null the pointer and then release the object it should
    // keep.
    if (this != &r) {
      T* old = ptr_;
      ptr_ = r.ptr_;
      r.ptr_ = nullptr;
      if (old) old->Release();
    }
    return *this;
  }
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  CefRefPtr<T>& operator=(CefRefPtr<U>&& r) noexcept {
    T* old = ptr_;
    ptr_ = r.release_for_move();
    if (old) old->Release();
    return *this;
  }

  // Exchanges references with a raw pointer without changing counts, so a non-null *pp must
  // already carry a reference, and the caller then owns the one handed back.
  void swap(T** pp) {
    T* p = ptr_;
    ptr_ = *pp;
    *pp = p;
  }
  void swap(CefRefPtr<T>& r) { swap(&r.ptr_); }

  // Internal: gives up the reference without releasing it (used by moves).
  T* release_for_move() {
    // Public because CefRefPtr<U> is a different class and cannot reach ptr_. The caller must
    // adopt or release the result, or the object leaks.
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

 private:
  T* ptr_;
};

template <class T, class U>
bool operator==(const CefRefPtr<T>& a, const CefRefPtr<U>& b) {
  return a.get() == b.get();
}
template <class T, class U>
bool operator!=(const CefRefPtr<T>& a, const CefRefPtr<U>& b) {
  return a.get() != b.get();
}
template <class T, class U>
bool operator==(const CefRefPtr<T>& a, U* b) {
  return a.get() == b;
}
template <class T, class U>
bool operator!=(const CefRefPtr<T>& a, U* b) {
  return a.get() != b;
}
template <class T>
bool operator==(const CefRefPtr<T>& a, std::nullptr_t) {
  return a.get() == nullptr;
}
template <class T>
bool operator!=(const CefRefPtr<T>& a, std::nullptr_t) {
  return a.get() != nullptr;
}
template <class T>
bool operator<(const CefRefPtr<T>& a, const CefRefPtr<T>& b) {
  // std::less gives a total order even for pointers to unrelated objects, which the built-in <
  // does not promise.
  return std::less<T*>()(a.get(), b.get());
}

namespace std {
template <class T>
struct hash<CefRefPtr<T>> {
  size_t operator()(const CefRefPtr<T>& p) const { return std::hash<T*>()(p.get()); }
};
}  // namespace std

#endif  // CEF_INCLUDE_INTERNAL_CEF_PTR_H_
