// kestrova backup and kestrova import: the backup window's and the import window's work.

#include "cli/Abbruch.h"
#include "cli/Aufruf.h"
#include "cli/Befehle.h"
#include "cli/Parkzugang.h"
#include "cli/KonsolenDialoge.h"

#include "data/DataMod.h"
#include "data/Leserechte.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "exchange/sicherung/Datensicherung.h"
#include "exchange/import/Import.h"
#include "exchange/import/Quellen.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// Written by the signal handler and read by ordinary code, which is why it is a volatile
// std::sig_atomic_t: a plain bool could be cached by the reader or changed half way.
volatile std::sig_atomic_t beendenVerlangt = 0;

// Does nothing but set the flag. A handler can interrupt any code, so allocating, printing or
// throwing here is not allowed; stopping is left to the code that polls Signalwache::verlangt().
void beendenMerken(int)
{
    beendenVerlangt = 1;
}

// While a backup runs, SIGINT, SIGTERM and SIGHUP (Ctrl+C, a cron daemon's or the session's
// end) end it cleanly: the copy or pg_dump stops, and no temporary file is left behind.
class Signalwache {
public:
    Signalwache()
    {
        // Cleared before the handlers go in, so that a signal remembered from an earlier run does
        // not stop this one at once.
        beendenVerlangt = 0;
        for (std::size_t i = 0; i < std::size(signale); ++i)
            vorher_[i] = std::signal(signale[i], beendenMerken);
    }
    // Puts back the handlers found at construction, also when an exception leaves the scope;
    // afterwards Ctrl+C acts as it did before.
    ~Signalwache()
    {
        for (std::size_t i = 0; i < std::size(signale); ++i)
            std::signal(signale[i], vorher_[i]);
    }
    // Not copyable: a second object would restore the handlers again, possibly while the first
    // still needs its own.
    Signalwache(const Signalwache&) = delete;
    Signalwache& operator=(const Signalwache&) = delete;

    // Static, so that its address is a plain function pointer that can be handed to
    // steuerung.abbrechen without an object.
    static bool verlangt() { return beendenVerlangt != 0; }

private:
    static constexpr int signale[] = {SIGINT, SIGTERM, SIGHUP};
    // vorher_[i] belongs to signale[i]; both loops rely on the same index.
    void (*vorher_[std::size(signale)])(int) = {};
};

} // namespace

int sicherung(const Aufruf& aufruf)
{
    const QString was = aufruf.werte.value(0);
    // Handled before the configuration is looked at: verifying needs only the named file and works
    // without a registered data file.
    if (was == u"verify") {
        if (aufruf.werte.size() != 2)
            throw Abbruch(FalscherAufruf, u"„kestrova backup verify“ braucht genau eine Datei."_s);
        const QString datei = aufruf.werte[1];
        if (!QFileInfo(datei).isFile())
            throw Abbruch(NichtGefunden, u"Die Datei „%1“ gibt es nicht."_s.arg(datei));
        try {
            exchange::pruefen(QFileInfo(datei).absoluteFilePath());
        } catch (const engine::DatabaseError& fehler) {
            throw Abbruch(PruefungFehlgeschlagen, fehler.message());
        }
        ausgabe(u"%1\tin Ordnung"_s.arg(QDir::toNativeSeparators(datei)));
        return Erledigt;
    }
    // value(0) yields an empty string when no word was given, so a bare „kestrova backup“ ends
    // here too, as does „create“ with a further value.
    if (was != u"create" || aufruf.werte.size() != 1)
        throw Abbruch(FalscherAufruf, u"„kestrova backup“ kennt „create“ und „verify DATEI“."_s);
    konfigurationPruefen(aufruf.config);
    datendateiPruefen();
    engine::Database& db = gemeinsameDaten();
    QString datei;
    try {
        // Lives only inside the try block, so the old handlers are back before a catch clause runs
        // or the file name is printed.
        const Signalwache wache;
        exchange::Sicherungssteuerung steuerung;
        steuerung.abbrechen = &Signalwache::verlangt;
        datei = exchange::sichern(db, exchange::sicherungsOrdner(datenVerzeichnis(db)),
                                  exchange::Sicherungsart::Manuell, steuerung);
    } catch (const exchange::SicherungAbgebrochen& fehler) {
        throw Abbruch(AndererFehler, fehler.message());
    } catch (const engine::DatabaseError& fehler) {
        throw abbruchAus(fehler);
    }
    ausgabe(QDir::toNativeSeparators(datei));
    return Erledigt;
}

int importieren(const Aufruf& aufruf, KonsolenDialoge& dialoge)
{
    if (aufruf.werte.isEmpty())
        throw Abbruch(FalscherAufruf,
                      u"„kestrova import“ braucht einen Ordner oder CSV-Dateien."_s);
    QStringList dateien;
    QString ordner;
    // Every path is resolved before the configuration or the data is touched, so one mistyped name
    // ends the command with nothing opened.
    for (const QString& wert : aufruf.werte) {
        const QFileInfo pfad(wert);
        if (!pfad.exists())
            throw Abbruch(NichtGefunden,
                          u"Die Datei oder den Ordner „%1“ gibt es nicht."_s.arg(wert));
        if (pfad.isDir())
            ordner = pfad.absoluteFilePath();
        else
            dateien << pfad.absoluteFilePath();
    }
    // A folder is accepted only as the single value. One folder has size 1 and passes; a folder
    // plus a.csv has size 2 and is refused, as are two folders, of which `ordner` kept just the
    // last. Two CSV files leave `ordner` empty and pass.
    if (!ordner.isEmpty() && aufruf.werte.size() > 1)
        throw Abbruch(FalscherAufruf, u"„kestrova import“ nimmt einen Ordner oder CSV-Dateien, "
                                      "nicht beides und nicht mehrere Ordner."_s);

    konfigurationPruefen(aufruf.config);
    datendateiPruefen();
    Datenmodul daten(dialoge);
    // the rights of this user, as the settings window reads them at the program's start
    NurLeserechteSetzen();
    // Comes before the sources are read, so a user with read-only rights is refused a trial run as
    // well.
    if (NurLeserechte)
        throw Abbruch(AndererFehler, NurLeserechteText());

    exchange::ImportQuellen quellen;
    if (ordner.isEmpty())
        quellen.csvDateien = dateien;
    else
        quellen.ordner = ordner;
    exchange::Import imp(gemeinsameDaten());
    // the trial run reads the sources and writes nothing: short of a lock, what stops it is
    // a source that cannot be read as such, and then nothing is imported
    QStringList unlesbar;
    exchange::ImportBericht probe;
    try {
        exchange::quellenHinzufuegen(imp, quellen, unlesbar, [] { return true; });
        probe = imp.probelauf();
    } catch (const engine::DatabaseError& fehler) {
        // Only a lock keeps its own exit code, so that a caller can tell "try again later" from a
        // source that failed the check.
        const Rueckgabe code = codeFuer(fehler.message());
        throw Abbruch(code == Gesperrt ? Gesperrt : PruefungFehlgeschlagen, fehler.message());
    }
    // Each entry goes to the front, so a, b end up as b, a, ahead of the hints the trial run gave.
    for (const QString& f : std::as_const(unlesbar))
        probe.hinweise.prepend(f);
    const bool quellenUnlesbar = !unlesbar.isEmpty();
    // Reached by a requested trial run and by a real import that the trial run found not
    // importable. The report is printed before either throw, so the user sees the list the message
    // refers to. Rejected rows fail only the requested trial run.
    if (aufruf.probelauf || !exchange::importierbar(probe, quellenUnlesbar)) {
        ausgabe(probe.alsText());
        ausgabe(exchange::ergebnisZeile(probe, quellenUnlesbar));
        // a source that could not be read fails the command, whatever the others held
        if (quellenUnlesbar)
            throw Abbruch(PruefungFehlgeschlagen,
                          u"Mindestens eine Datei ist nicht lesbar; so wird nicht importiert."_s);
        if (aufruf.probelauf && probe.abgelehnt() > 0)
            throw Abbruch(
                PruefungFehlgeschlagen,
                u"Der Probelauf lehnt %1 ab (siehe Liste)."_s.arg(
                    exchange::zeilenText(probe.abgelehnt())));
        return Erledigt;
    }
    exchange::ImportBericht ergebnis;
    try {
        // Works on the same `imp` the sources were added to; they are not added a second time.
        ergebnis = imp.importieren();
    } catch (const engine::DatabaseError& fehler) {
        throw abbruchAus(fehler);
    }
    ausgabe(ergebnis.alsText());
    ausgabe(exchange::importiertZeile(ergebnis.neu()));
    return Erledigt;
}

} // namespace cli
