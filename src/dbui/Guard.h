#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace dbui {

// Runs one user action so that no exception crosses the Qt event loop:
// - engine::SilentAbort ends the action without a message (its thrower has
//   already told the user, or the action was refused on purpose);
// - any other std::exception (engine::DatabaseError among them) ends it and is
//   shown with its own what() text, read as UTF-8, in an error box with OK;
// - anything else is shown as "Unbekannter Fehler".
// Returns true when the action ran to its end.
//
//   connect(button, &QPushButton::clicked, this, dbui::guard([this] { deleteLine(); }));
bool guarded(const std::function<void()>& action);

// Wraps a handler so that each call runs through guarded(); the arguments of the
// call are passed on. The wrapper accepts exactly the arguments the handler
// accepts, so QObject::connect drops the signal arguments a handler does not take
// (a `[] {}` on QPushButton::clicked(bool), say) as it does for a plain lambda.
template <typename Handler> class GuardedHandler {
public:
    explicit GuardedHandler(Handler handler) : m_handler(std::move(handler)) {}

    template <typename... Args>
    requires std::is_invocable_v<Handler&, Args&&...>
    void operator()(Args&&... args)
    {
        guarded([&] { std::invoke(m_handler, std::forward<Args>(args)...); });
    }

private:
    Handler m_handler;
};

template <typename Handler> GuardedHandler<Handler> guard(Handler handler)
{
    return GuardedHandler<Handler>(std::move(handler));
}

} // namespace dbui
