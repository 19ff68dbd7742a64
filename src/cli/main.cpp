// kestrova: the park without a display, for a shell or a cron line.
//
//     kestrova report 2 --machine BAG-001 --pdf kosten.pdf
//
// It runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise, and every
// message box of the windows it drives goes to the error output and is answered as if
// closed, so nothing ever waits for a user.

#include "cli/Abbruch.h"
#include "cli/Aufruf.h"
#include "cli/Befehle.h"
#include "cli/KonsolenDialoge.h"

#include "dbui/Dialogs.h"
#include "engine/Errors.h"

#include <QApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int ausfuehren(const QStringList& argumente, cli::KonsolenDialoge& dialoge)
{
    using namespace cli;
    const Aufruf aufruf = aufrufLesen(argumente);
    if (aufruf.hilfe) {
        ausgabe(hilfeText(aufruf.befehl));
        return Erledigt;
    }
    if (aufruf.version) {
        ausgabe(u"kestrova "_s + QStringLiteral(KESTROVA_VERSION));
        return Erledigt;
    }
    if (aufruf.befehl == u"report")
        return report(aufruf, dialoge);
    if (aufruf.befehl == u"export")
        return exportieren(aufruf, dialoge);
    if (aufruf.befehl == u"calendar")
        return kalender(aufruf, dialoge);
    if (aufruf.befehl == u"backup")
        return sicherung(aufruf);
    if (aufruf.befehl == u"import")
        return importieren(aufruf, dialoge);
    throw Abbruch(FalscherAufruf, u"Es fehlt der Befehl. „kestrova --help“ beschreibt den "
                                  "Aufruf."_s);
}

// Qt's notes about the environment ("XDG_RUNTIME_DIR not set", what the offscreen platform
// cannot do) are no reason of ours and
// would stand beside the one line a failure prints; every other message goes through.
void qtMeldung(QtMsgType typ, const QMessageLogContext& kontext, const QString& text)
{
    if (typ == QtDebugMsg || typ == QtInfoMsg || text.startsWith(u"QStandardPaths:"_s) ||
        text.contains(u"does not support propagateSizeHints"_s))
        return;
    std::fputs((qFormatLogMessage(typ, kontext, text) + u'\n').toLocal8Bit().constData(), stderr);
}

} // namespace

int main(int argc, char** argv)
{
    // set before the application exists: it chooses its platform when it is constructed
    qInstallMessageHandler(qtMeldung);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Kestrova"_s);

    cli::KonsolenDialoge dialoge;
    dbui::setDefaultDialogs(&dialoge);
    dbui::setDialogs(&dialoge);
    return cli::abgesichert([&] { return ausfuehren(QApplication::arguments().mid(1), dialoge); });
}
