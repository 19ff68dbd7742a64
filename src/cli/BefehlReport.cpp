// kestrova report: a report kind printed into a PDF file through the print driver, over a
// report engine that prints without a display; the figures come from the domain layer.

#include "cli/Abbruch.h"
#include "cli/Aufruf.h"
#include "cli/Befehle.h"
#include "cli/KonsolenDialoge.h"
#include "cli/Parkzugang.h"

#include "data/DataMod.h"
#include "data/MonateUndJahre.h"
#include "domain/Monat.h"
#include "domain/Namen.h"
#include "engine/Errors.h"
#include "engine/Field.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "fleetcosts/FuhrparkDiagramm.h"
#include "reportengine/Engine.h"
#include "reports/Report1.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace cli {

void ausgabePruefen(const QString& datei)
{
    const QFileInfo ziel(datei);
    // Tested first because a folder name would pass the checks of its parent folder below.
    if (ziel.isDir())
        throw Abbruch(AusgabeNichtSchreibbar,
                      u"„%1“ ist ein Ordner; bitte geben Sie eine Datei an."_s.arg(datei));
    const QString ordner = ziel.absolutePath();
    if (!QFileInfo(ordner).isDir())
        throw Abbruch(AusgabeNichtSchreibbar,
                      u"Die Datei „%1“ lässt sich nicht schreiben: den Ordner „%2“ gibt es "
                      "nicht."_s.arg(datei, QDir::toNativeSeparators(ordner)));
    // Creating a file is the real test of the folder's rights. The XXXXXX is replaced by a unique
    // suffix, so no existing file is hit, and QTemporaryFile removes the probe when the function
    // ends. A target that already exists must be writable as well; it is not opened, so its
    // content stays.
    QTemporaryFile probe(QDir(ordner).filePath(u".kestrova-probe-XXXXXX"_s));
    if (!probe.open() || (ziel.exists() && !ziel.isWritable()))
        throw Abbruch(
            AusgabeNichtSchreibbar,
            u"Die Datei „%1“ lässt sich nicht schreiben: keine Schreibrechte."_s.arg(datei));
}

QString ausgabeDatei(const Aufruf& aufruf, const QString& option)
{
    if (aufruf.ausgabe.isEmpty())
        throw Abbruch(FalscherAufruf,
                      u"„kestrova %1“ braucht %2 DATEI."_s.arg(aufruf.befehl, option));
    // Made absolute once, so that the later checks and the writing all mean the same file.
    return QFileInfo(aufruf.ausgabe).absoluteFilePath();
}

namespace {

// A year of the command line as the windows' year boxes offer it; a year outside their list
// is a wrong call.
void jahrPruefen(int jahr, const QString& fenster)
{
    // The list holds the years as text, so the number is compared as text; its first and last
    // entries give the range in the message.
    const QStringList jahre = Jahresliste();
    if (!jahre.contains(QString::number(jahr)))
        throw Abbruch(FalscherAufruf,
                      u"Das Jahr %1 bietet %2 nicht an (%3 bis %4)."_s.arg(
                          QString::number(jahr), fenster, jahre.constFirst(), jahre.constLast()));
}

} // namespace

domain::Zeitraum fuhrparkLesen(const Aufruf& aufruf)
{
    // The month narrows a year and is not looked at without one. Year 2024 with month 3 becomes
    // imMonat(Monatsname(3), "2024"), year 2024 alone imJahr("2024"), and no year all data.
    domain::Zeitraum zeitraum = domain::Zeitraum::alle();
    if (aufruf.jahr) {
        jahrPruefen(*aufruf.jahr, u"das Fenster „Maschinenpark-Kosten“"_s);
        const QString jahr = QString::number(*aufruf.jahr);
        zeitraum = aufruf.monat ? domain::Zeitraum::imMonat(Monatsname(*aufruf.monat), jahr)
                                : domain::Zeitraum::imJahr(jahr);
    }
    try {
        // Computes everything before the work table is written, so an error thrown by the
        // computation leaves the table as it was.
        const domain::Fuhrpark park = domain::fuhrparkBerechnen(*DataModule1, zeitraum);
        const domain::FuhrparkGeschrieben geschrieben =
            domain::fuhrparkSchreiben(*DataModule1->TTblFuhrparkKosten, park);
        // The writer hands an error back as a stored exception. Rethrowing it inside the try lets
        // a DatabaseError take the same way out as one from the computation.
        if (geschrieben.fehler)
            std::rethrow_exception(geschrieben.fehler);
    } catch (const engine::DatabaseError& fehler) {
        throw abbruchAus(fehler);
    }
    // Returned so that the caller can title the figures with the very period they were computed
    // for.
    return zeitraum;
}

int terminartAus(const QString& name)
{
    // The position in this list is the kind's number: "tuev" is 1 and "frei3" is 8. Reordering or
    // inserting names would change which list a name selects.
    static const QStringList namen{u"alle"_s,          u"tuev"_s,          u"uvv"_s,
                                   u"wartung-klein"_s, u"wartung-gross"_s, u"betriebsstunden"_s,
                                   u"frei1"_s,         u"frei2"_s,         u"frei3"_s};
    if (name.isEmpty())
        return 0;
    const qsizetype art = namen.indexOf(name);
    if (art < 0)
        throw Abbruch(NichtGefunden, u"Die Terminart „%1“ gibt es nicht; es gibt %2."_s.arg(
                                         name, namen.join(u", "_s)));
    return int(art);
}

domain::FaelligeTermine terminlisteLesen(int art)
{
    domain::FaelligeTermine liste;
    try {
        liste = domain::faelligeTermine(engine::Session::defaultSession().database(u"Kestrova"_s),
                                        art, QDate::currentDate(),
                                        domain::namenLesen(*DataModule1->TTblEinstellungenAllgem));
        // Emptied only once the scan has succeeded, and before the writing, so that no rows of an
        // earlier list are mixed with the new ones.
        domain::termineLeeren(*DataModule1->TTblTermine);
        domain::termineSchreiben(*DataModule1->TTblTermine, liste);
    } catch (const engine::DatabaseError& fehler) {
        // A lock keeps its own exit code and message; other database errors are reported with the
        // one general text.
        if (codeFuer(fehler.message()) == Gesperrt)
            throw abbruchAus(fehler);
        throw Abbruch(AndererFehler, u"Fehler beim Einlesen der Termine"_s);
    }
    return liste;
}

int report(const Aufruf& aufruf, KonsolenDialoge& dialoge)
{
    if (aufruf.werte.size() != 1)
        throw Abbruch(FalscherAufruf, u"„kestrova report“ braucht genau eine Report-Art (0, 1, "
                                      "2, 4, 5, 6, 7 oder 8)."_s);
    bool zahl = false;
    const int art = aufruf.werte.constFirst().toInt(&zahl);
    // `zahl` has to be checked too: toInt gives 0 for a word such as "x", and 0 is a valid kind.
    if (!zahl || !QList<int>{0, 1, 2, 4, 5, 6, 7, 8}.contains(art))
        throw Abbruch(
            NichtGefunden,
            u"Die Report-Art „%1“ gibt es nicht; es gibt 0, 1, 2, 4, 5, 6, 7 und 8."_s.arg(
                aufruf.werte.constFirst()));
    const QString wofuer = u"Report-Art %1"_s.arg(art);
    // These kinds print one machine and need --machine; for 5, 7 and 8 the option is refused
    // instead of being silently ignored.
    const bool maschinenbericht = QList<int>{0, 1, 2, 4, 6}.contains(art);
    if (maschinenbericht && aufruf.maschine.isEmpty())
        throw Abbruch(FalscherAufruf, u"Die Report-Art %1 braucht --machine IDENT."_s.arg(art));
    if (!maschinenbericht)
        nichtErlaubt(aufruf, {u"--machine"_s}, wofuer);
    if (art != 5)
        nichtErlaubt(aufruf, {u"--kind"_s}, wofuer);
    if (art != 0 && art != 1 && art != 8)
        nichtErlaubt(aufruf, {u"--year"_s}, wofuer);
    if (art == 0)
        nichtErlaubt(aufruf, {u"--month"_s}, wofuer);
    // Without this, the given year would be paired with today's month further down.
    if (art == 1 && aufruf.jahr && !aufruf.monat)
        throw Abbruch(FalscherAufruf,
                      u"Die Monatsauswertung (Art 1) braucht zu --year auch --month."_s);
    if (art == 0 && aufruf.jahr)
        jahrPruefen(*aufruf.jahr, u"die Monatsübersicht"_s);
    if (art == 1 && aufruf.jahr)
        jahrPruefen(*aufruf.jahr, u"die Monatsauswertung"_s);
    // Resolved before the data is opened, so an unknown name fails early; for the other kinds the
    // 0 is not used.
    const int terminart = art == 5 ? terminartAus(aufruf.terminart) : 0;
    const QString pdf = ausgabeDatei(aufruf, u"--pdf"_s);
    ausgabePruefen(pdf);

    konfigurationPruefen(aufruf.config);
    datendateiPruefen();
    Datenmodul daten(dialoge);
    // Has to precede the figures: the month evaluation below takes its ident number from the
    // current row of TTblMain.
    if (maschinenbericht)
        daten.maschineWaehlen(aufruf.maschine);

    // What the windows would show and hand to the print driver, from the domain layer: the
    // month the tab "Monatsauswertung" opens on (today's, or --year/--month), the year of the
    // month overview, the names the user gave, the due list's heading, the fleet's period.
    HauptfensterWerte werte;
    DruckQuellen quellen;
    try {
        werte.namen = domain::namenLesen(*DataModule1->TTblEinstellungenAllgem);
        if (art == 0 && aufruf.jahr) {
            werte.uebersichtsJahr = *aufruf.jahr;
            // The filter and uebersichtsJahr are set together, so that the rows and the year
            // handed to the print driver agree.
            DataModule1->TTblMonatKosten->setFilter(u"AuswJahr = %1"_s.arg(*aufruf.jahr));
            DataModule1->TTblMonatKosten->setFiltered(true);
        }
        if (art == 1) {
            const QDate heute = QDate::currentDate();
            werte.monatsauswertung = domain::monatswerteBerechnen(
                *DataModule1->TTblVarKosten,
                DataModule1->TTblMain->fieldByName(u"IdentNummer"_s)->asString(),
                aufruf.jahr.value_or(heute.year()), aufruf.monat.value_or(heute.month()));
        }
        if (art == 5) {
            // Called for two results: it fills the work table and it returns the heading. The
            // lambda holds its own copy, because the local string is gone by the time of printing.
            const QString ueberschrift = terminlisteLesen(terminart).ueberschrift;
            quellen.terminart = [ueberschrift] { return ueberschrift; };
        }
        if (art == 8) {
            // Must run before the chart is saved, since it fills TTblFuhrparkKosten, from which
            // the chart is drawn. A year not on offer is refused in there. A chart that cannot be
            // saved costs only a warning.
            const QString zeitraum = domain::zeitraumText(fuhrparkLesen(aufruf));
            quellen.fuhrparkZeitraum = [zeitraum] { return zeitraum; };
            // the report picks the chart up by this name in the working directory
            if (!fuhrparkDiagrammSpeichern(*DataModule1->TTblFuhrparkKosten, u"GesamtKosten"_s,
                                           u"Gesamt"_s,
                                           QDir::current().filePath(u"Fuhrpks~.wmf"_s)))
                fehlerausgabe(u"Das Diagramm ließ sich nicht speichern; der Bericht erscheint "
                              "ohne Diagramm."_s);
        }
    } catch (const engine::DatabaseError& fehler) {
        throw abbruchAus(fehler);
    }
    // Copies `werte` at this point, so it has to stay below the block that fills it.
    quellen.hauptfensterWerte = [werte] { return werte; };
    // Catches errors that were reported as a message instead of thrown, before anything is
    // printed.
    daten.fehlerPruefen();

    // Stays in this function's hands because its error list is read after printing; declared
    // before the engine, it also outlives it.
    reportengine::BatchFrontend drucker;
    drucker.options.printer = reportengine::PdfPrinterName;
    drucker.options.fileName = pdf;
    reportengine::Engine druckwerk(drucker);
    // the compiled-in projects, unless the working directory has its own, as in the program
    druckwerk.setDefaultProjectDirectory(u":/berichte"_s);
    setReportEngine(&druckwerk);
    // Declared after the engine and therefore destroyed before it: the global pointer is reset
    // while the engine still exists, on a normal return as on every throw.
    struct Abmelden {
        ~Abmelden()
        {
            setDruckQuellen({});
            setReportEngine(nullptr);
        }
    } abmelden;
    // Set only now that `abmelden` exists, so an exception from printing cannot leave the sources
    // registered.
    setDruckQuellen(quellen);

    // Taken right before printing, so that messages from opening the data are not mistaken for the
    // report's own.
    const int meldungenVorher = dialoge.meldungen();
    try {
        ReportDruckenMitPruefung(art, 1);
    } catch (const engine::DatabaseError& fehler) {
        throw abbruchAus(fehler);
    }
    // Errors are looked at before the message count, because an error message raises that count
    // too and would otherwise end as NichtGefunden.
    daten.fehlerPruefen();
    if (!drucker.errors.isEmpty())
        throw Abbruch(AndererFehler, drucker.errors.join(u' '));
    // nothing to print ("Sie haben noch keine var. Kosten …"), as the button says it
    if (dialoge.meldungen() != meldungenVorher)
        throw Abbruch(NichtGefunden, dialoge.letzteMeldung(), true);
    // Last, for a run that reported neither an error nor a message and still left no file.
    if (!QFileInfo::exists(pdf))
        throw Abbruch(AusgabeNichtSchreibbar,
                      u"Die PDF-Datei „%1“ wurde nicht geschrieben."_s.arg(pdf));
    ausgabe(QDir::toNativeSeparators(pdf));
    return Erledigt;
}

} // namespace cli
