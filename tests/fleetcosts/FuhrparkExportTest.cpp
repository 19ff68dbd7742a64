// The fleet costs handed to the accountant: the grid's "Exportieren…" as an Excel workbook
// whose cost cells are numbers that add up to what the window computed.

#include "FuhrparkFixture.h"

#include "exchange/widgets/Exportieren.h"

#include <QAction>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

// Takes the fleet-cost grid through a real export and compares the file with what the window
// computed. Month rows go into the data module, the window computes its work table, and the grid's
// export action writes a workbook under a scripted file name. The external unzip program then
// prints the sheet's XML, from which a pattern picks the cells of the total-cost column. Those
// cells must be plain numbers in the grid's row order, equal to the work table one by one and in
// their sum.
TEST_F(FuhrparkTest, ExportedWorkbookHoldsTheComputedCostsAsNumbersThatAddUp)
{
    maschine(u"M1"_s, u"Bagger"_s, u"Lager Süd"_s);
    maschine(u"M2"_s, u"Radlader"_s);
    maschine(u"M3"_s, u"Radlader"_s);
    monat(u"M1"_s, 2004, 3, {.gesamt = 1250.5, .reparatur = 1250.5});
    monat(u"M1"_s, 2004, 2, {.gesamt = 0.1, .reifen = 0.1});
    monat(u"M2"_s, 2004, 3, {.gesamt = 99.99, .benzin = 99.99, .liter = 120});
    // A third of ten million has no finite decimal form, so this row shows whether the export
    // writes enough digits.
    monat(u"M3"_s, 2003, 12, {.gesamt = 1e7 / 3, .sonstige1 = 1e7 / 3});
    fenster().show();
    QCoreApplication::processEvents();
    fenster().BerechneFuhrparkKosten();
    auto* grid = finde<dbui::DBGrid>(u"DBGridFuhrpark"_s);
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(arbeit().recordCount(), 0);

    // the window's own figures, row by row in the grid's order
    const QList<double> gesamt = werte(u"GesamtKosten"_s);
    const engine::Field* feld = arbeit().fieldByName(u"GesamtKosten"_s);
    // The column is found by its field pointer, because its place in the sheet follows the
    // exported columns and not the table's field order.
    const QList<exchange::Exportspalte> spalten = exchange::gridSpalten(*grid);
    int spalte = -1;
    for (int i = 0; i < spalten.size(); ++i)
        if (spalten[i].feld == feld)
            spalte = i;
    ASSERT_GE(spalte, 0);
    // The letter is built below as 'A' plus the index, so 0 gives A and 25 gives Z; index 26 would
    // already need the two letters AA.
    ASSERT_LT(spalte, 26);

    QTemporaryDir ziel;
    ASSERT_TRUE(ziel.isValid());
    // The handler is static and shared by all grids, so it is reset after the export and does not
    // reach into later tests.
    dbui::DBGrid::setExportHandler(&exchange::gridExportieren);
    // The file name must be queued before the trigger, since the save dialog is answered from this
    // queue.
    dialogs_.queueFileName(ziel.filePath(u"Fuhrpark.xlsx"_s));
    grid->exportAction()->trigger();
    dbui::DBGrid::setExportHandler({});

    QProcess unzip;
    unzip.start(u"unzip"_s,
                {u"-p"_s, ziel.filePath(u"Fuhrpark.xlsx"_s), u"xl/worksheets/sheet1.xml"_s});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString blatt = QString::fromUtf8(unzip.readAllStandardOutput());
    ASSERT_FALSE(blatt.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u" | "_s));
    const QChar buchstabe(u'A' + spalte);
    // a number cell carries no type attribute; a text cell would say t="inlineStr"
    const QRegularExpression zelle(
        u"<c r=\"%1(\\d+)\"([^>]*)>(?:<v>([^<]*)</v>)?"_s.arg(buchstabe));
    QList<double> gelesen;
    for (auto treffer = zelle.globalMatch(blatt); treffer.hasNext();) {
        const QRegularExpressionMatch m = treffer.next();
        // The first capture is the row number, so row 1 is skipped and the data begins at row 2.
        if (m.captured(1).toInt() == 1)
            continue; // the title
        EXPECT_FALSE(m.captured(2).contains(u"t="_s)) << qPrintable(m.captured(0));
        bool zahl = false;
        // A cell without a value element leaves this capture empty; the conversion then fails and
        // the check below reports the cell.
        gelesen << m.captured(3).toDouble(&zahl);
        EXPECT_TRUE(zahl) << qPrintable(m.captured(0));
    }
    // Equal sizes are needed before the loop below indexes both lists with the same row.
    ASSERT_EQ(gelesen.size(), gesamt.size());
    double summeBlatt = 0, summeFenster = 0;
    for (int i = 0; i < gesamt.size(); ++i) {
        // The tolerance grows with the amount: about 3.3e-9 for 3333333.33, and nothing at all for
        // a zero.
        EXPECT_NEAR(gelesen[i], gesamt[i], std::abs(gesamt[i]) * 1e-15) << "row " << i;
        summeBlatt += gelesen[i];
        summeFenster += gesamt[i];
    }
    EXPECT_NEAR(summeBlatt, summeFenster, 1e-6);
}
