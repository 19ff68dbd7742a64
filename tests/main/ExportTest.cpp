// "Exportieren…" in the grids and "In Kalender exportieren…" of the due list, as a user
// meets them in the running program: the file holds what the grid shows.

#include "MainFixture.h"

#include "appointments/TerminFormular.h"
#include "dbui/controls/DBGrid.h"
#include "fleetcosts/FuhrparkKostenFormular.h"
#include "main/KostenSeite.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

using dbui::MessageKind;

namespace {

// Exports the grids and the due list through the actions and the button a user has, then reads the
// written files back from a temporary folder. Machines and vouchers are seeded while the program
// starts, and the file name is queued in the fixture's dialogs before an export is set off. A file
// that cannot be opened reads as empty, so checks for expected text fail on it. Content is
// compared as text without the byte order mark, while the mark itself is checked on the raw bytes.
QByteArray roh(const QString& datei)
{
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// the text after a byte order mark, which fromUtf8 would drop without a word
QString lesen(const QString& datei)
{
    QByteArray bytes = roh(datei);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

} // namespace

class ExportTest : public MainWindowTest {
protected:
    // Without a valid folder the target paths would be useless, so the test ends here and not at
    // some later comparison.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(ziel_.isValid());
    }
    QString ziel(const QString& name) const { return ziel_.filePath(name); }
    // Picks the messages of one kind in the order they were shown, so that a test can demand a
    // success message and rule out an error separately.
    QStringList texte(MessageKind art) const
    {
        QStringList out;
        for (const auto& m : dialogs_.messages)
            if (m.kind == art)
                out << m.text;
        return out;
    }
    // Static, so that the seeding lambdas can call it without capturing the fixture. It names no
    // machine: the line goes to the one the main table stands on, so callers locate that first.
    static void buche(engine::Table& t, const QString& datum, const QString& feld,
                      const QString& betrag, const QString& bemerkung = {})
    {
        t.append();
        t.fieldByName(u"BelegDatum"_s)->setAsString(datum);
        t.fieldByName(u"Betriebsstunden"_s)->setAsString(u"1"_s);
        t.fieldByName(feld)->setAsString(betrag);
        if (!bemerkung.isEmpty())
            t.fieldByName(u"Bemerkung"_s)->setAsString(bemerkung);
        t.post();
    }

    // Qt deletes the folder with everything in it when the fixture is destroyed.
    QTemporaryDir ziel_;
    GermanNumbers deutsch_;
};

TEST_F(ExportTest, EveryGridOffersExportInItsContextMenu)
{
    start([](TDataModule1& dm) { addMachines(dm, {{u"BAG-001"_s}}); });
    QList<dbui::DBGrid*> grids = HauptFormular->findChildren<dbui::DBGrid*>();
    grids += TerminFormular->findChildren<dbui::DBGrid*>();
    grids += FuhrparkKostenFormular->findChildren<dbui::DBGrid*>();
    // costs, month overview, history, due list, fleet costs at least
    ASSERT_GE(grids.size(), 5);
    for (dbui::DBGrid* grid : std::as_const(grids)) {
        // Owning an export action is not enough. It also has to be among the grid's actions to be
        // on offer there.
        ASSERT_TRUE(grid->actions().contains(grid->exportAction()))
            << qPrintable(grid->objectName());
        EXPECT_EQ(grid->exportAction()->text(), u"Exportieren…"_s);
        EXPECT_TRUE(grid->exportAction()->isVisible()) << qPrintable(grid->objectName());
    }
    // The calendar export belongs to the due-list window, not to the grid class, so its place in
    // this one grid is checked separately.
    EXPECT_TRUE(TerminFormular->DBGridTermine()->actions().contains(
        TerminFormular->AktionKalenderExportieren()));
}

TEST_F(ExportTest, TheCostGridWritesItsMachinesLinesUnderTheUsersTitles)
{
    start([](TDataModule1& dm) {
        addMachines(dm, {{u"BAG-001"_s}, {u"RAD-002"_s}});
        setSetting(dm.TTblEinstellungenAllgem, u"NameReparaturkosten"_s, u"Reparatur Fremdfirma"_s);
        ASSERT_TRUE(dm.TTblMain->locate(u"IdentNummer"_s, u"BAG-001"_s, {}));
        // The later date is booked first, so the order in the file cannot come from the order of
        // entry. The remark holds a semicolon, quotes and a line break, each of which needs
        // quoting in a CSV file.
        buche(*dm.TTblVarKosten, u"03.02.2026"_s, u"ReparaturKosten"_s, u"1.250,5"_s,
              u"Kette; \"neu\"\nzweite Zeile"_s);
        buche(*dm.TTblVarKosten, u"01.02.2026"_s, u"ReifenKosten"_s, u"99,99"_s);
        ASSERT_TRUE(dm.TTblMain->locate(u"IdentNummer"_s, u"RAD-002"_s, {}));
        buche(*dm.TTblVarKosten, u"05.02.2026"_s, u"ReparaturKosten"_s, u"7"_s);
    });
    gehe(u"BAG-001"_s);
    dbui::DBGrid& grid = *window().kosten()->TDBGridVarKosten();

    // cancelled file dialog: nothing written, nothing said
    grid.exportAction()->trigger();
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    ASSERT_EQ(dialogs_.saveSuggestions.size(), 1);
    EXPECT_TRUE(dialogs_.saveSuggestions.first().endsWith(u"Kosten.xlsx"_s));

    dialogs_.queueFileName(ziel(u"kosten.csv"_s));
    grid.exportAction()->trigger();
    // Three lines were booked but only two belong to BAG-001, and the message must count those
    // two.
    ASSERT_EQ(texte(MessageKind::Information),
              QStringList{u"2 Zeilen wurden nach „%1“ exportiert."_s.arg(ziel(u"kosten.csv"_s))});
    const QString csv = lesen(ziel(u"kosten.csv"_s));
    // Has to look at the raw bytes, since lesen has already taken the mark away.
    ASSERT_TRUE(roh(ziel(u"kosten.csv"_s)).startsWith("\xEF\xBB\xBF")) << "no byte order mark";
    // Records end with CR LF, while the break inside the remark is a lone LF. Cutting at the pair
    // therefore gives the whole heading.
    const QString kopf = csv.section(u"\r\n"_s, 0, 0);
    EXPECT_TRUE(kopf.contains(u"Reparatur Fremdfirma"_s)) << qPrintable(kopf);
    EXPECT_FALSE(kopf.contains(u"ReparaturKosten"_s)) << qPrintable(kopf);
    // the machine's lines only, by voucher date as the grid orders them
    EXPECT_LT(csv.indexOf(u"01.02.2026"_s), csv.indexOf(u"03.02.2026"_s));
    // This date was booked for RAD-002 only, so finding it would mean that the export left the
    // grid's machine.
    EXPECT_FALSE(csv.contains(u"05.02.2026"_s));
    // Entered as "1.250,5", the amount is written without the thousands point but with the decimal
    // comma.
    EXPECT_TRUE(csv.contains(u"1250,5"_s));
    // The field is wrapped in quotes and each inner quote is doubled, which keeps the semicolon
    // and the line break inside one cell.
    EXPECT_TRUE(csv.contains(u"\"Kette; \"\"neu\"\"\nzweite Zeile\""_s));

    // a name without ending becomes a workbook
    dialogs_.messages.clear();
    dialogs_.queueFileName(ziel(u"kosten"_s));
    grid.exportAction()->trigger();
    QFile mappe(ziel(u"kosten.xlsx"_s));
    ASSERT_TRUE(mappe.open(QIODevice::ReadOnly))
        << qPrintable(texte(MessageKind::Error).join(u"|"_s));
    // A workbook is a ZIP archive, which starts with the letters PK. CSV text under that name
    // would fail here.
    EXPECT_EQ(mappe.read(2), QByteArray("PK"));
}

TEST_F(ExportTest, AnEditStillInTheGridIsSavedAndExportedAndAFailureIsShown)
{
    start([](TDataModule1& dm) {
        addMachines(dm, {{u"BAG-001"_s}});
        ASSERT_TRUE(dm.TTblMain->locate(u"IdentNummer"_s, u"BAG-001"_s, {}));
        buche(*dm.TTblVarKosten, u"03.02.2026"_s, u"ReparaturKosten"_s, u"10"_s);
    });
    gehe(u"BAG-001"_s);
    engine::Table& kosten = *DataModule1->TTblVarKosten;
    // The row is left in edit state without a post, so saving it is up to the export.
    kosten.edit();
    kosten.fieldByName(u"Bemerkung"_s)->setAsString(u"noch im Feld"_s);
    dialogs_.queueFileName(ziel(u"k.csv"_s));
    window().kosten()->TDBGridVarKosten()->exportAction()->trigger();
    EXPECT_EQ(kosten.state(), engine::TableState::Browse);
    EXPECT_TRUE(lesen(ziel(u"k.csv"_s)).contains(u"noch im Feld"_s));
    // Reads the row again from the database, so the remark found afterwards is the stored one and
    // not what was left in the edit buffer.
    kosten.refresh();
    EXPECT_EQ(kosten.fieldByName(u"Bemerkung"_s)->asString(), u"noch im Feld"_s);

    // a folder that is not there: the reason, and no word of success
    dialogs_.messages.clear();
    // The folder "fehlt" is never created, so the file cannot be opened for writing. The message
    // has to name the file.
    dialogs_.queueFileName(ziel(u"fehlt/k.csv"_s));
    window().kosten()->TDBGridVarKosten()->exportAction()->trigger();
    EXPECT_TRUE(texte(MessageKind::Information).isEmpty());
    ASSERT_EQ(texte(MessageKind::Error).size(), 1);
    EXPECT_TRUE(texte(MessageKind::Error).first().contains(u"k.csv"_s));
}

TEST_F(ExportTest, TheDueListGoesIntoACalendarWithTheSameUidsEachTime)
{
    // Counted back from today, so the dates are overdue on whatever day the test runs.
    const QString vorbei = QDate::currentDate().addDays(-3).toString(u"dd.MM.yyyy"_s);
    start([&](TDataModule1& dm) {
        addMachines(dm, {{u"BAG-001"_s, u"Bagger"_s, u"Lager Süd"_s}, {u"RAD-002"_s}});
        engine::Table* t = dm.TTblMain;
        ASSERT_TRUE(t->locate(u"IdentNummer"_s, u"BAG-001"_s, {}));
        t->edit();
        t->fieldByName(u"TÜVTermin"_s)->setAsString(vorbei);
        t->fieldByName(u"UVVTermin"_s)->setAsString(vorbei);
        t->post();
    });
    TerminFormular->show();
    QCoreApplication::processEvents();
    // Two overdue dates on one machine make one row in the list but two events in the calendar.
    ASSERT_EQ(DataModule1->TTblTermine->recordCount(), 1);

    QStringList uids[2];
    // Both rounds write to the same file name, so the second must replace the first; appended
    // events would make the count 4.
    for (QStringList& runde : uids) {
        dialogs_.messages.clear();
        dialogs_.queueFileName(ziel(u"termine.ics"_s));
        QTest::mouseClick(TerminFormular->BtnTermineKalender(), Qt::LeftButton);
        ASSERT_EQ(texte(MessageKind::Information).size(), 1);
        EXPECT_TRUE(texte(MessageKind::Information).first().startsWith(u"2 Termine wurden nach"_s));
        // Calendar files fold long lines with a line break and a space. Joining them first keeps a
        // place name or a UID from being cut in two.
        const QString ics = lesen(ziel(u"termine.ics"_s)).remove(u"\r\n "_s);
        EXPECT_EQ(ics.count(u"BEGIN:VEVENT"_s), 2);
        EXPECT_TRUE(ics.contains(u"Lager Süd"_s));
        for (const QString& zeile : ics.split(u"\r\n"_s))
            if (zeile.startsWith(u"UID:"_s))
                runde << zeile;
    }
    EXPECT_EQ(uids[0].size(), 2);
    // A calendar recognises an event by its UID. The same one in both rounds lets a second import
    // update the entries, and different ones within a round keep the two dates apart.
    EXPECT_EQ(uids[0], uids[1]);
    EXPECT_NE(uids[0].value(0), uids[0].value(1));

    // the kind with no due machine: said so, no file asked for
    dialogs_.messages.clear();
    // The suggestions of both rounds are already in the list, so only an unchanged count shows
    // that no further dialog opened.
    const int gefragt = int(dialogs_.saveSuggestions.size());
    // Neither machine was given a date of this kind, so the list becomes empty.
    TerminFormular->setItemIndex(TTerminFormular::WartungKlein);
    ASSERT_EQ(DataModule1->TTblTermine->recordCount(), 0);
    TerminFormular->AktionKalenderExportieren()->trigger();
    EXPECT_EQ(dialogs_.saveSuggestions.size(), gefragt);
    ASSERT_EQ(texte(MessageKind::Information).size(), 1);
    EXPECT_TRUE(texte(MessageKind::Information).first().contains(u"keine fälligen Termine"_s));
    TerminFormular->hide();
}
