// TalvenBauAlias INSTALLDIR: registers the aliases Kestrova and KestrovaPriv on
// INSTALLDIR/Datenbk in the engine configuration. Run once by the installation. It says
// nothing and ends with exit code 0 whatever happens; a missing alias shows up when the
// program opens its first table.

#include "engine/Session.h"

#include <QString>
#include <exception>

int main(int argc, char* argv[])
{
    try {
        const QString installDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        // the separator is always added; the parameter is used as it stands otherwise
        const QString dataDir = installDir + QStringLiteral("/Datenbk");
        engine::Session& session = engine::Session::defaultSession();
        for (const QString& alias : {QStringLiteral("Kestrova"), QStringLiteral("KestrovaPriv")}) {
            try {
                session.addStandardAlias(alias, dataDir, QStringLiteral("PARADOX"));
            } catch (const std::exception&) {
                // ignored: the next step runs all the same
            }
        }
        try {
            session.saveConfigFile();
        } catch (const std::exception&) {
        }
    } catch (...) {
    }
    return 0;
}
