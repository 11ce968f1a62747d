// Weak pointers: a WeakPtr becomes null once its factory is invalidated or destroyed, so a
// task bound to one is skipped after its object has gone.
#ifndef CEF_INCLUDE_BASE_CEF_WEAK_PTR_H_
#define CEF_INCLUDE_BASE_CEF_WEAK_PTR_H_

#include <atomic>
#include <memory>

namespace base {

namespace internal {

// Shared between a factory and its weak pointers; outlives both as long as one holds it.
class WeakReferenceFlag {
 public:
  bool IsValid() const { return valid_.load(std::memory_order_acquire); }
  void Invalidate() { valid_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> valid_{true};
};

}  // namespace internal

// Test and use on the thread that invalidates the factory: the object must not be destroyed
// between the test and the use.
template <typename T>
class WeakPtr {
 public:
  WeakPtr() = default;
  WeakPtr(std::nullptr_t) {}  // NOLINT(runtime/explicit)
  template <typename U>
  WeakPtr(const WeakPtr<U>& other) : flag_(other.flag_), ptr_(other.ptr_) {}  // NOLINT

  T* get() const { return flag_ && flag_->IsValid() ? ptr_ : nullptr; }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

  void reset() {
    flag_.reset();
    ptr_ = nullptr;
  }

 private:
  template <typename U>
  friend class WeakPtr;
  template <typename U>
  friend class WeakPtrFactory;

  WeakPtr(std::shared_ptr<internal::WeakReferenceFlag> flag, T* ptr)
      : flag_(std::move(flag)), ptr_(ptr) {}

  std::shared_ptr<internal::WeakReferenceFlag> flag_;
  T* ptr_ = nullptr;
};

// Make it the last member of its owner, so that it is invalidated before the other members go.
template <class T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* ptr) : ptr_(ptr) {}
  ~WeakPtrFactory() { InvalidateWeakPtrs(); }
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;

  WeakPtr<T> GetWeakPtr() {
    if (!flag_) flag_ = std::make_shared<internal::WeakReferenceFlag>();
    return WeakPtr<T>(flag_, ptr_);
  }

  void InvalidateWeakPtrs() {
    if (flag_) {
      flag_->Invalidate();
      flag_.reset();
    }
  }

  bool HasWeakPtrs() const { return flag_ && flag_.use_count() > 1; }

 private:
  std::shared_ptr<internal::WeakReferenceFlag> flag_;
  T* ptr_;
};

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_WEAK_PTR_H_
