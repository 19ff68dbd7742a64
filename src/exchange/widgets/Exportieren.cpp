/*
 * Takes what a grid shows to an Excel or CSV file, from the pending edit to the closing message.
 * gridExportieren() runs the steps in a fixed order: post the edit, collect the visible columns,
 * ask for the target, derive the format from the file name, write, report. A step that fails or is
 * cancelled ends the run before the next one starts. The only state kept between exports is the
 * folder remembered for the session, which exportZielFragen() reads and updates.
 */
#include "exchange/widgets/Exportieren.h"

#include "dbui/Dialogs.h"
#include "dbui/controls/DBGrid.h"
#include "engine/Errors.h"
#include "engine/Field.h"
#include "engine/Table.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QProgressDialog>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

namespace exchange {

namespace {

// The folder of the last export of this session: the next one is proposed there.
QString& letzterOrdner()
{
    // Empty until the first target is chosen; returned by reference, so exportZielFragen() sets it
    // by assigning to the call.
    static QString ordner;
    return ordner;
}

// exportZielFragen() reads the ending out of the "*.xlsx" part, so an entry must keep one in that
// form.
const QString excelFilter = u"Excel-Arbeitsmappe (*.xlsx)"_s;
const QString csvFilter = u"CSV-Datei, Semikolon getrennt (*.csv)"_s;

} // namespace

QString exportName(const engine::Table& tabelle)
{
    // Compared with the lower-cased table name, so the keys must be lower case: "KfzVar.DB" is
    // found as "kfzvar.db".
    static const QList<std::pair<QString, QString>> namen{
        {u"kfzstamm.db"_s, u"Maschinen"_s},        {u"kfzvar.db"_s, u"Kosten"_s},
        {u"kfzmonat.db"_s, u"Monatsuebersicht"_s}, {u"kfzhisto.db"_s, u"Historie"_s},
        {u"termine.db"_s, u"Termine"_s},           {u"kfzfukst.db"_s, u"Fuhrparkkosten"_s},
        {u"kfzgruppe.db"_s, u"Gruppen"_s},         {u"kfzstort.db"_s, u"Standorte"_s},
    };
    const QString tabellenName = tabelle.tableName().toLower();
    for (const auto& [name, vorschlag] : namen)
        if (tabellenName == name)
            return vorschlag;
    // Only the last ending goes: "Liste.alt.db" gives "Liste.alt". A name that is nothing but an
    // ending, such as ".db", leaves an empty base, hence the fallback.
    QString name = QFileInfo(tabelle.tableName()).completeBaseName();
    return name.isEmpty() ? u"Export"_s : name;
}

QString exportZielFragen(QWidget* parent, const QString& filter, const QString& vorschlag)
{
    QString ordner = letzterOrdner();
    // The remembered folder may have been removed since the last export, so it is looked up again
    // each time.
    if (ordner.isEmpty() || !QFileInfo(ordner).isDir())
        ordner = QDir::homePath();
    QString gewaehlt;
    QString datei =
        dbui::dialogs().saveFileName(parent, filter, QDir(ordner).filePath(vorschlag), &gewaehlt);
    if (datei.isEmpty())
        return {};
    // the endings the filter offers, "*.xlsx" -> ".xlsx"; the chosen entry's first
    static const QRegularExpression muster(u"\\*(\\.[A-Za-z0-9]+)"_s);
    QStringList endungen;
    for (auto treffer = muster.globalMatch(filter); treffer.hasNext();)
        endungen << treffer.next().captured(1);
    const bool hatEndung = std::any_of(endungen.begin(), endungen.end(), [&](const QString& e) {
        return datei.endsWith(e, Qt::CaseInsensitive);
    });
    // A foreign ending is kept and extended: "liste.txt" with the CSV entry chosen becomes
    // "liste.txt.csv", while "LISTE.XLSX" stays as it is. When the dialog reports no entry, the
    // first ending of the whole filter serves; a filter of "(*)" alone adds nothing.
    if (!hatEndung && !endungen.isEmpty()) {
        const QRegularExpressionMatch eintrag = muster.match(gewaehlt);
        datei += eintrag.hasMatch() ? eintrag.captured(1) : endungen.first();
    }
    // Remembered as soon as the target is chosen, so an export that fails or is cancelled later
    // moves the proposal too.
    letzterOrdner() = QFileInfo(datei).absolutePath();
    return datei;
}

QList<Exportspalte> gridSpalten(const dbui::DBGrid& grid)
{
    const QHeaderView* kopf = grid.horizontalHeader();
    const dbui::TableModel* model = grid.tableModel();
    QList<Exportspalte> spalten;
    // Walks the positions on screen and turns each into the model's column: with column 2 dragged
    // to the front, position 0 yields 2. Hidden sections keep a position and have to be skipped
    // here.
    for (int sichtbar = 0; sichtbar < kopf->count(); ++sichtbar) {
        const int spalte = kopf->logicalIndex(sichtbar);
        if (spalte < 0 || kopf->isSectionHidden(spalte))
            continue;
        // A column without a table field behind it has no value to export and is left out.
        if (const engine::Field* feld = model->columnField(spalte))
            spalten.append(
                {feld, model->headerData(spalte, Qt::Horizontal, Qt::DisplayRole).toString()});
    }
    return spalten;
}

void gridExportieren(dbui::DBGrid& grid)
{
    engine::Table* tabelle = grid.tableModel()->table();
    if (!tabelle || !tabelle->isActive()) {
        dbui::dialogs().message(MessageKind::Information,
                                u"Diese Liste ist nicht geöffnet; es gibt nichts zu exportieren."_s,
                                {Button::Ok});
        return;
    }
    // what the user typed belongs in the file and in the table: it is posted as a move
    // would post it, and an entry the table refuses stops the export with its message
    try {
        if (tabelle->state() == engine::TableState::Edit ||
            tabelle->state() == engine::TableState::Insert)
            tabelle->post();
    } catch (const engine::DatabaseError& fehler) {
        dbui::dialogs().message(MessageKind::Error,
                                fehler.message() + u"\n\nEs wurde nichts exportiert."_s,
                                {Button::Ok});
        return;
    }
    const QList<Exportspalte> spalten = gridSpalten(grid);
    if (spalten.isEmpty())
        return;

    const QString datei = exportZielFragen(&grid, excelFilter + u";;"_s + csvFilter,
                                           exportName(*tabelle) + u".xlsx"_s);
    if (datei.isEmpty())
        return;
    // The name decides, not the chosen filter entry: "kosten.csv" typed under the Excel entry is
    // treated as CSV.
    const std::optional<Exportformat> format = exportformatAusName(datei);
    if (!format) {
        dbui::dialogs().message(
            MessageKind::Error,
            u"„%1“ ist weder eine Excel-Datei (.xlsx) noch eine CSV-Datei (.csv); es wurde "
            "nichts exportiert."_s.arg(QFileInfo(datei).fileName()),
            {Button::Ok});
        return;
    }

    QProgressDialog fortschritt(u"Exportiere nach „%1“ …"_s.arg(QFileInfo(datei).fileName()),
                                u"Abbrechen"_s, 0, 1000, &grid);
    fortschritt.setObjectName(u"ExportFortschritt"_s);
    fortschritt.setWindowTitle(dbui::applicationCaption());
    fortschritt.setWindowModality(Qt::WindowModal);
    fortschritt.setMinimumDuration(500);
    // Otherwise the box would reset and hide itself on reaching 1000, although exportieren() may
    // not have returned yet.
    fortschritt.setAutoReset(false);
    fortschritt.setAutoClose(false);
    // Scales rows to the box's 0 to 1000: 250 of 2000 gives 125; an empty table stays at 0. As the
    // box is modal, setValue() also processes events, which lets a click on "Abbrechen" arrive.
    // Returning false asks exportieren() to stop.
    const auto melden = [&fortschritt](qint64 geschrieben, qint64 gesamt) {
        fortschritt.setValue(gesamt > 0 ? int(geschrieben * 1000 / gesamt) : 0);
        return !fortschritt.wasCanceled();
    };

    Exportergebnis ergebnis;
    try {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ergebnis = exportieren(*tabelle, spalten, datei, *format, melden);
        QGuiApplication::restoreOverrideCursor();
    } catch (const engine::DatabaseError& fehler) {
        // Override cursors are stacked, so the one set above is taken off on this path as well,
        // before the message appears.
        QGuiApplication::restoreOverrideCursor();
        fortschritt.close();
        dbui::dialogs().message(MessageKind::Error, fehler.message(), {Button::Ok});
        return;
    }
    fortschritt.close();
    // Asked of the result, not of the box: closing a QProgressDialog counts as cancelling it, so
    // wasCanceled() says nothing useful after close().
    if (ergebnis.abgebrochen) {
        dbui::dialogs().message(
            MessageKind::Information,
            u"Der Export wurde abgebrochen; es wurde keine Datei geschrieben."_s, {Button::Ok});
        return;
    }
    const QLocale deutsch(QLocale::German);
    QString text = (ergebnis.zeilen == 1 ? u"1 Zeile wurde nach „%2“ exportiert."_s
                                         : u"%1 Zeilen wurden nach „%2“ exportiert."_s)
                       .arg(deutsch.toString(ergebnis.zeilen), QDir::toNativeSeparators(datei));
    // an Excel cell takes 32,767 characters: what was cut is never cut without a word
    if (ergebnis.gekuerzt > 0)
        text += u"\n\n"_s + gekuerztHinweis(ergebnis.gekuerzt);
    dbui::dialogs().message(ergebnis.gekuerzt > 0 ? MessageKind::Warning : MessageKind::Information,
                            text, {Button::Ok});
}

} // namespace exchange
