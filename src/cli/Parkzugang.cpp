/*
 * Brings a command from the engine configuration to an open data module and turns what goes wrong
 * on the way into an Abbruch with an exit code. Failures arrive by two routes: as a DatabaseError
 * that is caught and translated, and as an error box that KonsolenDialoge merely counts, so
 * Datenmodul compares that count with the one it last saw. The configuration is to be checked
 * first, because the later steps ask the default session for the alias it loads. The data file
 * check belongs before anything opens the database.
 */
#include "cli/Parkzugang.h"

#include "cli/Abbruch.h"
#include "cli/KonsolenDialoge.h"

#include "data/DataMod.h"
#include "domain/Namen.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "exchange/sicherung/Startpruefung.h"
#include "reports/Report1.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace cli {

// The engine's message text is the sole clue to a lock, so these fragments must match its wording;
// a message that matches neither ends as AndererFehler.
Rueckgabe codeFuer(const QString& engineMeldung)
{
    // the engine's texts for a file whose busy wait ran out and for a server row held by
    // another transaction
    return engineMeldung.contains(u"von einem anderen Programm benutzt"_s) ||
                   engineMeldung.contains(u"von einem anderen Benutzer geändert. Bitte"_s)
               ? Gesperrt
               : AndererFehler;
}

// Returns the Abbruch instead of throwing it, so that the throw stands visibly in the caller's
// catch block.
Abbruch abbruchAus(const engine::DatabaseError& fehler)
{
    return Abbruch(codeFuer(fehler.message()), fehler.message());
}

void konfigurationPruefen(const QString& datei)
{
    if (!datei.isEmpty()) {
        if (!QFileInfo(datei).isFile())
            throw Abbruch(Konfiguration,
                          u"Die Engine-Konfiguration „%1“ gibt es nicht."_s.arg(datei));
        // Made absolute, so the path still holds if the working directory changes, and set before
        // reload() reads the configuration.
        qputenv("KESTROVA_ENGINE_CONFIG", QFile::encodeName(QFileInfo(datei).absoluteFilePath()));
    }
    engine::Session& session = engine::Session::defaultSession();
    session.reload();
    for (const QString& alias : {u"Kestrova"_s, u"KestrovaPriv"_s}) {
        if (!session.hasAlias(alias))
            throw Abbruch(
                Konfiguration,
                u"Der Alias „%1“ ist in der Engine-Konfiguration „%2“ nicht "
                "eingerichtet. „TalvenBauAlias INSTALLATIONSORDNER“ richtet ihn ein."_s.arg(
                    alias, engine::Session::configFilePath()));
        // A server alias has no data folder that would have to exist here.
        if (session.aliasOnServer(alias))
            continue;
        const QString ordner = session.aliasDirectory(alias);
        if (!QFileInfo(ordner).isDir())
            throw Abbruch(Konfiguration,
                          u"Den Datenordner „%1“ des Alias „%2“ gibt es nicht."_s.arg(
                              QDir::toNativeSeparators(ordner), alias));
    }
}

void datendateiPruefen()
{
    engine::Session& session = engine::Session::defaultSession();
    if (session.aliasOnServer(u"Kestrova"_s))
        return;
    const QString datei = QDir(session.aliasDirectory(u"Kestrova"_s))
                              .filePath(QString::fromLatin1(engine::Session::databaseFileName));
    const exchange::Startbefund befund = exchange::datendateiPruefen(datei);
    switch (befund.befund) {
    case exchange::Dateibefund::InOrdnung:
        return;
    case exchange::Dateibefund::Gesperrt:
        throw Abbruch(Gesperrt, befund.meldung);
    case exchange::Dateibefund::Beschaedigt:
    case exchange::Dateibefund::KeineDatenbank:
        throw Abbruch(AndererFehler,
                      befund.meldung +
                          u" Die Datei bleibt unverändert; das Programm bietet "
                          "bei seinem Start an, eine Datensicherung zurückzuspielen."_s);
    // These leave the switch for the throw below, which passes on the check's message without the
    // hint about restoring a backup.
    case exchange::Dateibefund::Schreibgeschuetzt:
    case exchange::Dateibefund::DatentraegerVoll:
        break;
    }
    throw Abbruch(AndererFehler, befund.meldung);
}

engine::Database& gemeinsameDaten()
{
    try {
        return engine::Session::defaultSession().database(u"Kestrova"_s);
    } catch (const engine::DatabaseError& fehler) {
        throw abbruchAus(fehler);
    }
}

QString datenVerzeichnis(const engine::Database& db)
{
    if (!db.onServer())
        return QFileInfo(db.filePath()).absolutePath();
    const QString pfad = engine::Session::defaultSession().aliasDirectory(u"Kestrova"_s);
    // A server alias may lack a path; the folder Datenbk beside the program then stands in.
    return pfad.isEmpty() ? QCoreApplication::applicationDirPath() + u"/Datenbk"_s : pfad;
}

namespace {

// Throws Abbruch with the last error message when the dialogs counted one since `bisher`.
void neueFehlerPruefen(const KonsolenDialoge& dialoge, int& bisher)
{
    if (dialoge.fehler() == bisher)
        return;
    // Taken over before the throw, so that one error is not reported again by the next check. With
    // 2 seen and 3 counted, this call throws and the next one passes.
    bisher = dialoge.fehler();
    const QString meldung = dialoge.letzterFehler();
    throw Abbruch(codeFuer(meldung), meldung, true);
}

} // namespace

// Starts from the current error count, so earlier messages are not blamed on the module. `dialoge`
// must also be the object installed with dbui::setDialogs, or the count never moves.
Datenmodul::Datenmodul(KonsolenDialoge& dialoge)
    : dialoge_(dialoge), fehlerBisher_(dialoge.fehler())
{
    try {
        new TDataModule1();
        // A table that fails to open does not throw: DataModuleCreate shows a message and returns.
        // This check turns that message into an Abbruch.
        fehlerPruefen();
        if (DataModule1->TTblEinstellungenAllgem->isActive())
            domain::feldtitelSetzen(*DataModule1,
                                    domain::namenLesen(*DataModule1->TTblEinstellungenAllgem));
    } catch (const engine::DatabaseError& fehler) {
        abbauen();
        throw abbruchAus(fehler);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the teardown is
        // done here; an Abbruch from fehlerPruefen then goes on unchanged.
        abbauen();
        throw;
    }
}

Datenmodul::~Datenmodul()
{
    abbauen();
}

// Print sources go first, while the module still exists. Its destructor sets DataModule1 to null,
// which makes the delete harmless on a repeated run.
void Datenmodul::abbauen() noexcept
{
    setDruckQuellen({});
    delete DataModule1;
    engine::Session::defaultSession().closeDatabases();
}

void Datenmodul::maschineWaehlen(const QString& identNummer)
{
    bool gefunden = false;
    try {
        gefunden = DataModule1->TTblMain->locate(u"IdentNummer"_s, identNummer, {});
    } catch (const engine::DatabaseError& fehler) {
        throw abbruchAus(fehler);
    }
    if (!gefunden)
        throw Abbruch(NichtGefunden, u"Die Maschine „%1“ gibt es nicht."_s.arg(identNummer));
    // The detail tables follow the machine just located, so an error shown as a message during the
    // move is picked up here.
    fehlerPruefen();
}

void Datenmodul::fehlerPruefen()
{
    neueFehlerPruefen(dialoge_, fehlerBisher_);
}

} // namespace cli
