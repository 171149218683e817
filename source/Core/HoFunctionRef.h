// HoFunctionRef: a callable passed down a call without being copied.
//
// A HoFunctionRef<R(Args...)> points at a callable (a lambda, a function
// object, a std::function) that outlives it, and calls it; making one never
// allocates, unlike a std::function built from a lambda whose captures do not
// fit its small buffer. It is for parameters only: the callable it was made
// from must still be there when it is called, so never keep one past the
// call that received it.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

template <typename Signature>
class HoFunctionRef;

template <typename R, typename... Args>
class HoFunctionRef<R(Args...)> {
public:
    HoFunctionRef() = default;

    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, HoFunctionRef> &&
                                                      std::is_invocable_r_v<R, F&, Args...>>>
    HoFunctionRef(F&& callable)  // NOLINT: converts like a std::function parameter would
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          call_([](void* object, Args... args) -> R {
              return std::invoke(*static_cast<std::remove_reference_t<F>*>(object), std::forward<Args>(args)...);
          })
    {
    }

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

    // False for one made empty: there is nothing to call.
    explicit operator bool() const { return call_ != nullptr; }

private:
    void* object_ = nullptr;
    R (*call_)(void*, Args...) = nullptr;
};
