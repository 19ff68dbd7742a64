// A folder of the old version's tables comes in through the import window: machines with
// umlauts and long memos, their cost lines, month rows and history, then the undo.

#include "MainFixture.h"

#include "exchange/widgets/ImportFormular.h"
#include "util/ParadoxSchreiber.h"

#include <QPlainTextEdit>

using dbui::Button;
using engine::FieldType;
using testutil::ParadoxFeld;

// Writes four Paradox tables into a folder, imports them through the modal import window after a
// trial run, checks both machines through the main window's datasets and then takes the import
// back. The tables hang together by the machine number, which is IdentNummer in three of them and
// KfzNr in the history. The handler for the import window is registered before the menu item is
// triggered, because the modal window holds up the test until it closes.
TEST_F(MainWindowTest, OldParadoxTablesShowInEveryWindowAfterTheImportAndGoAgainWithTheUndo)
{
    const QString alt = install_.dir() + u"/AltDaten"_s;
    ASSERT_TRUE(QDir().mkpath(alt));
    // Longer than the 240 given for the Memo field below, so the text has to come through beyond
    // that length; its closing words show a cut at the end. The second machine's "kurz" covers the
    // short case.
    const QString langesMemo =
        u"Übernommen vom Händler in Günzburg. "_s + QString(300, u'x') + u" Ende des Memos."_s;
    testutil::paradoxSchreiben(alt + u"/KfzStamm.db"_s,
                               {{u"IdentNummer"_s, FieldType::Text, 30},
                                {u"Gruppe"_s, FieldType::Text, 30},
                                {u"Bezeichnung1"_s, FieldType::Text, 30},
                                {u"TÜVTermin"_s, FieldType::Date},
                                {u"Anschaffungspreis"_s, FieldType::Money},
                                {u"Betriebsstunden"_s, FieldType::Number},
                                {u"Memo"_s, FieldType::Memo, 240}},
                               {{u"BAG-001"_s, u"Bagger"_s, u"Mobilbagger Größe 2"_s,
                                 QDate(2004, 2, 29), 98500.0, 1200.0, langesMemo},
                                {u"WAL-002"_s, u"Walzen"_s, u"Tandemwalze"_s, QVariant(),
                                 QVariant(), QVariant(), u"kurz"_s}});
    // Three lines for two machines, with a negative amount for a credit note and empty values in
    // between. BAG-001's highest reading, 1260, is above the 1200 in its master record, which the
    // check of the hour meter below relies on.
    testutil::paradoxSchreiben(
        alt + u"/KfzVar.DB"_s,
        {{u"IdentNummer"_s, FieldType::Text, 30},
         {u"BelegDatum"_s, FieldType::Date},
         {u"Betriebsstunden"_s, FieldType::Number},
         {u"ReparaturKosten"_s, FieldType::Number},
         {u"Benzinkosten"_s, FieldType::Number},
         {u"Bemerkung"_s, FieldType::Text, 30}},
        {{u"BAG-001"_s, QDate(2004, 2, 29), 1250.0, 480.5, QVariant(), u"Ölwechsel außer Plan"_s},
         {u"BAG-001"_s, QDate(2004, 3, 2), 1260.0, -80.0, QVariant(), u"Gutschrift"_s},
         {u"WAL-002"_s, QDate(2004, 3, 5), QVariant(), QVariant(), 95.2, QVariant()}});
    testutil::paradoxSchreiben(alt + u"/KfzMonat.DB"_s,
                               {{u"IdentNummer"_s, FieldType::Text, 30},
                                {u"AuswJahr"_s, FieldType::Text, 4},
                                {u"AuswMonatNum"_s, FieldType::Number},
                                {u"AuswMonatText"_s, FieldType::Text, 10},
                                {u"GesamtKosten"_s, FieldType::Money},
                                {u"Reparaturkosten"_s, FieldType::Money}},
                               {{u"BAG-001"_s, u"2004"_s, 2.0, u"Februar"_s, 480.5, 480.5}});
    testutil::paradoxSchreiben(alt + u"/KfzHisto.DB"_s,
                               {{u"KfzNr"_s, FieldType::Text, 10},
                                {u"Datum"_s, FieldType::Date},
                                {u"Reserve1"_s, FieldType::Text, 30}},
                               {{u"BAG-001"_s, QDate(2003, 11, 3), u"Kauf"_s}});
    // Starts without adding machines, so the counts of the trial run and the empty park after the
    // undo come from these tables alone.
    start();

    whenShown([] { return qobject_cast<TImportFormular*>(QApplication::activeModalWidget()); },
              [alt] {
                  auto* d = qobject_cast<TImportFormular*>(QApplication::activeModalWidget());
                  d->setOrdner(alt);
                  ASSERT_TRUE(d->BtnProbelaufClick());
                  EXPECT_EQ(d->bericht().abgelehnt(), 0) << qPrintable(d->bericht().alsText());
                  // 2 machines, their 2 groups, 3 cost lines, 1 month row, 1 history row
                  EXPECT_EQ(d->bericht().neu(), 9) << qPrintable(d->bericht().alsText());
                  ASSERT_TRUE(d->BtnImportierenClick());
                  // Closes the modal window, so that the trigger below can return and the checks
                  // can go on.
                  d->reject();
              });
    trigger(u"DatenImportieren1"_s);

    gehe(u"BAG-001"_s);
    EXPECT_EQ(machines().fieldByName(u"Bezeichnung1"_s)->asString(), u"Mobilbagger Größe 2"_s);
    EXPECT_EQ(machines().fieldByName(u"TÜVTermin"_s)->asDate(), QDate(2004, 2, 29));
    // the hour meter follows the highest cost line, as a booking would move it
    EXPECT_DOUBLE_EQ(machines().fieldByName(u"Betriebsstunden"_s)->asFloat(), 1260);
    EXPECT_EQ(find<QPlainTextEdit>(u"EditDBMemo"_s)->toPlainText(), langesMemo);
    // The detail tables follow the machine chosen by gehe: two of the three imported cost lines
    // belong to BAG-001, the third shows up under WAL-002.
    EXPECT_EQ(DataModule1->TTblVarKosten->recordCount(), 2);
    EXPECT_EQ(DataModule1->TTblMonatKosten->recordCount(), 1);
    EXPECT_EQ(DataModule1->TTblHistorie->recordCount(), 1);
    gehe(u"WAL-002"_s);
    // empty stays empty: no date in year 1, no price of 0
    EXPECT_TRUE(machines().fieldByName(u"TÜVTermin"_s)->asString().isEmpty());
    EXPECT_TRUE(machines().fieldByName(u"Anschaffungspreis"_s)->asString().isEmpty());
    EXPECT_EQ(DataModule1->TTblVarKosten->recordCount(), 1);

    // The answer has to be queued before the trigger, since the undo asks its question while the
    // menu item is still running.
    dialogs_.queueAnswer(Button::Yes);
    trigger(u"ImportRueckgaengig1"_s);
    // Reads the table again, so that the check sees what the undo left in the database and not
    // rows loaded before it.
    machines().refresh();
    EXPECT_TRUE(machines().isEmpty());
}
