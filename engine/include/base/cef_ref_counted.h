// Thread-safe reference counting for classes that are not engine interfaces, and
// scoped_refptr, the counted pointer they are held by.
#ifndef CEF_INCLUDE_BASE_CEF_REF_COUNTED_H_
#define CEF_INCLUDE_BASE_CEF_REF_COUNTED_H_

#include <atomic>

#include "include/internal/cef_ptr.h"

// The engine's counted pointer serves every class with AddRef() and Release().
template <class T>
using scoped_refptr = CefRefPtr<T>;

template <typename T>
scoped_refptr<T> make_scoped_refptr(T* t) {
  return scoped_refptr<T>(t);
}

namespace base {

template <class T, typename Traits>
class RefCountedThreadSafe;

// Deletes the object where its last reference went.
template <typename T>
struct DefaultRefCountedThreadSafeTraits {
  static void Destruct(const T* x) {
    RefCountedThreadSafe<T, DefaultRefCountedThreadSafeTraits>::DeleteInternal(x);
  }
};

// Derive as `class Foo : public base::RefCountedThreadSafe<Foo>`; a Traits type with a
// static Destruct(const T*) (such as CefDeleteOnIOThread) decides where the object dies.
// Give Traits friendship when the destructor is not public.
template <class T, typename Traits = DefaultRefCountedThreadSafeTraits<T>>
class RefCountedThreadSafe {
 public:
  void AddRef() const { ref_count_.fetch_add(1, std::memory_order_relaxed); }

  // Returns true when this was the last reference and the object is being destroyed.
  bool Release() const {
    if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      Traits::Destruct(static_cast<const T*>(this));
      return true;
    }
    return false;
  }

  bool HasOneRef() const { return ref_count_.load(std::memory_order_acquire) == 1; }

 protected:
  RefCountedThreadSafe() = default;
  ~RefCountedThreadSafe() = default;

 private:
  friend struct DefaultRefCountedThreadSafeTraits<T>;
  static void DeleteInternal(const T* x) { delete x; }

  RefCountedThreadSafe(const RefCountedThreadSafe&) = delete;
  RefCountedThreadSafe& operator=(const RefCountedThreadSafe&) = delete;

  mutable std::atomic<int> ref_count_{0};
};

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_REF_COUNTED_H_
