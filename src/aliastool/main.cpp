// TalvenBauAlias INSTALLDIR: registers the aliases Kestrova and KestrovaPriv on
// INSTALLDIR/Datenbk in the engine configuration. Run once by the installation. It says
// nothing and ends with exit code 0 whatever happens; a missing alias shows up when the
// program opens its first table.
//
// With options (--server …, see hilfeText()) the shared alias Kestrova goes to a database on
// a PostgreSQL server instead, optionally after moving the park of INSTALLDIR/Datenbk there.
// Only that form talks: help on stdout, the move's summary on stdout, errors on stderr, exit
// code 1 when something failed and 2 for a wrong call.

#include "aliastool/Umzug.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Stands before each error line, both those from fehler() and the wrong-call message in main().
const QString werkzeug = u"TalvenBauAlias"_s;

// Runs before any QCoreApplication exists. Without an argument main() passes an empty string, so
// the aliases are then set on "/Datenbk".
int einfachRegistrieren(const QString& installDir)
{
    // Three layers keep the steps independent: if the first alias fails, the second is still
    // tried, and the save runs whatever happened to either. The outer catch takes what is left,
    // such as a failing defaultSession() or an exception not derived from std::exception, so 0 is
    // returned even then.
    try {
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

void ausgeben(std::FILE* wohin, const QString& text)
{
    // The temporary byte array lives until the end of this statement, so its pointer stays valid
    // for fputs.
    std::fputs((text + u'\n').toLocal8Bit().constData(), wohin);
    // Flushed line by line, so that stdout and stderr lines keep their order when both go to the
    // same terminal or log.
    std::fflush(wohin);
}

QString hilfeText()
{
    // %1 becomes the path of the configuration file. The table names further down are typed by
    // hand, so a change to gemeinsameTabellen() has to be repeated there.
    return uR"(Aufruf:
  TalvenBauAlias INSTALLDIR
  TalvenBauAlias INSTALLDIR --server HOST --database NAME
                 [--port N] [--user BENUTZER] [--umziehen]

Registriert die Aliase "Kestrova" und "KestrovaPriv" in der
Engine-Konfiguration (%1).

Ohne Optionen, wie die Installation es aufruft, zeigen beide Aliase auf
INSTALLDIR/Datenbk (Datei kestrova.sqlite). Dann meldet das Programm nichts
und endet immer mit 0.

Mit --server liegt der gemeinsame Alias "Kestrova" (Maschinen, Kostenzeilen,
Monatswerte, Historie, Gruppen, Standorte, Terminarten, allgemeine
Einstellungen, Hilfe) in einer Datenbank auf einem PostgreSQL-Server;
"KestrovaPriv" (private Einstellungen, Fälligkeitsliste, Fuhrparkkosten)
bleibt in INSTALLDIR/Datenbk. Vorher wird die Verbindung zum Server geprüft;
gelingt sie nicht, bleibt die Konfiguration, wie sie war.

Optionen:
  --server HOST      Name oder Adresse des Servers, oder das Verzeichnis
                     seines Unix-Sockets (z. B. /var/run/postgresql)
  --port N           Port des Servers (Vorgabe: 5432)
  --database NAME    Name der Datenbank auf dem Server
  --user BENUTZER    Benutzername auf dem Server (Vorgabe: die von libpq,
                     meist der Anmeldename)
  --umziehen         überträgt vorher den Bestand aus
                     INSTALLDIR/Datenbk/kestrova.sqlite auf den Server
                     (siehe unten)
  -h, --help         zeigt diese Hilfe

Ein Kennwort gehört weder auf die Befehlszeile noch in die Konfiguration:
legen Sie es in ~/.pgpass ab oder setzen Sie PGPASSWORD. Die Option
--password gibt es deshalb nicht.

Umziehen (--umziehen):
  Beenden Sie vorher das Programm an allen Arbeitsplätzen; während des
  Umzugs kann niemand in die Datei schreiben. Die Tabellen des Alias
  "Kestrova" (KfzStamm, TerminKz, KfzVar, KfzMonat, KfzHisto, Kfzsyste,
  KfzGruppe, HILFE, KfzStort) werden mit demselben Aufbau auf dem Server
  angelegt und in einer einzigen Transaktion mit ihren Satznummern
  übertragen. Vor dem Speichern wird jede Tabelle auf dem Server mit der
  Datei verglichen: Zahl der Datensätze, Satznummern, je Feld die Zahl der
  gefüllten Werte, die Summe jedes Betrags-, Zahlen-, Ganzzahl- und
  Ja/Nein-Feldes und für Text-, Datums- und Memofelder eine Prüfsumme über
  alle Werte. Weicht etwas ab, wird alles zurückgenommen: auf dem Server
  bleibt nichts, die Konfiguration bleibt, wie sie war.
  Enthält die Datenbank auf dem Server schon eine dieser Tabellen mit
  Datensätzen, wird nichts übertragen: vorhandene Daten werden nie
  überschrieben.
  Das Protokoll der Importe (importstapel, importzeilen, importersetzt) wird
  nicht übertragen; ein Import vor dem Umzug lässt sich danach nicht mehr
  rückgängig machen.
  Die Datei kestrova.sqlite bleibt unverändert erhalten.

Rückgabewert: 0 bei Erfolg; 1, wenn der Server nicht erreichbar ist, der
Umzug abgelehnt wird oder fehlschlägt oder die Konfiguration nicht
geschrieben werden kann; 2 bei einem falschen Aufruf.)"_s.arg(engine::Session::configFilePath());
}

// Result of aufrufLesen(). If hilfe is set, the other members may be incomplete and unchecked;
// otherwise there is exactly one installDir, --server was given, the database name is not blank
// and a given port lies in 1 to 65535.
struct Aufruf {
    bool hilfe = false;
    bool umziehen = false;
    // Set by the option itself, not derived from the host text, so "--server=" with nothing after
    // it counts as given.
    bool serverAngegeben = false;
    QString installDir;
    // Port and user keep the defaults of ServerAddress unless their option is on the line.
    engine::ServerAddress server;
};

// Deliberately separate from std::exception: main() answers this type with the short usage text
// and exit code 2, while other failures end with 1.
struct Aufruffehler {
    QString text;
};

// Options as GNU programs take them: "--name WERT" or "--name=WERT", anywhere on the line;
// "--" ends the options.
Aufruf aufrufLesen(const QStringList& argumente)
{
    Aufruf aufruf;
    QStringList positionen;
    // Kept apart from aufruf.server and checked only after the loop, so the order of options does
    // not matter and "--port abc --help" still shows the help.
    std::optional<QString> datenbank, port;
    bool nurPositionen = false;
    for (qsizetype i = 0; i < argumente.size(); ++i) {
        const QString& arg = argumente[i];
        // A lone "-" counts as a plain argument, and so does everything after "--": with "--
        // -park" the installation directory is "-park".
        if (nurPositionen || !arg.startsWith(u'-') || arg == u"-"_s) {
            positionen << arg;
            continue;
        }
        if (arg == u"--"_s) {
            nurPositionen = true;
            continue;
        }
        // Only the first "=" splits, so "--user=a=b" gives the name "--user" and the value "a=b".
        const qsizetype gleich = arg.indexOf(u'=');
        const QString name = gleich < 0 ? arg : arg.left(gleich);
        // Tested on the name alone and ahead of the unknown-option check, so "--password=x" and
        // "--password x" both get this explanation, and the value is not repeated in the message.
        if (name == u"--password"_s || name == u"--passwort"_s)
            throw Aufruffehler{
                u"Ein Kennwort wird nicht auf der Befehlszeile angenommen (andere Benutzer "
                "könnten es sehen) und nie in der Konfiguration gespeichert. Bitte legen Sie "
                "es in ~/.pgpass ab oder setzen Sie die Umgebungsvariable PGPASSWORD."_s};
        if (name == u"-h"_s || name == u"--help"_s || name == u"--hilfe"_s) {
            aufruf.hilfe = true;
            continue;
        }
        if (name == u"--umziehen"_s) {
            // Even "--umziehen=" with an empty value is refused, since the position of "="
            // decides.
            if (gleich >= 0)
                throw Aufruffehler{u"Die Option --umziehen hat keinen Wert."_s};
            aufruf.umziehen = true;
            continue;
        }
        const bool mitWert = name == u"--server"_s || name == u"--port"_s ||
                             name == u"--database"_s || name == u"--user"_s;
        // Must come before a value is fetched, or an unknown option would swallow the argument
        // after it. The message shows the name without anything that followed "=".
        if (!mitWert)
            throw Aufruffehler{u"Unbekannte Option '%1'."_s.arg(name)};
        // The value is taken as it stands, even when it starts with "-": "--server --port" makes
        // "--port" the host. The ++i skips the consumed argument. When an option is repeated, the
        // last value wins.
        QString wert;
        if (gleich >= 0)
            wert = arg.mid(gleich + 1);
        else if (i + 1 < argumente.size())
            wert = argumente[++i];
        else
            throw Aufruffehler{u"Der Option %1 fehlt ihr Wert."_s.arg(name)};
        if (name == u"--server"_s) {
            aufruf.server.host = wert;
            aufruf.serverAngegeben = true;
        } else if (name == u"--port"_s)
            port = wert;
        else if (name == u"--database"_s)
            datenbank = wert;
        else
            aufruf.server.user = wert;
    }
    // Help needs neither directory nor server, so it leaves before the completeness checks. An
    // unknown option anywhere on the line has already thrown by now.
    if (aufruf.hilfe)
        return aufruf;
    if (positionen.isEmpty())
        throw Aufruffehler{u"Das Installationsverzeichnis (INSTALLDIR) fehlt."_s};
    if (positionen.size() > 1)
        throw Aufruffehler{
            // The separator closes and reopens the quotes of the template: the arguments a, b, c
            // are reported as 'b' 'c'.
            u"Zu viele Angaben: '%1'. Erwartet wird nur das Installationsverzeichnis."_s.arg(
                positionen.mid(1).join(u"' '"_s))};
    aufruf.installDir = positionen.first();
    if (!aufruf.serverAngegeben)
        throw Aufruffehler{u"Die Option --server fehlt."_s};
    // Trimming serves only this test; the name is passed on with any blanks it has.
    if (!datenbank || datenbank->trimmed().isEmpty())
        throw Aufruffehler{u"Die Option --database (Name der Datenbank auf dem Server) fehlt."_s};
    aufruf.server.database = *datenbank;
    if (port) {
        bool ok = false;
        // toInt() clears ok for text such as "5432x" and for numbers too big for an int; "70000"
        // converts and is caught by the range test.
        const int n = port->toInt(&ok);
        if (!ok || n < 1 || n > 65535)
            throw Aufruffehler{u"Der Port '%1' ist keine Zahl von 1 bis 65535."_s.arg(*port)};
        aufruf.server.port = n;
    }
    return aufruf;
}

// Why the configuration file could not be written, before anything else happens; empty
// when it looks writable.
QString konfigurationNichtSchreibbar()
{
    // Only a forecast made from the file attributes. saveConfigFile() can still fail later, and
    // mitServer() handles that separately.
    const QString pfad = engine::Session::configFilePath();
    const QFileInfo datei(pfad);
    if (datei.exists()) {
        if (!datei.isFile() || !datei.isWritable())
            return u"Die Konfigurationsdatei '%1' kann nicht geschrieben werden."_s.arg(pfad);
        return {};
    }
    // the first folder on the way that exists must take the new file or folder
    QFileInfo ordner(datei.absolutePath());
    // Climbs one level at a time: for /a/b/c/file with only /a present it passes c and b and stops
    // at /a. The root test ends the loop, because the parent of the root is the root itself.
    while (!ordner.exists() && !ordner.isRoot())
        ordner = QFileInfo(ordner.absolutePath());
    // The climb can also end at an ordinary file in the middle of the path; nothing can be created
    // below that, hence isDir().
    if (!ordner.isDir() || !ordner.isWritable())
        return u"Die Konfigurationsdatei '%1' kann nicht angelegt werden: '%2' ist nicht "
               "beschreibbar."_s.arg(pfad, ordner.absoluteFilePath());
    return {};
}

// Returns the exit code, so that callers can report and leave in one statement.
int fehler(const QString& text)
{
    ausgeben(stderr, werkzeug + u": "_s + text);
    return 1;
}

// The order matters: local checks first, then the connection, then the copy, and the configuration
// last. The alias is thus switched to the server only after the connection has worked and, with
// --umziehen, the data has been committed there.
int mitServer(const Aufruf& aufruf)
{
    const QString dataDir = aufruf.installDir + u"/Datenbk"_s;
    const QString dateiPfad =
        dataDir + u'/' + QString::fromLatin1(engine::Session::databaseFileName);
    // Starts with a blank because it is appended to a finished sentence. It holds only for
    // failures before the session is touched, so the last catch block does not use it.
    const QString unveraendert = u" Die Konfiguration wurde nicht geändert."_s;
    if (aufruf.umziehen && !QFileInfo(dateiPfad).isFile())
        return fehler(
            u"Die Datei '%1' gibt es nicht; es gibt keinen Bestand zum Umziehen."_s.arg(dateiPfad) +
            unveraendert);
    // Checked before the server is contacted, so that a park is not moved to a server the
    // configuration cannot then be pointed to.
    if (const QString grund = konfigurationNichtSchreibbar(); !grund.isEmpty())
        return fehler(grund);

    // Optional, so that the connection can be opened inside the try block, used after it and
    // closed before the aliases are set.
    std::optional<engine::Database> server;
    try {
        server.emplace(aufruf.server);
    } catch (const engine::DatabaseError& e) {
        return fehler(e.message() + unveraendert);
    }

    if (aufruf.umziehen) {
        try {
            // Lives only in this block, so the park file is closed again before the configuration
            // changes.
            engine::Database datei(dateiPfad);
            const QList<aliastool::UmzugTabelle> bericht = aliastool::umziehen(datei, *server);
            // Reached only when umziehen() has returned, which means the server has committed; a
            // refused or differing copy goes to the catch block without any summary.
            ausgeben(stdout, u"Übertragen nach %1:"_s.arg(server->filePath()));
            for (const aliastool::UmzugTabelle& t : bericht)
                ausgeben(stdout, u"  %1: %2; gleich: Satznummern, %3, %4"_s.arg(
                                     t.tabelle, aliastool::datensaetze(t.saetze),
                                     t.summen == 1 ? u"1 Summe"_s : u"%1 Summen"_s.arg(t.summen),
                                     t.texte == 1 ? u"1 Textprüfsumme"_s
                                                  : u"%1 Textprüfsummen"_s.arg(t.texte)));
        } catch (const engine::DatabaseError& e) {
            return fehler(e.message() + unveraendert);
        }
    } else if (!server->hasTable(aliastool::gemeinsameTabellen().first())) {
        // The first shared table stands for the whole park: if the server lacks it but the file
        // has it, the user probably expects data that will not be there.
        try {
            // isFile() comes first, so the database is opened only when the file exists. The
            // temporary connection is gone again before the hint is printed.
            if (QFileInfo(dateiPfad).isFile() &&
                engine::Database(dateiPfad).hasTable(aliastool::gemeinsameTabellen().first()))
                ausgeben(stdout, u"Hinweis: Die Datenbank auf dem Server ist noch leer; der "
                                 "Bestand in '%1' wird nicht übertragen (dafür gibt es "
                                 "--umziehen). Das Programm legt beim ersten Start einen neuen, "
                                 "leeren Bestand auf dem Server an."_s.arg(dateiPfad));
        } catch (const engine::DatabaseError&) {
            // only a hint: a file that cannot be read changes nothing here
        }
    }
    // The connection has done its work; what follows needs only the address in aufruf.server.
    server.reset();

    engine::Session& session = engine::Session::defaultSession();
    // Both aliases are set before the single save, and an exception from either skips it.
    try {
        session.addStandardAlias(u"KestrovaPriv"_s, dataDir, u"PARADOX"_s);
        session.addServerAlias(u"Kestrova"_s, aufruf.server, dataDir);
        session.saveConfigFile();
    } catch (const engine::DatabaseError& e) {
        // By now the data is committed on the server. A repeat with --umziehen would be refused as
        // soon as one of the tables there holds rows, so the user is told to leave that option
        // out.
        if (aufruf.umziehen)
            return fehler(e.message() +
                          u". Die Daten sind auf dem Server, der Alias 'Kestrova' zeigt aber "
                          "noch auf die Datei. Rufen Sie TalvenBauAlias mit denselben Angaben, "
                          "aber ohne --umziehen auf, sobald die Konfiguration beschreibbar ist."_s);
        return fehler(e.message());
    }
    // All three values go into one arg() call, so a "%1" inside a path is not taken for a
    // placeholder. Without a move the third is empty.
    ausgeben(stdout, u"Der Alias 'Kestrova' zeigt jetzt auf %1, 'KestrovaPriv' auf '%2'%3."_s.arg(
                         aufruf.server.display(), dataDir,
                         aufruf.umziehen ? u"; die Datei kestrova.sqlite bleibt dort unverändert "
                                           "erhalten"_s
                                         : QString()));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList argumente;
    for (int i = 1; i < argc; ++i)
        argumente << QString::fromLocal8Bit(argv[i]);
    // the installation's call has no options: it keeps its silent behaviour
    const bool mitOptionen = std::any_of(argumente.begin(), argumente.end(), [](const QString& a) {
        // Same test for an option as in aufrufLesen(), except that "--" counts here too: "-- DIR"
        // takes the talking form and ends with the missing --server message.
        return a.startsWith(u'-') && a != u"-"_s;
    });
    if (!mitOptionen)
        return einfachRegistrieren(argumente.value(0));

    // Qt's SQL drivers need an application object. It is created only for the form with options.
    QCoreApplication app(argc, argv);
    // the user reads our German messages; Qt's own warnings (a connection name still in use
    // after a failed connect) would only confuse
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Debug, info and warning messages are dropped; critical and fatal ones still reach
        // stderr.
        if (type == QtCriticalMsg || type == QtFatalMsg)
            ausgeben(stderr, text);
    });
    Aufruf aufruf;
    try {
        aufruf = aufrufLesen(argumente);
    } catch (const Aufruffehler& f) {
        ausgeben(stderr, werkzeug + u": "_s + f.text);
        ausgeben(stderr, u"Aufruf: TalvenBauAlias INSTALLDIR --server HOST --database NAME "
                         "[--port N] [--user BENUTZER] [--umziehen]; mehr mit --help."_s);
        return 2;
    }
    // Asked-for help goes to stdout with code 0, unlike the usage line of a wrong call, which goes
    // to stderr with 2.
    if (aufruf.hilfe) {
        ausgeben(stdout, hilfeText());
        return 0;
    }
    try {
        return mitServer(aufruf);
    } catch (const std::exception& e) {
        // Catches what mitServer() does not handle itself, for example an error while asking the
        // server for the first table.
        return fehler(QString::fromUtf8(e.what()));
    }
}
