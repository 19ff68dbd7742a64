// The print loops of list and card projects.

#include "data/DataMod.h"
#include "dbui/Dialogs.h"
#include "engine/Table.h"
#include "reportengine/ReportEngine.h"
#include "reports/Report1.h"
#include "reports/ReportLauf.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace reportengine;

namespace {

QString boxTitel(bool vorschau)
{
    return vorschau ? u"Drucke in Vorschau..."_s : u"Drucke..."_s;
}

// The text of the options dialog with the estimated pages; without an estimate when the
// engine gives no rows per page to estimate with.
QString optionenText(bool vorschau, int seiten)
{
    const QString art = vorschau ? u"Drucke in Vorschau"_s : u"Drucke"_s;
    if (seiten <= 0)
        return art;
    return art + u"\nCa. %1 Seite(n)"_s.arg(seiten);
}

// The share of the rows printed, 0..100; 0 when there is nothing to count against.
int prozent(int zeile, int von)
{
    if (von <= 0)
        return 0;
    return int(std::clamp<qint64>(qint64(zeile) * 100 / von, 0, 100));
}

// Begins the job; false (after ending it and telling the user) when the engine refuses.
bool starten(ReportEngine& druckwerk, const report1::Lauf& lauf, bool vorschau)
{
    const int start = druckwerk.printWithBoxStart(
        lauf.typ, lauf.projekt, vorschau ? Destination::Preview : Destination::Printer, lauf.eltern,
        boxTitel(vorschau));
    if (vorschau) {
        druckwerk.previewSetTempPath(QString());
        druckwerk.viewerProhibitAction(115);
        druckwerk.viewerProhibitAction(116);
    }
    if (start == Ok)
        return true;
    druckwerk.printEnd(0);
    dbui::dialogs().message(dbui::MessageKind::Error,
                            start == BadProject ? u"Fehlerhafter Report"_s
                                                : u"Fehler beim drucken..."_s,
                            {dbui::Button::Ok});
    return false;
}

// A begun job, ended once: by beenden(), or when the run is left early (a cancelled options
// dialog, a table error while the rows are read), so the engine can start the next one.
class Auftrag {
public:
    explicit Auftrag(ReportEngine& druckwerk) : druckwerk_(druckwerk) {}
    ~Auftrag()
    {
        try {
            beenden();
        } catch (...) {
            // the run is being left with its own error already
        }
    }
    Auftrag(const Auftrag&) = delete;
    Auftrag& operator=(const Auftrag&) = delete;
    void beenden()
    {
        if (!beendet_) {
            beendet_ = true;
            druckwerk_.printEnd(0);
        }
    }

private:
    ReportEngine& druckwerk_;
    bool beendet_ = false;
};

void vorschauZeigen(ReportEngine& druckwerk, const report1::Lauf& lauf)
{
    {
        const report1::OhneSanduhr benutzer;
        druckwerk.previewDisplay(lauf.projekt, QString(), lauf.eltern);
    }
    druckwerk.previewDeleteFiles(lauf.projekt, QString());
}

} // namespace

void ListeDrucken(bool vorschau)
{
    ReportEngine* druckwerk = reportEngine();
    const report1::Lauf& lauf = report1::lauf();
    if (!druckwerk || !lauf.aktiv || !lauf.tabelle)
        return;
    engine::Table& tabelle = *lauf.tabelle;
    const int anzahl = tabelle.recordCount();

    if (!starten(*druckwerk, lauf, vorschau))
        return;
    Auftrag auftrag(*druckwerk);
    // the engine fits the columns to the rows: it sees each row once before the first page
    // (a long list up to a bound, beyond which its rows are printed in the widths found)
    constexpr int mustermenge = 100000;
    int gemustert = 0;
    for (tabelle.first(); !tabelle.eof() && gemustert < mustermenge; tabelle.next()) {
        report1::felderAuffrischen(*druckwerk, tabelle);
        if (druckwerk->sampleFields() == UserAbort)
            return;
        ++gemustert;
    }
    const int jeTabelle = druckwerk->itemsPerTable();
    const int seiten = jeTabelle > 0 ? anzahl / jeTabelle + 1 : 0;
    if (report1::OhneSanduhr benutzer;
        druckwerk->printOptionsDialog(lauf.eltern, optionenText(vorschau, seiten)) != Ok)
        return;

    // what the meter counts against: every row, or the rows of the chosen pages
    const int letzteSeite = druckwerk->printGetOption(OptionLastPage);
    const int zuDrucken = letzteSeite == AllPages
                              ? anzahl
                              : (letzteSeite - druckwerk->printGetOption(OptionFirstPage) + 1) *
                                    druckwerk->itemsPerPage();
    QString drucker, anschluss;
    druckwerk->printerInfo(drucker, anschluss);

    tabelle.first();
    int zeile = 1;
    int ergebnis = Ok;
    auto weiter = [&] {
        return druckwerk->printGetOption(OptionLastPage) >= druckwerk->currentPage() &&
               !tabelle.eof();
    };
    while (weiter() && (ergebnis == Ok || ergebnis == PageFull)) {
        ergebnis = druckwerk->print();
        while (weiter() && ergebnis == Ok) {
            druckwerk->setBoxText(u"Drucke auf %1"_s.arg(drucker), prozent(zeile, zuDrucken));
            report1::felderAuffrischen(*druckwerk, tabelle);
            // a row that does not fit stays current and opens the next page
            ergebnis = druckwerk->printFields();
            if (ergebnis == Ok) {
                tabelle.next();
                ++zeile;
            }
        }
    }

    // a footer that does not fit gets one new page; if it does not fit there either, the
    // table area of the project is too small for it
    if (druckwerk->printFieldsEnd() == PageFull && druckwerk->printFieldsEnd() == PageFull)
        dbui::dialogs().message(dbui::MessageKind::Warning,
                                u"Error because table is too small for footer!"_s,
                                {dbui::Button::Ok}, u"Kestrova"_s);
    auftrag.beenden();
    // also after an abort or an error: the preview shows what was produced
    if (vorschau)
        vorschauZeigen(*druckwerk, lauf);
}

void KarteDrucken(bool vorschau)
{
    ReportEngine* druckwerk = reportEngine();
    const report1::Lauf& lauf = report1::lauf();
    if (!druckwerk || !lauf.aktiv)
        return;

    if (!starten(*druckwerk, lauf, vorschau))
        return;
    Auftrag auftrag(*druckwerk);
    if (report1::OhneSanduhr benutzer;
        druckwerk->printOptionsDialog(lauf.eltern, optionenText(vorschau, 1)) != Ok)
        return;
    QString drucker, anschluss;
    druckwerk->printerInfo(drucker, anschluss);

    // the card shows the values of now
    if (lauf.tabelle)
        report1::variablenAuffrischen(*druckwerk, *lauf.tabelle);
    else
        report1::variablenDefinieren(*druckwerk, lauf.art);

    const int ergebnis = druckwerk->print();
    const bool fehlgeschlagen = ergebnis < 0 && ergebnis != PageFull;
    auftrag.beenden();
    if (vorschau && !fehlgeschlagen)
        vorschauZeigen(*druckwerk, lauf);
}
