// kestrova report: a report kind printed into a PDF file by the program's print buttons,
// with the print driver over a report engine that prints without a display.

#include "cli/Abbruch.h"
#include "cli/Aufruf.h"
#include "cli/Befehle.h"
#include "cli/Daten.h"
#include "cli/KonsolenDialoge.h"

#include "appointments/TerminFormular.h"
#include "engine/Errors.h"
#include "fleetcosts/FuhrparkKostenFormular.h"
#include "main/HauptFormular.h"
#include "main/HistorieSeite.h"
#include "main/KostenSeite.h"
#include "main/MonatsauswertungSeite.h"
#include "main/MonatsuebersichtSeite.h"
#include "main/Program.h"
#include "main/StammdatenSeite.h"
#include "reportengine/Engine.h"
#include "reports/Report1.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace cli {

void ausgabePruefen(const QString& datei)
{
    const QFileInfo ziel(datei);
    if (ziel.isDir())
        throw Abbruch(AusgabeNichtSchreibbar,
                      u"„%1“ ist ein Ordner; bitte geben Sie eine Datei an."_s.arg(datei));
    const QString ordner = ziel.absolutePath();
    if (!QFileInfo(ordner).isDir())
        throw Abbruch(AusgabeNichtSchreibbar,
                      u"Die Datei „%1“ lässt sich nicht schreiben: den Ordner „%2“ gibt es "
                      "nicht."_s.arg(datei, QDir::toNativeSeparators(ordner)));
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
    return QFileInfo(aufruf.ausgabe).absoluteFilePath();
}

namespace {

// A year of the command line as a box of the windows offers it; a year outside the box's
// list is a wrong call.
void jahrWaehlen(QComboBox* box, int jahr, const QString& fenster)
{
    const int index = box->findText(QString::number(jahr));
    if (index < 0)
        throw Abbruch(FalscherAufruf, u"Das Jahr %1 bietet %2 nicht an (%3 bis %4)."_s.arg(
                                          QString::number(jahr), fenster, box->itemText(0),
                                          box->itemText(box->count() - 1)));
    const QSignalBlocker block(box);
    box->setCurrentIndex(index);
}

} // namespace

void fuhrparkZeitraumWaehlen(const Aufruf& aufruf)
{
    TFuhrparkKostenFormular* fenster = FuhrparkKostenFormular;
    int sicht = 0;
    if (aufruf.jahr) {
        jahrWaehlen(fenster->findChild<QComboBox*>(u"ComboBoxJahr"_s), *aufruf.jahr,
                    u"das Fenster „Maschinenpark-Kosten“"_s);
        sicht = 1;
    }
    if (aufruf.monat) {
        QComboBox* monat = fenster->findChild<QComboBox*>(u"CmbBoxMonat"_s);
        const QSignalBlocker block(monat);
        monat->setCurrentIndex(*aufruf.monat - 1);
        sicht = 2;
    }
    fenster->FormActivate();
    if (sicht != 0)
        fenster->setItemIndex(sicht);
}

int terminartAus(const QString& name)
{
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

void terminlisteLesen(int art)
{
    TerminFormular->FormActivate();
    if (art != 0)
        TerminFormular->setItemIndex(art);
}

int report(const Aufruf& aufruf, KonsolenDialoge& dialoge)
{
    if (aufruf.werte.size() != 1)
        throw Abbruch(FalscherAufruf, u"„kestrova report“ braucht genau eine Report-Art (0, 1, "
                                      "2, 4, 5, 6, 7 oder 8)."_s);
    bool zahl = false;
    const int art = aufruf.werte.constFirst().toInt(&zahl);
    if (!zahl || !QList<int>{0, 1, 2, 4, 5, 6, 7, 8}.contains(art))
        throw Abbruch(
            NichtGefunden,
            u"Die Report-Art „%1“ gibt es nicht; es gibt 0, 1, 2, 4, 5, 6, 7 und 8."_s.arg(
                aufruf.werte.constFirst()));
    const QString wofuer = u"Report-Art %1"_s.arg(art);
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
    if (art == 1 && aufruf.jahr && !aufruf.monat)
        throw Abbruch(FalscherAufruf,
                      u"Die Monatsauswertung (Art 1) braucht zu --year auch --month."_s);
    const int terminart = art == 5 ? terminartAus(aufruf.terminart) : 0;
    const QString pdf = ausgabeDatei(aufruf, u"--pdf"_s);
    ausgabePruefen(pdf);

    konfigurationPruefen(aufruf.config);
    datendateiPruefen();
    Fenster fenster(dialoge, art == 5, art == 8);
    if (maschinenbericht)
        fenster.maschineWaehlen(aufruf.maschine);

    reportengine::BatchFrontend drucker;
    drucker.options.printer = reportengine::PdfPrinterName;
    drucker.options.fileName = pdf;
    reportengine::Engine druckwerk(drucker);
    // the compiled-in projects, unless the working directory has its own, as in the program
    druckwerk.setDefaultProjectDirectory(u":/berichte"_s);
    setReportEngine(&druckwerk);
    struct Abmelden {
        ~Abmelden() { setReportEngine(nullptr); }
    } abmelden;
    setDruckQuellen(fensterDruckQuellen());

    const int meldungenVorher = dialoge.meldungen();
    try {
        switch (art) {
        case 0: {
            TMonatsuebersichtSeite* seite = HauptFormular->monatsuebersicht();
            if (aufruf.jahr) {
                jahrWaehlen(seite->ComboBoxJahr(), *aufruf.jahr, u"die Monatsübersicht"_s);
                seite->setItemIndex(1);
            }
            seite->TBitBtnMonatsuebersichtDruckenClick();
            break;
        }
        case 1: {
            TMonatsauswertungSeite* seite = HauptFormular->monatsauswertung();
            if (aufruf.jahr) {
                jahrWaehlen(seite->CmbBoxMonatsauswertungJahr(), *aufruf.jahr,
                            u"die Monatsauswertung"_s);
                seite->vorwaehlen(*aufruf.monat, QString::number(*aufruf.jahr));
            }
            seite->MonatsauswertungBerechnen();
            seite->TBitBtnMonatsauswertungDruckenClick();
            break;
        }
        case 2:
            HauptFormular->kosten()->TBitBtnVarKostenDruckenClick();
            break;
        case 4:
        case 7:
            HauptFormular->stammdaten()->setItemIndex(art == 4 ? 0 : 1);
            HauptFormular->stammdaten()->TBitBtnStammdatenDruckenClick();
            break;
        case 5:
            terminlisteLesen(terminart);
            fenster.fehlerPruefen();
            TerminFormular->TBitBtnTermineDruckenClick();
            break;
        case 6:
            HauptFormular->historie()->BitBtnHistorieDruckenClick();
            break;
        case 8:
            fuhrparkZeitraumWaehlen(aufruf);
            fenster.fehlerPruefen();
            FuhrparkKostenFormular->TBitBtnAlleFahrzeugeAuswertungDruckenClick();
            break;
        }
    } catch (const engine::DatabaseError& fehler) {
        throw abbruchAus(fehler);
    }
    fenster.fehlerPruefen();
    if (!drucker.errors.isEmpty())
        throw Abbruch(AndererFehler, drucker.errors.join(u' '));
    // the button refused with its message ("Sie haben noch keine var. Kosten …"): nothing
    // to print
    if (dialoge.meldungen() != meldungenVorher)
        throw Abbruch(NichtGefunden, dialoge.letzteMeldung(), true);
    if (!QFileInfo::exists(pdf))
        throw Abbruch(AusgabeNichtSchreibbar,
                      u"Die PDF-Datei „%1“ wurde nicht geschrieben."_s.arg(pdf));
    ausgabe(QDir::toNativeSeparators(pdf));
    return Erledigt;
}

} // namespace cli
