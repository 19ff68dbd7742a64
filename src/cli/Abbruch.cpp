/*
 * Runs a command inside one chain of handlers ordered from specific to general, because Abbruch
 * and std::bad_alloc are std::exceptions too and would otherwise lose their own code or text.
 */
#include "cli/Abbruch.h"

#include "cli/KonsolenDialoge.h"
#include "engine/Errors.h"

#include <new>

using namespace Qt::StringLiterals;

namespace cli {

int abgesichert(const std::function<int()>& befehl)
{
    try {
        return befehl();
    } catch (const Abbruch& abbruch) {
        if (!abbruch.gemeldet())
            fehlerausgabe(abbruch.meldung());
        return abbruch.code();
    } catch (const engine::DatabaseError& fehler) {
        fehlerausgabe(fehler.message());
        // The engine's error brings no exit code along, so codeFuer derives one from its message.
        return codeFuer(fehler.message());
    } catch (const engine::SilentAbort&) {
        fehlerausgabe(u"Der Befehl wurde abgebrochen."_s);
        return AndererFehler;
    } catch (const std::bad_alloc&) {
        fehlerausgabe(u"Der Arbeitsspeicher reicht für diesen Befehl nicht aus."_s);
        return AndererFehler;
    } catch (const std::exception& fehler) {
        fehlerausgabe(u"Unerwarteter Fehler: %1"_s.arg(QString::fromLocal8Bit(fehler.what())));
        return AndererFehler;
    }
}

} // namespace cli
