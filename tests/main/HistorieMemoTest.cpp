// The tabs "Historie" and "Memo": dated history rows with linked pictures and documents, and
// the machine's memo with its indicator at the tab.

#include "MainFixture.h"

#include "dbui/controls/DBGrid.h"
#include "dbui/controls/DBMemo.h"
#include "engine/Database.h"
#include "main/GuardedTabWidget.h"
#include "main/HistorieSeite.h"
#include "main/MemoSeite.h"

#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QTemporaryDir>

using dbui::Button;
using dbui::MessageKind;
using engine::TableState;

// Works the tabs "Historie" and "Memo" through their buttons, while dialogs_ supplies the answers
// and file names and records the messages, file dialogs and viewer calls. startMit builds the
// machines with their rows and memos; a test then goes to a machine, opens the tab and clicks.
// Answers and file names are queued before the click that uses them, and the recorded lists are
// cleared wherever a check counts what a single step brought up.
class HistorieMemoTest : public MainWindowTest {
protected:
    // Machines in change mode; `historie` gives each listed machine rows with these Info texts.
    void startMit(const QMap<QString, QStringList>& historie,
                  const QMap<QString, QString>& memos = {})
    {
        start([&](TDataModule1& dm) {
            QList<Machine> liste;
            for (const QString& ident : historie.keys())
                liste.append({ident});
            addMachines(dm, liste);
            // This setting lets the window come up in change mode, which the assert after start()
            // confirms.
            setSetting(dm.TTblEinstellungenPriv, u"Schreibschutz"_s, true);
            for (const auto& [ident, infos] : historie.asKeyValueRange()) {
                // Rows and memo belong to this machine, and the memo is written into the current
                // record, so the table has to stand on it. A failed assert ends only the lambda,
                // not the test.
                ASSERT_TRUE(dm.TTblMain->locate(u"IdentNummer"_s, ident, {}));
                // The day counts up per row, so three texts get 1, 2 and 3 January 2004. Tests
                // that pick rows with setRecNo rely on the rows staying in the order of the list.
                // More than 31 rows would run past the month and give invalid dates.
                int tag = 1;
                // An empty text is stored as null, so a row without a link can be written as {} in
                // the list.
                for (const QString& info : infos)
                    dm.TTblHistorie->insertRecord({ident,
                                                   QDate(2004, 1, tag++),
                                                   0,
                                                   {},
                                                   {},
                                                   {},
                                                   info.isEmpty() ? QVariant() : info});
                // Memos are looked up only for machines that are keys of historie. A machine with
                // a memo but no rows therefore still needs an entry with an empty list there.
                if (memos.contains(ident)) {
                    dm.TTblMain->edit();
                    dm.TTblMain->fieldByName(u"Memo"_s)->setAsString(memos[ident]);
                    dm.TTblMain->post();
                }
            }
        });
        ASSERT_TRUE(window().inChangeMode());
        // Messages from the start of the window are dropped, so a test sees just its own.
        dialogs_.messages.clear();
    }
    THistorieSeite& seite() { return *window().historie(); }
    engine::Table& historie() { return *DataModule1->TTblHistorie; }
    QString info() { return historie().fieldByName(u"Info"_s)->asString(); }
    QPushButton* knopf(const QString& name) { return find<QPushButton>(name); }
    // The colour is read from the palette's Window role. A memo shows as red, and no memo as the
    // application's button colour, which aus() returns.
    QColor led() { return window().TPanMemoLED()->palette().color(QPalette::Window); }
    QColor aus() { return QApplication::palette().color(QPalette::Button); }
};

TEST_F(HistorieMemoTest, NewSaveAndDeleteRows)
{
    startMit({{u"M1"_s, {u"alt"_s}}});
    gehe(u"M1"_s);
    tab(window().TabHistorie());
    EXPECT_EQ(QApplication::focusWidget(), seite().DBGridHistorie());

    knopf(u"BtnHistorieNeu"_s)->click();
    ASSERT_EQ(historie().state(), TableState::Insert);
    EXPECT_EQ(historie().fieldByName(u"Datum"_s)->asDate(), QDate::currentDate());
    // Compares the field behind the selected column instead of a column number, so the check holds
    // if the columns are rearranged.
    EXPECT_EQ(seite()
                  .DBGridHistorie()
                  ->columnField(seite().DBGridHistorie()->selectedColumn())
                  ->fieldName(),
              u"Datum"_s);
    // a pending row goes without a question
    knopf(u"BtnHistorieLoeschen"_s)->click();
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    // The discarded row was never posted, so the one row from startMit is left.
    EXPECT_EQ(historie().recordCount(), 1);

    knopf(u"BtnHistorieNeu"_s)->click();
    historie().fieldByName(u"Reserve1"_s)->setAsString(u"Ölwechsel"_s);
    knopf(u"BtnHistorieSpeichern"_s)->click();
    EXPECT_EQ(historie().state(), TableState::Browse);
    EXPECT_EQ(historie().recordCount(), 2);
    // The test never sets KfzNr; the new row gets it from the machine the table stands on.
    EXPECT_EQ(historie().fieldByName(u"KfzNr"_s)->asString(), u"M1"_s);
    // nothing pending: saving does nothing
    knopf(u"BtnHistorieSpeichern"_s)->click();
    EXPECT_TRUE(dialogs_.messages.isEmpty());

    const QString frage = u"Möchten Sie den markierten Historiendatensatz wirklich löschen"_s;
    dialogs_.queueAnswer(Button::No);
    knopf(u"BtnHistorieLoeschen"_s)->click();
    EXPECT_EQ(historie().recordCount(), 2);
    dialogs_.queueAnswer(Button::Yes);
    knopf(u"BtnHistorieLoeschen"_s)->click();
    // The list is not cleared between the two clicks, so it holds the question twice: once for No,
    // which kept both rows, and once for Yes, which removed one.
    EXPECT_EQ(dialogs_.messageTexts(), (QStringList{frage, frage}));
    EXPECT_EQ(historie().recordCount(), 1);
}

// The wording of the question depends on the old link and not on the button. An ending of .jpg or
// .pdf is recognised whatever its letter case, as JpG and PDF show, while .jpeg and free text both
// count as text. An empty Info brings no question.
TEST_F(HistorieMemoTest, AttachingAskAccordingToTheOldLink)
{
    const QString bild = u"Dem markierten Historiendatensatz ist bereits ein Bild zugeordnet - "
                         "möchten Sie das Bild wirklich ersetzten"_s;
    const QString dokument = u"Dem markierten Historiendatensatz ist bereits ein Dokument "
                             "zugeordnet - möchten Sie das Dokument wirklich ersetzten"_s;
    const QString text = u"Dem markierten Historiendatensatz ist bereits ein Text zugeordnet - "
                         "möchten Sie den Text wirklich ersetzten"_s;
    struct Fall {
        QString alt;
        QString befehl;
        QString frage; // empty: no question
    };
    const QList<Fall> faelle{
        {{}, u"BtnHistorieBildNeu"_s, {}},
        {u"/bilder/Bagger.JpG"_s, u"BtnHistorieBildNeu"_s, bild},
        {u"/bilder/Bagger.jpg"_s, u"BtnHistorieDokumentNeu"_s, bild},
        {u"/akten/schaden.PDF"_s, u"BtnHistorieBildNeu"_s, dokument},
        {u"/bilder/Bagger.jpeg"_s, u"BtnHistorieDokumentNeu"_s, text},
        {u"Ölwechsel bei 250 h"_s, u"BtnHistorieBildNeu"_s, text},
    };
    QStringList infos;
    // One row is made per case, in the order of the cases, so case i is found at record i + 1.
    for (const Fall& f : faelle)
        infos << f.alt;
    startMit({{u"M1"_s, infos}});
    gehe(u"M1"_s);
    tab(window().TabHistorie());
    const QString start = QDir::currentPath();
    // The hook below holds this folder by reference and changes into it whenever a file dialog
    // opens, so the folder has to exist for all the clicks of the test.
    QTemporaryDir anderswo;
    // the desktop's dialog moves the working directory to the chosen file's folder
    dialogs_.whileFileDialogOpen = [&](const QString&) { QDir::setCurrent(anderswo.path()); };

    for (qsizetype i = 0; i < faelle.size(); ++i) {
        const Fall& f = faelle[i];
        SCOPED_TRACE(qPrintable(f.alt + u" / "_s + f.befehl));
        historie().setRecNo(int(i) + 1);
        // Makes sure that record and case still belong together before anything is clicked.
        ASSERT_EQ(info(), f.alt);
        const bool bildBefehl = f.befehl == u"BtnHistorieBildNeu"_s;
        const QString neu = bildBefehl ? u"/neu/Bild.jpg"_s : u"/neu/Akte.pdf"_s;
        // A case with a question runs twice on the same row, and No has to come first: it must
        // leave the old link in place for Yes to replace. Without a question the list is empty,
        // the loop is skipped, and the block after it attaches the file directly.
        const QList<Button> antworten =
            f.frage.isEmpty() ? QList<Button>{} : QList<Button>{Button::No, Button::Yes};
        for (Button antwort : antworten) {
            dialogs_.messages.clear();
            dialogs_.fileDialogs.clear();
            // The name is needed for No as well, since the file dialog opens whatever the answer
            // is going to be.
            dialogs_.queueFileName(neu);
            dialogs_.queueAnswer(antwort);
            knopf(f.befehl)->click();
            ASSERT_EQ(dialogs_.fileDialogs.size(), 1);
            EXPECT_EQ(dialogs_.fileDialogs[0].filter,
                      bildBefehl ? u"*.jpg (*.jpg)"_s : u"*.pdf (*.pdf)"_s);
            EXPECT_EQ(dialogs_.messageTexts(), QStringList{f.frage});
            EXPECT_EQ(info(), antwort == Button::No ? f.alt : neu);
            // The hook has changed the directory during the dialog, so finding the old one here
            // shows that the page put it back.
            EXPECT_EQ(QDir::currentPath(), start);
        }
        if (f.frage.isEmpty()) {
            dialogs_.queueFileName(neu);
            knopf(f.befehl)->click();
            EXPECT_TRUE(dialogs_.messages.isEmpty());
            EXPECT_EQ(info(), neu);
            // The link is posted at once; no edit stays open for the "Speichern" button.
            EXPECT_EQ(historie().state(), TableState::Browse);
        }
    }

    // Cancel changes nothing and also restores the directory
    dialogs_.messages.clear();
    // No file name is queued, which makes the dialog return as cancelled. The current row has a
    // link by now and still no question appears, so the file is asked for before the question.
    knopf(u"BtnHistorieBildNeu"_s)->click();
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    EXPECT_EQ(QDir::currentPath(), start);

    // a path longer than the field is refused, not cut
    const QString alt = info();
    // The path has 1 + 300 + 4 = 305 characters, more than the 255 that the error has to mention.
    dialogs_.queueFileName(u'/' + QString(300, u'x') + u".jpg"_s);
    dialogs_.queueAnswer(Button::Yes);
    knopf(u"BtnHistorieBildNeu"_s)->click();
    // The first message is the question answered with Yes, the second the refusal.
    ASSERT_EQ(dialogs_.messages.size(), 2);
    EXPECT_EQ(dialogs_.messages[1].kind, MessageKind::Error);
    EXPECT_TRUE(dialogs_.messages[1].text.contains(u"255"_s));
    EXPECT_EQ(info(), alt);
    EXPECT_EQ(historie().state(), TableState::Browse);
    EXPECT_EQ(QDir::currentPath(), start);
}

TEST_F(HistorieMemoTest, AttachingWithoutARowAsksForOneFirst)
{
    startMit({{u"M1"_s, {}}});
    gehe(u"M1"_s);
    tab(window().TabHistorie());
    knopf(u"BtnHistorieBildNeu"_s)->click();
    knopf(u"BtnHistorieDokumentNeu"_s)->click();
    // The missing row is noticed before a file is asked for, so no dialog opens.
    EXPECT_TRUE(dialogs_.fileDialogs.isEmpty());
    EXPECT_EQ(dialogs_.messageTexts(),
              (QStringList{u"Bitte legen Sie zunächst mit dem \"Neu\"-Knopf einen "
                           "Historiendatensatz für dieses Fahrzeuge an, bevor Sie diesem ein "
                           "Bild zuordnen"_s,
                           u"Bitte legen Sie zunächst mit dem \"Neu\"-Knopf einen "
                           "Historiendatensatz für dieses Fahrzeuge an, bevor Sie diesem ein "
                           "Dokument zuordnen"_s}));
    // a pending new row takes the link and is saved with it
    knopf(u"BtnHistorieNeu"_s)->click();
    dialogs_.messages.clear();
    dialogs_.queueFileName(u"/neu/Bild.jpg"_s);
    knopf(u"BtnHistorieBildNeu"_s)->click();
    // The new row has no link yet, so nothing is asked about replacing one.
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    // Attaching posts the pending row together with its link, without a click on "Speichern".
    EXPECT_EQ(historie().state(), TableState::Browse);
    EXPECT_EQ(historie().recordCount(), 1);
    EXPECT_EQ(info(), u"/neu/Bild.jpg"_s);
}

// The four rows hold an existing file, no link, plain text and a path with no file behind it. Only
// the first reaches the viewer; the other three share one message.
TEST_F(HistorieMemoTest, ShowingTheAttachment)
{
    QTemporaryDir dir;
    const QString datei = dir.filePath(u"Schaden.pdf"_s);
    QFile f(datei);
    // The file has to be on disk, because a path that leads nowhere is answered with the message,
    // as row 4 shows.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    f.close();
    startMit({{u"M1"_s, {datei, {}, u"Ölwechsel"_s, dir.filePath(u"weg.jpg"_s)}}});
    gehe(u"M1"_s);
    tab(window().TabHistorie());
    const QString keins = u"Dem markierten Historiendatensatz wurde kein Bild/Dokument "
                          "zugeordnet bzw. das Bild/Dokument wurde nicht gefunden"_s;
    const QList<std::pair<int, bool>> zeilen{{1, true}, {2, false}, {3, false}, {4, false}};
    for (const auto& [zeile, geoeffnet] : zeilen) {
        SCOPED_TRACE(zeile);
        dialogs_.messages.clear();
        dialogs_.viewerCalls.clear();
        historie().setRecNo(zeile);
        knopf(u"BtnHistorieDokumentOeffnen"_s)->click();
        if (geoeffnet) {
            ASSERT_EQ(dialogs_.viewerCalls.size(), 1);
            EXPECT_EQ(dialogs_.viewerCalls[0].path, datei);
            EXPECT_TRUE(dialogs_.messages.isEmpty());
        } else {
            EXPECT_TRUE(dialogs_.viewerCalls.isEmpty());
            ASSERT_EQ(dialogs_.messages.size(), 1);
            EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Information);
            EXPECT_EQ(dialogs_.messages[0].text, keins);
        }
    }
}

// The history is the machine's diary: its buttons work whatever the rights, as in every mode.
TEST_F(HistorieMemoTest, ReadOnlyUsersKeepTheHistoryToo)
{
    startMit({{u"M1"_s, {u"alt"_s}}});
    gehe(u"M1"_s);
    // Set after startMit, so the machines and rows are already there and the window is in change
    // mode when the rights are taken away.
    NurLeserechte = true;
    tab(window().TabHistorie());
    dialogs_.messages.clear();
    knopf(u"BtnHistorieNeu"_s)->click();
    EXPECT_EQ(historie().state(), TableState::Insert);
    knopf(u"BtnHistorieSpeichern"_s)->click();
    EXPECT_EQ(historie().recordCount(), 2);
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u'|'));
    // No file name is queued, so the dialog is cancelled and the row keeps its content. What
    // counts is that the dialog opens at all.
    knopf(u"BtnHistorieBildNeu"_s)->click();
    EXPECT_EQ(dialogs_.fileDialogs.size(), 1) << "the picture's file is asked for";
    dialogs_.queueAnswer(dbui::Button::Yes);
    knopf(u"BtnHistorieLoeschen"_s)->click();
    EXPECT_EQ(historie().recordCount(), 1);
}

TEST_F(HistorieMemoTest, TheMemoIndicatorFollowsTheMemo)
{
    // MEMO is listed with no rows because startMit writes memos only for machines in the first
    // map.
    startMit({{u"LEER"_s, {}}, {u"MEMO"_s, {}}}, {{u"MEMO"_s, u"Hydraulik prüfen"_s}});
    ASSERT_NE(find<QFrame>(u"TPanMemoLED"_s), nullptr);
    EXPECT_EQ(window().TPanMemoLED()->size(), QSize(8, 8));
    // The indicator changes by moving between machines alone, before the memo tab has been opened.
    gehe(u"MEMO"_s);
    EXPECT_EQ(led(), QColor(Qt::red));
    gehe(u"LEER"_s);
    EXPECT_EQ(led(), aus());

    tab(window().TabMemo());
    dbui::DBMemo* memo = window().memo()->EditDBMemo();
    EXPECT_EQ(QApplication::focusWidget(), memo);
    // The indicator follows the typing and does not wait for a save: one letter turns it red, and
    // deleting that letter turns it off while the machine is still being edited.
    QTest::keyClicks(memo, u"x"_s);
    EXPECT_EQ(led(), QColor(Qt::red));
    EXPECT_EQ(machines().state(), TableState::Edit);
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(led(), aus());
    QTest::keyClicks(memo, u"Reifen wechseln"_s);
    window().memo()->BtnMemoSpeichern()->click();
    EXPECT_EQ(machines().state(), TableState::Browse);
    EXPECT_EQ(machines().fieldByName(u"Memo"_s)->asString(), u"Reifen wechseln"_s);
    // nothing pending: saving does nothing
    window().memo()->BtnMemoSpeichern()->click();
    EXPECT_EQ(machines().state(), TableState::Browse);
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(dialogs_.messageTexts().join(u'\n'));
}

TEST_F(HistorieMemoTest, FailuresOfTheFileSayWhatCouldNotBeDone)
{
    startMit({{u"M1"_s, {u"alt"_s}}});
    gehe(u"M1"_s);
    tab(window().TabHistorie());
    // the file refuses every write to the history, as a damaged or locked file would
    engine::Database& db = *historie().database();
    // The triggers come after startMit, whose own inserts they would refuse. %1 fills both places,
    // so the first one is kein_INSERT BEFORE INSERT, and ABORT undoes the statement with an error.
    for (const QString& was : {u"INSERT"_s, u"UPDATE"_s, u"DELETE"_s})
        db.exec(u"CREATE TRIGGER kein_%1 BEFORE %1 ON kfzhisto "
                "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"_s.arg(was));
    struct Fall {
        QString knopf;
        QList<Button> antworten;
        QString fehler;
    };
    const QList<Fall> faelle{
        {u"BtnHistorieBildNeu"_s, {Button::Yes}, u"Fehler beim Speichern des Bildpfades."_s},
        {u"BtnHistorieDokumentNeu"_s,
         {Button::Yes},
         u"Fehler beim Speichern des Dokumentenpfades."_s},
        {u"BtnHistorieLoeschen"_s,
         {Button::Yes},
         u"Löschen des Historiendatensatzes nicht möglich"_s},
    };
    const QString start = QDir::currentPath();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.knopf));
        // A refused write may leave the row in edit state. Cancelling puts the stored text back,
        // so the next case starts from "alt" again.
        if (historie().isEditing())
            historie().cancel();
        dialogs_.messages.clear();
        dialogs_.queueFileName(u"/neu/datei.jpg"_s);
        // Yes answers the question about replacing the text "alt" in the first two cases and the
        // delete question in the third.
        for (Button b : f.antworten)
            dialogs_.queueAnswer(b);
        knopf(f.knopf)->click();
        ASSERT_FALSE(dialogs_.messages.isEmpty());
        // The question is recorded before the failure, so the error is the last message and not
        // the first.
        EXPECT_EQ(dialogs_.messages.last().kind, MessageKind::Error);
        EXPECT_EQ(dialogs_.messages.last().text, f.fehler);
        EXPECT_EQ(QDir::currentPath(), start);
    }
    historie().cancel();
    EXPECT_EQ(info(), u"alt"_s);

    dialogs_.messages.clear();
    knopf(u"BtnHistorieNeu"_s)->click();
    knopf(u"BtnHistorieSpeichern"_s)->click();
    EXPECT_EQ(dialogs_.messageTexts(),
              QStringList{u"Speichern des Historiendatensatzes nicht möglich"_s});
    // The refused row stays open, so the user can try again or give it up.
    EXPECT_EQ(historie().state(), TableState::Insert);
}
