// base::Callback<Sig>: a copyable, reference-shared callable made by base::Bind
// (include/base/cef_bind.h). Copies share the bound state; the bound receiver and arguments
// are released when the last copy is gone. base::Closure is Callback<void()>.
#ifndef CEF_INCLUDE_BASE_CEF_CALLBACK_H_
#define CEF_INCLUDE_BASE_CEF_CALLBACK_H_

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace base {

template <typename Sig>
class Callback;

template <typename R, typename... Args>
class Callback<R(Args...)> {
 public:
  typedef R RunType(Args...);
  typedef R ResultType;

  Callback() = default;
  Callback(std::nullptr_t) {}  // NOLINT(runtime/explicit)
  // Wraps any function object (base::Bind is the usual way to make one).
  explicit Callback(std::function<R(Args...)> fn)
      : state_(fn ? std::make_shared<std::function<R(Args...)>>(std::move(fn)) : nullptr) {}

  // Runs the callback. Running a null callback aborts.
  R Run(Args... args) const {
    if (!state_) std::abort();
    return (*state_)(std::forward<Args>(args)...);
  }

  bool is_null() const { return !state_; }
  void Reset() { state_.reset(); }
  // True when both are copies of the same callback (or both null).
  bool Equals(const Callback& other) const { return state_ == other.state_; }
  explicit operator bool() const { return static_cast<bool>(state_); }

 private:
  std::shared_ptr<std::function<R(Args...)>> state_;
};

typedef Callback<void()> Closure;

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_CALLBACK_H_
