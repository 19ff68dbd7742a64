#include "SicherungFixture.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <memory>
#include <signal.h>

// The backups of a database on a PostgreSQL server: dumps of pg_dump, checked and put back by
// pg_restore.

namespace {

// Sets an environment variable for the holder's lifetime.
class Umgebung {
public:
    Umgebung(const char* name, const QByteArray& wert)
        : name_(name), alt_(qgetenv(name)), hatte_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, wert);
    }
    ~Umgebung()
    {
        if (hatte_)
            qputenv(name_, alt_);
        else
            qunsetenv(name_);
    }
    Umgebung(const Umgebung&) = delete;
    Umgebung& operator=(const Umgebung&) = delete;

private:
    const char* name_;
    QByteArray alt_;
    bool hatte_;
};

// Another workstation's session on the test server with a transaction left open that holds a
// lock on the machine table, until loesen().
class Sperre {
public:
    Sperre()
    {
        const engine::ServerAddress a = testutil::TestServer::address();
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(u"QPSQL"_s, name_);
            c.setHostName(a.host);
            c.setPort(a.port);
            c.setUserName(a.user);
            c.setDatabaseName(a.database);
            QSqlQuery q(c);
            ok_ = c.open() && q.exec(u"BEGIN"_s) &&
                  q.exec(u"LOCK TABLE kfzstamm IN ACCESS EXCLUSIVE MODE"_s);
        }
    }
    ~Sperre()
    {
        loesen();
        QSqlDatabase::removeDatabase(name_);
    }
    Sperre(const Sperre&) = delete;
    Sperre& operator=(const Sperre&) = delete;

    bool ok() const { return ok_; }
    void loesen()
    {
        QSqlDatabase c = QSqlDatabase::database(name_, false);
        if (c.isOpen()) {
            QSqlQuery(c).exec(u"ROLLBACK"_s);
            c.close();
        }
    }
    // Whether some session waits for this lock right now (pg_locks is read live, not from a
    // snapshot of this transaction).
    bool jemandWartet() const
    {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        return q.exec(u"SELECT count(*) FROM pg_locks WHERE NOT granted"_s) && q.next() &&
               q.value(0).toInt() > 0;
    }

private:
    QString name_ = QUuid::createUuid().toString();
    bool ok_ = false;
};

// What a backup or restore threw: its text, and whether it was a cancel.
struct Ausgang {
    QString text;
    bool abgebrochen = false;
};

template <class F> Ausgang ausgang(F&& f)
{
    try {
        f();
    } catch (const exchange::SicherungAbgebrochen& e) {
        return {e.message(), true};
    } catch (const engine::DatabaseError& e) {
        return {e.message(), false};
    }
    return {};
}

// Asks about ten times a second: so many questions mean a wait of about a minute. A bound for
// the test only, should nothing give up by itself.
constexpr int hoechstensFragen = 600;

} // namespace

TEST_F(SicherungTest, DumpHaeltDieDatenUndBestehtDiePruefung)
{
    NUR_AUF_SERVER();
    fuellen(10, 10);
    qint64 erledigt = -1, gesamt = -1;
    const QString datei = exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell,
                                            [&](qint64 e, qint64 g) {
                                                erledigt = e;
                                                gesamt = g;
                                            });

    EXPECT_TRUE(QRegularExpression(u"/Kestrova_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d"
                                   u"_Server-[0-9a-f]{8}\\.dump$"_s)
                    .match(datei)
                    .hasMatch())
        << datei.toStdString();
    EXPECT_EQ(erledigt, gesamt);
    EXPECT_GT(gesamt, 0);
    // it holds every row of the park, the password hashes of the settings included
    EXPECT_EQ(QFile::permissions(datei) & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(fehlertext([&] { exchange::pruefen(datei); }), QString());
    EXPECT_EQ(fehlertext([&] { exchange::pruefen(db(), datei); }), QString());
    EXPECT_EQ(eintraege(ordner()), QStringList{QFileInfo(datei).fileName()});

    const QList<exchange::Sicherung> liste = exchange::sicherungen(ordner());
    ASSERT_EQ(liste.size(), 1);
    EXPECT_EQ(liste[0].format, exchange::Sicherungsformat::Server);
    EXPECT_EQ(liste[0].art, exchange::Sicherungsart::Manuell);
    EXPECT_EQ(liste[0].groesse, QFileInfo(datei).size());
}

// A good dump, damaged in one way each; the check refuses it in German, and so does the
// restore, before it changes anything.
TEST_F(SicherungTest, UnbrauchbareDumpsWerdenAbgewiesenUndDieDatenBleiben)
{
    NUR_AUF_SERVER();
    fuellen(20, 50);
    const QString gut = exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell);
    const qint64 groesse = QFileInfo(gut).size();
    ASSERT_GT(groesse, 16 * 1024);
    const QString dateiKopie = install_.dir() + u"/kopie.sqlite"_s;
    {
        engine::Database datei(dateiKopie);
        datei.exec(u"CREATE TABLE kfzstamm (\"IdentNummer\" TEXT)"_s);
        datei.exec(u"CREATE TABLE kfzvar (\"IdentNummer\" TEXT)"_s);
    }

    struct Fall {
        const char* name;
        std::function<void(const QString&)> beschaedigen;
        QString grund;
    } faelle[] = {
        // damage after the table of contents shows only when the rows are read
        {"Ende überschrieben",
         [&](const QString& d) { ueberschreiben(d, groesse - 8192, QByteArray(4096, '\xa5')); },
         u"ist beschädigt"_s},
        {"Mitte überschrieben",
         [&](const QString& d) { ueberschreiben(d, groesse / 2, QByteArray(4096, '\xa5')); },
         u"ist beschädigt"_s},
        {"abgeschnitten", [&](const QString& d) { QFile::resize(d, groesse - 4096); },
         u"ist beschädigt"_s},
        {"keine Sicherung",
         [](const QString& d) {
             neuSchreiben(d, QByteArray("Kostenliste 2026;Bagger;1.250,00\n").repeated(100));
         },
         u"ist keine Sicherung eines Datenbankservers"_s},
        {"Kopie einer Datendatei",
         [&](const QString& d) {
             QFile::remove(d);
             QFile::copy(dateiKopie, d);
         },
         u"ist keine Sicherung eines Datenbankservers"_s},
        {"fehlt", [](const QString& d) { QFile::remove(d); }, u"gibt es nicht"_s},
    };
    const engine::ServerAddress server = db().server();
    const QStringList vorher = stand();
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const QString datei = install_.dir() + u"/Prüfling.dump"_s;
        QFile::remove(datei);
        ASSERT_TRUE(QFile::copy(gut, datei));
        fall.beschaedigen(datei);

        const QString text = fehlertext([&] { exchange::pruefen(datei); });
        EXPECT_TRUE(text.startsWith(u"Die Sicherung „%1“ ist nicht verwendbar: "_s.arg(datei)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(fall.grund)) << text.toStdString();

        const QString zurueck = fehlertext([&] { exchange::datenbankErsetzen(server, datei); });
        EXPECT_TRUE(zurueck.startsWith(u"Die Wiederherstellung ist fehlgeschlagen: "_s))
            << zurueck.toStdString();
        EXPECT_TRUE(zurueck.contains(fall.grund)) << zurueck.toStdString();
        EXPECT_TRUE(zurueck.endsWith(u"Die bisherigen Daten sind unverändert."_s));
        EXPECT_EQ(stand(), vorher);
    }
}

// A sound dump whose restore fails halfway, after pg_restore dropped the old tables: its
// single transaction leaves every row where it was.
TEST_F(SicherungTest, EinDumpDerNichtGanzEingehtAendertNichts)
{
    NUR_AUF_SERVER();
    fuellen(5, 5);
    const QString sicherung = exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell);
    db().exec(u"DELETE FROM kfzstamm WHERE \"IdentNummer\" = 'M2'"_s);
    // a table made since, on one of the program's types: the restore cannot drop the type
    db().exec(u"CREATE TABLE notizen (datum kestrova_datum)"_s);
    const QStringList vorher = stand();

    const QString text = fehlertext([&] { zurueckspielen(sicherung); });
    EXPECT_TRUE(text.startsWith(u"Die Wiederherstellung ist fehlgeschlagen: Die Sicherung ließ "
                                "sich nicht einspielen"_s))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(u"Die bisherigen Daten sind unverändert."_s));
    EXPECT_EQ(stand(), vorher);
    EXPECT_TRUE(db().hasTable(u"notizen"_s));
}

TEST_F(SicherungTest, NurSicherungenDerEigenenArtWerdenZurueckgespielt)
{
    fuellen(2, 2);
    const QString eigene = exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell);
    const QString fremde = ordner() + (db().onServer() ? u"/Kestrova_2026-01-01_00-00-00.sqlite"_s
                                                       : u"/Kestrova_2026-01-01_00-00-00.dump"_s);
    ASSERT_TRUE(QFile::copy(eigene, fremde));
    EXPECT_EQ(fehlertext([&] { exchange::pruefen(db(), eigene); }), QString());
    const QString text = fehlertext([&] { exchange::pruefen(db(), fremde); });
    EXPECT_TRUE(text.contains(db().onServer() ? u"ist die Kopie einer Datendatei"_s
                                              : u"stammt von einem Datenbankserver"_s))
        << text.toStdString();
}

// Whatever step of a dump fails, the folder keeps nothing of it; and the password never goes
// on pg_dump's command line.
TEST_F(SicherungTest, EinMisslungenerDumpHinterlaesstNichts)
{
    NUR_AUF_SERVER();
    fuellen(2, 2);
    QTemporaryDir werkzeuge;
    ASSERT_TRUE(werkzeuge.isValid());
    const QString protokoll = werkzeuge.filePath(u"aufruf.txt"_s);
    {
        // a pg_dump that writes half a file, notes how it was called and fails
        QFile skript(werkzeuge.filePath(u"pg_dump"_s));
        ASSERT_TRUE(skript.open(QIODevice::WriteOnly));
        const QStringList zeilen{
            u"#!/bin/sh"_s,
            u"for a in \"$@\"; do"_s,
            u"  case \"$a\" in --file=*) echo halb > \"${a#--file=}\";; esac"_s,
            u"done"_s,
            u"{ echo \"ARGS $*\"; echo \"PGPASSWORD=$PGPASSWORD\";"_s,
            u"  echo \"PGDATABASE=$PGDATABASE\"; echo \"PGHOST=$PGHOST\"; } > '%1'"_s.arg(
                protokoll),
            u"echo 'pg_dump: error: Verbindung abgelehnt' >&2"_s,
            u"exit 1"_s,
        };
        skript.write(zeilen.join(u'\n').toUtf8() + '\n');
        skript.close();
        skript.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    struct Fall {
        const char* name;
        bool attrappe; // the pg_dump above comes first on the PATH
        QString sql;   // run before
        QString grund;
    } faelle[] = {
        {"pg_dump scheitert",
         true,
         {},
         u"Die Daten konnten nicht gesichert werden (pg_dump: error: Verbindung abgelehnt)"_s},
        {"Datenbank ohne unsere Tabellen", false, u"ALTER TABLE kfzvar RENAME TO kfzvar_alt"_s,
         u"fehlen die Tabellen des Programms (kfzvar)"_s},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        if (!fall.sql.isEmpty())
            db().exec(fall.sql);
        std::unique_ptr<Umgebung> pfad;
        if (fall.attrappe)
            pfad = std::make_unique<Umgebung>("PATH", QFile::encodeName(werkzeuge.path()) + ':' +
                                                          qgetenv("PATH"));
        const Umgebung passwort("PGPASSWORD", "geheim-4711");
        const QString text = fehlertext(
            [&] { exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell); });
        EXPECT_TRUE(text.startsWith(u"Die Datensicherung ist fehlgeschlagen: "_s))
            << text.toStdString();
        EXPECT_TRUE(text.contains(fall.grund)) << text.toStdString();
        EXPECT_EQ(eintraege(ordner()), QStringList());
    }

    QFile f(protokoll);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList aufruf = QString::fromUtf8(f.readAll()).split(u'\n');
    ASSERT_GE(aufruf.size(), 4);
    EXPECT_FALSE(aufruf[0].contains(u"geheim"_s)) << aufruf[0].toStdString();
    EXPECT_FALSE(aufruf[0].contains(db().server().database)) << aufruf[0].toStdString();
    EXPECT_TRUE(aufruf[0].contains(u"--format=custom"_s)) << aufruf[0].toStdString();
    EXPECT_EQ(aufruf[1], u"PGPASSWORD=geheim-4711"_s);
    EXPECT_EQ(aufruf[2], u"PGDATABASE="_s + db().server().database);
    EXPECT_EQ(aufruf[3], u"PGHOST="_s + db().server().host);
}

// A session left in an open transaction holds a lock on the machine table: the dump and the
// restore give up after their lock timeout with a German message, instead of waiting without
// end. Nothing of the dump is left, and the restore changed nothing.
TEST_F(SicherungTest, EineGesperrteTabelleLaesstDumpUndRestoreAufgeben)
{
    NUR_AUF_SERVER();
    fuellen(3, 3);
    const QString gut = exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell);
    const QStringList vorher = stand();
    const QStringList dateienVorher = eintraege(ordner());
    const engine::ServerAddress server = db().server();

    Sperre sperre;
    ASSERT_TRUE(sperre.ok());
    exchange::Sicherungssteuerung kurz;
    kurz.sperrWartezeit = std::chrono::milliseconds(300);
    int fragen = 0;
    kurz.abbrechen = [&fragen] { return ++fragen > hoechstensFragen; };

    const Ausgang dump =
        ausgang([&] { exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell, kurz); });
    EXPECT_FALSE(dump.abgebrochen) << dump.text.toStdString();
    EXPECT_TRUE(dump.text.startsWith(u"Die Datensicherung ist fehlgeschlagen: Eine andere Sitzung "
                                     u"hält Tabellen der Datenbank gesperrt"_s))
        << dump.text.toStdString();
    EXPECT_TRUE(dump.text.contains(u"nach 0,3 Sekunden Warten wurde aufgegeben"_s))
        << dump.text.toStdString();
    EXPECT_EQ(eintraege(ordner()), dateienVorher);

    fragen = 0;
    const Ausgang zurueck = ausgang([&] { exchange::datenbankErsetzen(server, gut, kurz); });
    EXPECT_FALSE(zurueck.abgebrochen) << zurueck.text.toStdString();
    EXPECT_TRUE(zurueck.text.startsWith(u"Die Wiederherstellung ist fehlgeschlagen: Eine andere "
                                        u"Sitzung hält Tabellen der Datenbank gesperrt"_s))
        << zurueck.text.toStdString();
    EXPECT_TRUE(zurueck.text.endsWith(u"Die bisherigen Daten sind unverändert."_s));

    sperre.loesen();
    EXPECT_EQ(stand(), vorher);
}

// "Abbrechen" while pg_dump runs ends it (the process is gone) and leaves no file, not even the
// part it wrote; while pg_restore waits for a lock, it ends it and the data stay as they were.
TEST_F(SicherungTest, AbbrechenBeendetDasClientprogrammUndHinterlaesstNichts)
{
    NUR_AUF_SERVER();
    fuellen(3, 3);
    const QString gut = install_.dir() + u"/gut.dump"_s;
    ASSERT_TRUE(QFile::rename(
        exchange::sichern(db(), install_.dir(), exchange::Sicherungsart::Manuell), gut));
    const QStringList vorher = stand();

    QTemporaryDir werkzeuge;
    ASSERT_TRUE(werkzeuge.isValid());
    const QString pidDatei = werkzeuge.filePath(u"pid"_s);
    {
        // a pg_dump that writes part of a file, says who it is and then hangs
        QFile skript(werkzeuge.filePath(u"pg_dump"_s));
        ASSERT_TRUE(skript.open(QIODevice::WriteOnly));
        const QStringList zeilen{
            u"#!/bin/sh"_s,
            u"for a in \"$@\"; do"_s,
            u"  case \"$a\" in --file=*) echo halb > \"${a#--file=}\";; esac"_s,
            u"done"_s,
            u"echo $$ > '%1.neu' && mv '%1.neu' '%1'"_s.arg(pidDatei),
            u"exec sleep 600"_s,
        };
        skript.write(zeilen.join(u'\n').toUtf8() + '\n');
        skript.close();
        skript.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    {
        const Umgebung pfad("PATH", QFile::encodeName(werkzeuge.path()) + ':' + qgetenv("PATH"));
        exchange::Sicherungssteuerung steuerung;
        int fragen = 0;
        steuerung.abbrechen = [&] {
            return QFileInfo(pidDatei).size() > 0 || ++fragen > hoechstensFragen;
        };
        const Ausgang a = ausgang([&] {
            exchange::sichern(db(), ordner(), exchange::Sicherungsart::Manuell, steuerung);
        });
        EXPECT_TRUE(a.abgebrochen) << a.text.toStdString();
        EXPECT_EQ(a.text, u"Die Datensicherung wurde abgebrochen; es wurde keine Sicherung "
                          u"angelegt."_s);
        EXPECT_EQ(eintraege(ordner()), QStringList());
        QFile f(pidDatei);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(f.readAll().trimmed().toLongLong());
        ASSERT_GT(pid, 0);
        errno = 0;
        EXPECT_EQ(::kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }

    Sperre sperre;
    ASSERT_TRUE(sperre.ok());
    exchange::Sicherungssteuerung steuerung; // the lock timeout as the window has it
    int fragen = 0;
    steuerung.abbrechen = [&] { return sperre.jemandWartet() || ++fragen > hoechstensFragen; };
    const Ausgang zurueck =
        ausgang([&] { exchange::datenbankErsetzen(db().server(), gut, steuerung); });
    EXPECT_TRUE(zurueck.abgebrochen) << zurueck.text.toStdString();
    EXPECT_LE(fragen, hoechstensFragen);
    EXPECT_EQ(zurueck.text,
              u"Das Zurückspielen wurde abgebrochen. Die bisherigen Daten sind unverändert."_s);
    // its session on the server is gone too, not left waiting with the locks it took
    EXPECT_FALSE(sperre.jemandWartet());
    sperre.loesen();
    EXPECT_EQ(stand(), vorher);
}
