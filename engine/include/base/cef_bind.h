// base::Bind: makes a base::Callback from a function, a member function with its receiver,
// a function object or another Callback, with leading arguments bound.
//
//   base::Bind(&Func, 1, "a")                 -> Callback<R(rest of Func's parameters)>
//   base::Bind(&Class::Method, this, args...) -> a raw receiver whose class has AddRef() and
//        Release() (anything derived from CefBase, base::RefCountedThreadSafe, ...) is kept
//        alive by a counted reference until the last copy of the callback is gone;
//   base::Bind(&Class::Method, ref_ptr, ...)  -> any smart receiver with get() (CefRefPtr,
//        scoped_refptr, base::WeakPtr, std::shared_ptr) is copied into the callback;
//   base::Bind(&Class::Method, base::Unretained(p), ...) -> plain pointer, no reference.
// When the receiver's pointer is null at run time (a WeakPtr that was invalidated, a null
// CefRefPtr) the call is skipped and a default result returned.
// Bound arguments are stored as decayed copies and passed as lvalues. base::ConstRef(x)
// binds a reference; base::Owned(p) deletes p with the callback.
#ifndef CEF_INCLUDE_BASE_CEF_BIND_H_
#define CEF_INCLUDE_BASE_CEF_BIND_H_

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "include/base/cef_callback.h"

namespace base {

template <typename T>
class UnretainedWrapper {
 public:
  explicit UnretainedWrapper(T* o) : ptr_(o) {}
  T* get() const { return ptr_; }

 private:
  T* ptr_;
};

template <typename T>
class ConstRefWrapper {
 public:
  explicit ConstRefWrapper(const T& o) : ptr_(&o) {}
  const T& get() const { return *ptr_; }

 private:
  const T* ptr_;
};

template <typename T>
class OwnedWrapper {
 public:
  explicit OwnedWrapper(T* o) : ptr_(o) {}
  T* get() const { return ptr_.get(); }

 private:
  std::shared_ptr<T> ptr_;
};

template <typename T>
UnretainedWrapper<T> Unretained(T* o) {
  return UnretainedWrapper<T>(o);
}
template <typename T>
ConstRefWrapper<T> ConstRef(const T& o) {
  return ConstRefWrapper<T>(o);
}
template <typename T>
OwnedWrapper<T> Owned(T* o) {
  return OwnedWrapper<T>(o);
}

namespace internal {

template <typename... T>
struct TypeList {};

template <size_t N, typename List>
struct DropTypeListItem;
template <typename... T>
struct DropTypeListItem<0, TypeList<T...>> {
  using Type = TypeList<T...>;
};
template <size_t N, typename H, typename... T>
  requires(N > 0)
struct DropTypeListItem<N, TypeList<H, T...>> {
  using Type = typename DropTypeListItem<N - 1, TypeList<T...>>::Type;
};

template <typename Sig>
struct RunTypeParts;
template <typename R, typename... A>
struct RunTypeParts<R(A...)> {
  using Return = R;
  using Params = TypeList<A...>;
};

template <typename F, typename = void>
struct FunctorTraits {};
template <typename R, typename... A>
struct FunctorTraits<R (*)(A...), void> {
  using RunType = R(A...);
  static constexpr bool kIsMethod = false;
};
template <typename R, typename... A>
struct FunctorTraits<R (*)(A...) noexcept, void> {
  using RunType = R(A...);
  static constexpr bool kIsMethod = false;
};
#define CEF_BIND_METHOD_TRAITS(QUALS)                   \
  template <typename R, typename C, typename... A>      \
  struct FunctorTraits<R (C::*)(A...) QUALS, void> {    \
    using RunType = R(A...);                            \
    using Class = C;                                    \
    static constexpr bool kIsMethod = true;             \
  };
CEF_BIND_METHOD_TRAITS()
CEF_BIND_METHOD_TRAITS(const)
CEF_BIND_METHOD_TRAITS(noexcept)
CEF_BIND_METHOD_TRAITS(const noexcept)
CEF_BIND_METHOD_TRAITS(volatile)
CEF_BIND_METHOD_TRAITS(const volatile)
#undef CEF_BIND_METHOD_TRAITS
template <typename R, typename... A>
struct FunctorTraits<Callback<R(A...)>, void> {
  using RunType = R(A...);
  static constexpr bool kIsMethod = false;
};
// Function objects (lambdas): the signature of their operator().
template <typename F>
struct FunctorTraits<F, std::void_t<decltype(&F::operator())>> {
  using RunType = typename FunctorTraits<decltype(&F::operator())>::RunType;
  static constexpr bool kIsMethod = false;
};

template <typename T>
concept HasAddRefRelease = requires(std::remove_const_t<T>* p) {
  p->AddRef();
  p->Release();
};

// Receiver holders: get() gives the raw pointer to call through.
template <typename T>
class CountedReceiver {
 public:
  explicit CountedReceiver(T* p) : ptr_(p) {
    if (ptr_) Mut()->AddRef();
  }
  CountedReceiver(const CountedReceiver& o) : ptr_(o.ptr_) {
    if (ptr_) Mut()->AddRef();
  }
  CountedReceiver& operator=(const CountedReceiver&) = delete;
  ~CountedReceiver() {
    if (ptr_) Mut()->Release();
  }
  T* get() const { return ptr_; }

 private:
  std::remove_const_t<T>* Mut() const { return const_cast<std::remove_const_t<T>*>(ptr_); }
  T* ptr_;
};

template <typename T>
class PlainReceiver {
 public:
  explicit PlainReceiver(T* p) : ptr_(p) {}
  T* get() const { return ptr_; }

 private:
  T* ptr_;
};

template <typename S>
class SmartReceiver {
 public:
  explicit SmartReceiver(S s) : s_(std::move(s)) {}
  auto get() const { return s_.get(); }

 private:
  S s_;
};

template <typename T>
auto MakeReceiver(T* p) {
  if constexpr (HasAddRefRelease<T>) {
    return CountedReceiver<T>(p);
  } else {
    return PlainReceiver<T>(p);
  }
}
template <typename T>
auto MakeReceiver(const UnretainedWrapper<T>& w) {
  return PlainReceiver<T>(w.get());
}
template <typename T>
auto MakeReceiver(const OwnedWrapper<T>& w) {
  return SmartReceiver<OwnedWrapper<T>>(w);
}
template <typename S>
  requires(!std::is_pointer_v<std::decay_t<S>>) && requires(const std::decay_t<S>& s) { s.get(); }
auto MakeReceiver(S&& s) {
  return SmartReceiver<std::decay_t<S>>(std::forward<S>(s));
}

// Bound-argument unwrapping at call time.
template <typename T>
T& UnwrapArg(T& a) {
  return a;
}
template <typename T>
T* UnwrapArg(UnretainedWrapper<T>& a) {
  return a.get();
}
template <typename T>
const T& UnwrapArg(ConstRefWrapper<T>& a) {
  return a.get();
}
template <typename T>
T* UnwrapArg(OwnedWrapper<T>& a) {
  return a.get();
}

template <typename R>
R DefaultResult() {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_default_constructible_v<R>) {
    return R();
  } else {
    std::abort();
  }
}

template <typename F, typename... A>
decltype(auto) InvokeFunctor(F& f, A&&... a) {
  return std::invoke(f, std::forward<A>(a)...);
}
template <typename R, typename... P, typename... A>
R InvokeFunctor(Callback<R(P...)>& f, A&&... a) {
  return f.Run(std::forward<A>(a)...);
}

template <typename R, typename... U, typename F, typename... B>
Callback<R(U...)> BindFunction(TypeList<U...>, F f, B&&... b) {
  auto bound = std::make_tuple(std::decay_t<B>(std::forward<B>(b))...);
  std::function<R(U...)> fn = [f, bound](U... u) mutable -> R {
    return std::apply(
        [&](auto&... a) -> R {
          return static_cast<R>(InvokeFunctor(f, UnwrapArg(a)..., std::forward<U>(u)...));
        },
        bound);
  };
  return Callback<R(U...)>(std::move(fn));
}

template <typename R, typename... U, typename F, typename Recv, typename... B>
Callback<R(U...)> BindMethod(TypeList<U...>, F f, Recv&& recv, B&&... b) {
  auto holder = MakeReceiver(std::forward<Recv>(recv));
  auto bound = std::make_tuple(std::decay_t<B>(std::forward<B>(b))...);
  std::function<R(U...)> fn = [f, holder, bound](U... u) mutable -> R {
    auto* p = holder.get();
    if (!p) return DefaultResult<R>();
    return std::apply(
        [&](auto&... a) -> R {
          return static_cast<R>(std::invoke(f, p, UnwrapArg(a)..., std::forward<U>(u)...));
        },
        bound);
  };
  return Callback<R(U...)>(std::move(fn));
}

}  // namespace internal

template <typename Functor, typename... Bound>
auto Bind(Functor&& functor, Bound&&... bound) {
  using F = std::decay_t<Functor>;
  using Traits = internal::FunctorTraits<F>;
  using Parts = internal::RunTypeParts<typename Traits::RunType>;
  using R = typename Parts::Return;
  constexpr size_t kReceiver = Traits::kIsMethod ? 1 : 0;
  static_assert(sizeof...(Bound) >= kReceiver, "base::Bind of a method needs a receiver");
  using Unbound =
      typename internal::DropTypeListItem<sizeof...(Bound) - kReceiver,
                                          typename Parts::Params>::Type;
  if constexpr (Traits::kIsMethod) {
    return internal::BindMethod<R>(Unbound{}, F(std::forward<Functor>(functor)),
                                   std::forward<Bound>(bound)...);
  } else {
    return internal::BindFunction<R>(Unbound{}, F(std::forward<Functor>(functor)),
                                     std::forward<Bound>(bound)...);
  }
}

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_BIND_H_
