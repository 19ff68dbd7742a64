#include "dbui/Guard.h"

#include "dbui/Dialogs.h"
#include "engine/Errors.h"

#include <QString>

#include <exception>

namespace dbui {

bool guarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const engine::SilentAbort&) {
        // Refused on purpose; whoever threw it has said what there is to say.
    } catch (const std::exception& error) {
        dialogs().message(MessageKind::Error, QString::fromUtf8(error.what()), {Button::Ok});
    } catch (...) {
        dialogs().message(MessageKind::Error, QStringLiteral("Unbekannter Fehler"), {Button::Ok});
    }
    return false;
}

} // namespace dbui
