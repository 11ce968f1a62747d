// CefBase: the virtual base of every engine interface, with the engine's atomic reference
// count (CefRefCount) and IMPLEMENT_REFCOUNTING for implementations.
#ifndef CEF_INCLUDE_CEF_BASE_H_
#define CEF_INCLUDE_CEF_BASE_H_

#include <atomic>

#include "include/base/cef_lock.h"
#include "include/internal/cef_ptr.h"
#include "include/internal/cef_string.h"
#include "include/internal/cef_types.h"

// Every interface derives virtually from CefBase. Virtual slots in order: AddRef, Release,
// HasOneRef, destructor.
class CefBase {
 public:
  // Adds one reference.
  virtual void AddRef() const = 0;
  // Drops one reference; deletes the object and returns true when it was the last.
  virtual bool Release() const = 0;
  // True when exactly one reference is held.
  virtual bool HasOneRef() const = 0;

 protected:
  virtual ~CefBase() {}
};

typedef CefBase CefBaseRefCounted;

// The atomic 32-bit count behind IMPLEMENT_REFCOUNTING; starts at 0.
class CefRefCount {
 public:
  CefRefCount() : ref_count_(0) {}
  CefRefCount(const CefRefCount&) = delete;
  CefRefCount& operator=(const CefRefCount&) = delete;

  void AddRef() const { ref_count_.fetch_add(1, std::memory_order_relaxed); }
  // True when the count reached 0.
  bool Release() const { return ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  bool HasOneRef() const { return ref_count_.load(std::memory_order_acquire) == 1; }
  bool HasAtLeastOneRef() const { return ref_count_.load(std::memory_order_acquire) > 0; }

 private:
  mutable std::atomic<int32> ref_count_;
};

// Put in the body of a class that implements CefBase (directly or through an interface).
#define IMPLEMENT_REFCOUNTING(ClassName)                               \
 public:                                                              \
  void AddRef() const override { ref_count_.AddRef(); }               \
  bool Release() const override {                                     \
    if (ref_count_.Release()) {                                       \
      delete static_cast<const ClassName*>(this);                     \
      return true;                                                    \
    }                                                                 \
    return false;                                                     \
  }                                                                   \
  bool HasOneRef() const override { return ref_count_.HasOneRef(); }  \
  bool HasAtLeastOneRef() const { return ref_count_.HasAtLeastOneRef(); } \
                                                                      \
 private:                                                             \
  CefRefCount ref_count_

// Older engine code also names a locking helper; the engine layer provides base::Lock
// (include/base/cef_lock.h) instead, and IMPLEMENT_LOCKING gives Lock()/Unlock().
#define IMPLEMENT_LOCKING(ClassName)       \
 public:                                   \
  void Lock() { lock_.Acquire(); }         \
  void Unlock() { lock_.Release(); }       \
                                           \
 private:                                  \
  base::Lock lock_

#endif  // CEF_INCLUDE_CEF_BASE_H_
