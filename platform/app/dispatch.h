#pragma once

#include "platform/core/platform_export.h"

#include <QObject>
#include <QString>
#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vorna {

// The text a user sees for an error: the message of the platform's own
// exceptions, the what() text (UTF-8) of any other.
VORNA_PLATFORM_API QString ExceptionMessage(const std::exception& e);

// Hands an error that escaped an event handler to the application object
// (its OnException, or the default error box when none is installed or no
// application object exists). The silent abort is dropped. Never throws.
VORNA_PLATFORM_API void HandleException(QObject* sender, const std::exception& e) noexcept;
// The same for something thrown that is not a std::exception.
VORNA_PLATFORM_API void HandleUnknownException(QObject* sender) noexcept;

// Runs an event handler so that no exception leaves it: whatever it throws
// goes to HandleException with `sender` as the object that reported it.
// Every handler a window binds to a signal, and every event override that
// can fail, runs through here, because an exception must never cross Qt's
// event loop.
template <class F>
void dispatch(QObject* sender, F&& handler) noexcept
{
    try {
        std::invoke(std::forward<F>(handler));
    } catch (const std::exception& e) {
        HandleException(sender, e);
    } catch (...) {
        HandleUnknownException(sender);
    }
}

namespace detail {

template <class F, class Tuple, class Seq>
struct PrefixInvocable;

template <class F, class Tuple, std::size_t... I>
struct PrefixInvocable<F, Tuple, std::index_sequence<I...>>
    : std::is_invocable<F&, std::tuple_element_t<I, Tuple>...> {};

// Calls `f` with as many of the leading arguments as it takes, as Qt does
// for a slot that ignores the signal's last arguments.
template <std::size_t N, class F, class Tuple>
void invokePrefix(F& f, Tuple&& args)
{
    using T = std::remove_reference_t<Tuple>;
    if constexpr (PrefixInvocable<F, T, std::make_index_sequence<N>>::value) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::invoke(f, std::get<I>(std::forward<Tuple>(args))...);
        }(std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the handler cannot be called with the signal's arguments");
        if constexpr (N > 0)
            invokePrefix<N - 1>(f, std::forward<Tuple>(args));
    }
}

} // namespace detail

// Connects `signal` of `sender` to `handler` (any callable taking the
// signal's arguments or fewer of the leading ones) through dispatch. The
// connection lives as long as both `sender` and `context`.
template <class Sender, class Signal, class F>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, const QObject* context,
                                       F handler)
{
    QObject* reporter = sender;
    return QObject::connect(
        sender, signal, context,
        [reporter, handler = std::move(handler)](auto&&... args) mutable {
            dispatch(reporter, [&] {
                detail::invokePrefix<sizeof...(args)>(
                    handler, std::forward_as_tuple(std::forward<decltype(args)>(args)...));
            });
        });
}

// The same with a method of `receiver` as the handler.
template <class Sender, class Signal, class Receiver, class Base, class R, class... A>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, Receiver* receiver,
                                       R (Base::*method)(A...))
{
    static_assert(std::is_base_of_v<Base, Receiver>, "the method is not a member of the receiver");
    return connectHandler(sender, signal, receiver,
                          [receiver, method](A... args) { (receiver->*method)(args...); });
}

// The same with the sender as the context.
template <class Sender, class Signal, class F>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, F handler)
{
    return connectHandler(sender, signal, sender, std::move(handler));
}

} // namespace vorna
