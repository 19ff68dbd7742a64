// The menu "Datei": import through the window, its undo, the sample park, backups and
// their restore, and the automatic backup at the end.

#include "MainFixture.h"

#include "dbui/Guard.h"
#include "engine/Database.h"
#include "exchange/sicherung/Datensicherung.h"
#include "exchange/sicherung/Startpruefung.h"
#include "exchange/widgets/ImportFormular.h"
#include "exchange/widgets/SicherungFormular.h"
#include "fleetcosts/FuhrparkKostenFormular.h"
#include "main/KostenSeite.h"
#include "main/MonatsauswertungSeite.h"
#include "main/MonatsuebersichtSeite.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>

using dbui::Button;
using dbui::MessageKind;

namespace {

class DatenTest : public MainWindowTest {
protected:
    QStringList texte() const
    {
        QStringList out;
        for (const auto& m : dialogs_.messages)
            out << m.text;
        return out;
    }
    // Opens the menu's items as the user would: the menu's enabling first.
    bool angeboten(const QString& item)
    {
        window().Datei1Click();
        return find<QAction>(item)->isEnabled();
    }
    qint64 maschinen()
    {
        machines().refresh();
        return machines().recordCount();
    }
    QString sicherungsOrdner() const { return install_.dir() + u"/Sicherung"_s; }
};

} // namespace

TEST_F(DatenTest, SampleParkIsOfferedOnAnEmptyParkAndGoesOutWithTheUndo)
{
    start();
    EXPECT_TRUE(angeboten(u"Beispielpark1"_s));
    EXPECT_FALSE(angeboten(u"ImportRueckgaengig1"_s));
    dialogs_.queueAnswer(Button::Yes);
    trigger(u"Beispielpark1"_s);
    EXPECT_EQ(maschinen(), 25) << qPrintable(texte().join(u'|'));
    EXPECT_TRUE(texte().last().startsWith(u"Der Beispiel-Maschinenpark wurde angelegt"_s));
    // the window shows the park at once: the first machine and its cost lines
    EXPECT_FALSE(current().isEmpty());
    EXPECT_GT(DataModule1->TTblVarKosten->recordCount(), 0);
    EXPECT_FALSE(angeboten(u"Beispielpark1"_s));
    ASSERT_TRUE(angeboten(u"ImportRueckgaengig1"_s));

    dialogs_.messages.clear();
    dialogs_.queueAnswer(Button::Yes);
    trigger(u"ImportRueckgaengig1"_s);
    ASSERT_EQ(dialogs_.messages.size(), 2);
    EXPECT_TRUE(dialogs_.messages[0].text.startsWith(
        u"Möchten Sie den Import „Beispiel-Maschinenpark“ vom"_s));
    EXPECT_TRUE(dialogs_.messages[1].text.startsWith(u"Der Import wurde rückgängig gemacht"_s));
    EXPECT_EQ(maschinen(), 0);
    EXPECT_TRUE(machines().isEmpty());
    EXPECT_FALSE(angeboten(u"ImportRueckgaengig1"_s));
}

TEST_F(DatenTest, CsvFilesComeInThroughTheImportWindowAfterTheTrialRun)
{
    const QString datei = install_.dir() + u"/Maschinen.csv"_s;
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Windows-1252, as an older spreadsheet writes it
    f.write("IdentNummer;Gruppe;Bezeichnung1;TUEVTermin;Anschaffungspreis;Farbe\r\n"
            "B-101;Bagger;M\xfc"
            "hlenbagger;29.02.2008;12.500,50;gelb\r\n"
            "B-102;Bagger;;31.02.2008;;rot\r\n");
    f.close();
    start();

    whenShown([] { return qobject_cast<TImportFormular*>(QApplication::activeModalWidget()); },
              [this, datei] {
                  auto* d = qobject_cast<TImportFormular*>(QApplication::activeModalWidget());
                  d->setCsvDateien({datei});
                  ASSERT_TRUE(d->BtnProbelaufClick());
                  EXPECT_EQ(d->bericht().neu(), 2); // the machine and its new group
                  ASSERT_EQ(d->bericht().ablehnungen.size(), 1);
                  EXPECT_TRUE(d->bericht().ablehnungen[0].grund.contains(u"31.02.2008"_s));
                  EXPECT_TRUE(d->bericht().hinweise.join(u'\n').contains(u"Farbe"_s));
                  // nothing is written by the trial run
                  EXPECT_EQ(maschinen(), 0);
                  const QString liste = install_.dir() + u"/liste.txt"_s;
                  d->listeSpeichern(liste);
                  QFile l(liste);
                  ASSERT_TRUE(l.open(QIODevice::ReadOnly));
                  EXPECT_TRUE(QString::fromUtf8(l.readAll()).contains(u"gibt es nicht"_s));
                  ASSERT_TRUE(d->BtnImportierenClick());
                  d->reject();
              });
    trigger(u"DatenImportieren1"_s);
    EXPECT_EQ(maschinen(), 1);
    gehe(u"B-101"_s);
    EXPECT_EQ(machines().fieldByName(u"Bezeichnung1"_s)->asString(), u"Mühlenbagger"_s);
    EXPECT_EQ(machines().fieldByName(u"TÜVTermin"_s)->asDate(), QDate(2008, 2, 29));
    EXPECT_TRUE(texte().contains(u"2 Zeilen wurden importiert."_s))
        << qPrintable(texte().join(u'|'));
}

TEST_F(DatenTest, ReadOnlyUsersMayBackUpButNotImportOrRestore)
{
    start();
    NurLeserechte = true;
    EXPECT_FALSE(angeboten(u"DatenImportieren1"_s));
    EXPECT_FALSE(angeboten(u"Beispielpark1"_s));
    EXPECT_FALSE(angeboten(u"DatensicherungZurueckspielen1"_s));
    EXPECT_TRUE(angeboten(u"Datensicherung1"_s));
    window().DatenImportieren1Click();
    EXPECT_EQ(texte(), QStringList{NurLeserechteText()});
}

TEST_F(DatenTest, AutomaticBackupAtTheEndBringsBackAMachineDeletedAfterIt)
{
    start([](TDataModule1& dm) { addMachines(dm, {{u"A-1"_s}, {u"B-2"_s}}); });
    // nothing changed: no backup at the end
    EXPECT_TRUE(window().SicherungBeimBeenden());
    EXPECT_TRUE(exchange::sicherungen(sicherungsOrdner()).isEmpty());

    gehe(u"A-1"_s);
    machines().edit();
    machines().fieldByName(u"Bezeichnung2"_s)->setAsString(u"gestern geändert"_s);
    machines().post();
    ASSERT_TRUE(window().SicherungBeimBeenden());
    const QList<exchange::Sicherung> nachEnde = exchange::sicherungen(sicherungsOrdner());
    ASSERT_EQ(nachEnde.size(), 1);
    EXPECT_EQ(nachEnde[0].art, exchange::Sicherungsart::Automatisch);

    // the next day the wrong machine is deleted
    gehe(u"B-2"_s);
    machines().remove();
    ASSERT_EQ(maschinen(), 1);

    dialogs_.queueAnswer(Button::Yes);
    ASSERT_TRUE(window().SicherungZurueckspielen(nachEnde[0].datei))
        << qPrintable(texte().join(u'|'));
    EXPECT_EQ(maschinen(), 2);
    gehe(u"B-2"_s);
    gehe(u"A-1"_s);
    EXPECT_EQ(machines().fieldByName(u"Bezeichnung2"_s)->asString(), u"gestern geändert"_s);
    // the state before the restore was kept
    const QList<exchange::Sicherung> danach = exchange::sicherungen(sicherungsOrdner());
    ASSERT_EQ(danach.size(), 2);
    EXPECT_TRUE(std::any_of(danach.begin(), danach.end(), [](const exchange::Sicherung& s) {
        return s.art == exchange::Sicherungsart::VorWiederherstellung;
    }));
    EXPECT_TRUE(texte().last().startsWith(u"Die Sicherung wurde zurückgespielt."_s));

    // the program goes on working on the restored file
    machines().insertRecord({u"C-3"_s});
    EXPECT_EQ(maschinen(), 3);
}

TEST_F(DatenTest, ARestoreFromADamagedBackupLeavesTheDataAsTheyWere)
{
    start([](TDataModule1& dm) { addMachines(dm, {{u"A-1"_s}}); });
    const QString kaputt = install_.dir() + u"/kaputt.sqlite"_s;
    QFile f(kaputt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    // the guard shows the check's message; nothing was asked, nothing replaced
    EXPECT_FALSE(dbui::guarded([&] { window().SicherungZurueckspielen(kaputt); }));
    EXPECT_EQ(maschinen(), 1);
    EXPECT_TRUE(exchange::sicherungen(sicherungsOrdner()).isEmpty());
}

TEST_F(DatenTest, YearBoxesTakeInTheYearsAnImportBrought)
{
    const QString datei = install_.dir() + u"/Kosten.csv"_s;
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("IdentNummer;BelegDatum;Reparaturkosten\nA-1;12.03.1985;100\n");
    f.close();
    start([](TDataModule1& dm) { addMachines(dm, {{u"A-1"_s}}); });
    // the tabs' boxes and the fleet window's, each with the year it has chosen
    ASSERT_NE(FuhrparkKostenFormular, nullptr);
    const QList<QComboBox*> boxen{window().kosten()->CmbBoxKostenJahr(),
                                  window().monatsuebersicht()->ComboBoxJahr(),
                                  window().monatsauswertung()->CmbBoxMonatsauswertungJahr(),
                                  FuhrparkKostenFormular->findChild<QComboBox*>(u"ComboBoxJahr"_s)};
    QStringList gewaehlt;
    for (QComboBox* box : boxen) {
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->findText(u"1985"_s), -1);
        gewaehlt << box->currentText();
    }
    boxen[3]->setCurrentText(u"1999"_s); // chosen by the user: it stays chosen
    gewaehlt[3] = u"1999"_s;
    whenShown([] { return qobject_cast<TImportFormular*>(QApplication::activeModalWidget()); },
              [datei] {
                  auto* d = qobject_cast<TImportFormular*>(QApplication::activeModalWidget());
                  d->setCsvDateien({datei});
                  ASSERT_TRUE(d->BtnProbelaufClick());
                  ASSERT_TRUE(d->BtnImportierenClick());
                  d->reject();
              });
    trigger(u"DatenImportieren1"_s);
    for (int i = 0; i < boxen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boxen[i]->itemText(0), u"1985"_s);
        EXPECT_EQ(boxen[i]->count(), QDate::currentDate().year() + 1 - 1985 + 1);
        EXPECT_EQ(boxen[i]->currentText(), gewaehlt[i]);
    }
    EXPECT_EQ(DataModule1->TTblVarKosten->recordCount(), 1);
}

TEST_F(DatenTest, ADamagedDataFileIsReplacedByTheLatestBackupAtStartWhenTheUserAgrees)
{
    start([](TDataModule1& dm) { addMachines(dm, {{u"A-1"_s}, {u"B-2"_s}}); });
    const QString datei = machines().database()->filePath();
    const QString sicherung = exchange::sichern(*machines().database(), sicherungsOrdner(),
                                                exchange::Sicherungsart::Automatisch);
    program_.reset();
    engine::Session::defaultSession().closeDatabases();
    {
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(16384, '\x5a'));
    }
    dialogs_.messages.clear();

    // "Nein": the program ends and the file stays as it is
    dialogs_.queueAnswer(Button::No);
    EXPECT_THROW(Program(), ProgramStartAbgebrochen);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_TRUE(dialogs_.messages[0].text.contains(u"ist keine Datenbank dieses Programms"_s));
    EXPECT_TRUE(dialogs_.messages[0].text.contains(QFileInfo(sicherung).fileName()));
    EXPECT_EQ(QFileInfo(datei).size(), 16384);

    dialogs_.messages.clear();
    dialogs_.queueAnswer(Button::Yes);
    start();
    EXPECT_EQ(maschinen(), 2);
    ASSERT_EQ(dialogs_.messages.size(), 2) << qPrintable(texte().join(u'|'));
    EXPECT_TRUE(dialogs_.messages[1].text.startsWith(u"Die Datensicherung „"_s));
    const QStringList beiseite =
        QDir(QFileInfo(datei).absolutePath()).entryList({u"kestrova.sqlite.beschaedigt-*"_s});
    EXPECT_EQ(beiseite.size(), 1);
}

TEST_F(DatenTest, ADamagedDataFileWithoutBackupEndsTheStartWithItsMessage)
{
    QFile f(install_.dataDir() + u"/kestrova.sqlite"_s);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, '\x01'));
    f.close();
    EXPECT_THROW(Program(), ProgramStartAbgebrochen);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_TRUE(dialogs_.messages[0].text.endsWith(
        u"Es gibt keine Datensicherung, die zurückgespielt werden könnte. Das Programm wird "
        "beendet; die Datei bleibt unverändert."_s));
    EXPECT_EQ(HauptFormular, nullptr);
}

// A logout killed the program during its backup at the end, or during a restore: the next
// start removes the hidden temporary files it left, and keeps the one of a backup that
// another program runs now.
TEST_F(DatenTest, TheStartRemovesWhatAKilledBackupOrRestoreLeft)
{
    ASSERT_TRUE(QDir().mkpath(sicherungsOrdner()));
    const QStringList alt{sicherungsOrdner() + u"/.Kestrova_Ab12Cd.tmp"_s,
                          install_.dataDir() + u"/.kestrova-wiederherstellung-Qw34Er.tmp"_s};
    const QString frisch = sicherungsOrdner() + u"/.Kestrova_Zz99Yy.tmp"_s;
    for (const QString& datei : alt + QStringList{frisch}) {
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'k'));
        ASSERT_TRUE(f.flush());
        if (datei != frisch) {
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                      QFileDevice::FileModificationTime));
        }
    }
    start();
    for (const QString& datei : alt)
        EXPECT_FALSE(QFileInfo::exists(datei)) << qPrintable(datei);
    EXPECT_TRUE(QFileInfo::exists(frisch));
}

// The start looks at the data file's header and schema only and reads every page on a thread
// of its own once the window is up: damage in the middle is shown then, and the next start
// reads every page and offers the last good backup. So does a start after a run that did not
// end.
TEST_F(DatenTest, PagesDamagedInTheMiddleAreFoundAfterTheStartAndTheNextStartOffersTheBackup)
{
    start([](TDataModule1& dm) {
        addMachines(dm, {{u"A-1"_s}, {u"B-2"_s}});
        // B-2's history fills the back of the file; the start shows A-1's
        dm.TTblMain->database()->exec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            u"INSERT INTO kfzhisto (\"KfzNr\", \"Datum\", \"Info\") SELECT 'B-2', "
            u"date('2000-01-01', '+' || i || ' days'), hex(zeroblob(120)) FROM n"_s);
    });
    const QString datei = machines().database()->filePath();
    const QString sicherung = exchange::sichern(*machines().database(), sicherungsOrdner(),
                                                exchange::Sicherungsart::Automatisch);
    EXPECT_TRUE(QFileInfo::exists(exchange::laufMarke(datei)));
    program_.reset();
    engine::Session::defaultSession().closeDatabases();
    EXPECT_FALSE(QFileInfo::exists(exchange::laufMarke(datei))) << "a clean end takes it away";
    auto beschaedigen = [&datei] {
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(f.size() * 3 / 4 / 4096 * 4096));
        f.write(QByteArray(8192, '\xa5'));
    };
    beschaedigen();
    dialogs_.messages.clear();

    start();
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(texte().join(u'|'));
    QDeadlineTimer frist(60000);
    while (dialogs_.messages.isEmpty() && !frist.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(dialogs_.messages[0].text.contains(u"ist beschädigt"_s));
    EXPECT_TRUE(dialogs_.messages[0].text.contains(u"bei seinem nächsten Start"_s));
    program_.reset();
    engine::Session::defaultSession().closeDatabases();

    dialogs_.messages.clear();
    dialogs_.queueAnswer(Button::Yes);
    start();
    ASSERT_EQ(dialogs_.messages.size(), 2) << qPrintable(texte().join(u'|'));
    EXPECT_TRUE(dialogs_.messages[0].text.contains(u"ist beschädigt"_s));
    EXPECT_TRUE(dialogs_.messages[0].text.contains(QFileInfo(sicherung).fileName()));
    EXPECT_EQ(maschinen(), 2);
    EXPECT_FALSE(QFileInfo::exists(engine::Database::vollpruefungsMarke(datei)));

    // killed while it ran: its marker stays, and the next start reads every page
    program_.reset();
    engine::Session::defaultSession().closeDatabases();
    beschaedigen();
    {
        QFile marke(exchange::laufMarke(datei));
        ASSERT_TRUE(marke.open(QIODevice::WriteOnly));
    }
    dialogs_.messages.clear();
    dialogs_.queueAnswer(Button::No);
    EXPECT_THROW(Program(), ProgramStartAbgebrochen);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_TRUE(dialogs_.messages[0].text.contains(u"ist beschädigt"_s));
}

// A backup made in the window is checked page by page at once and in full on a thread of its
// own: the list then shows it as "geprüft".
TEST_F(DatenTest, ABackupMadeInTheWindowIsShownAsCheckedOnceItsFullCheckPassed)
{
    start([](TDataModule1& dm) { addMachines(dm, {{u"A-1"_s}}); });
    engine::Database& db = *machines().database();
    TSicherungFormular fenster(db, QFileInfo(db.filePath()).absolutePath(), {});
    const QString datei = fenster.BtnSichernClick();
    ASSERT_FALSE(datei.isEmpty()) << qPrintable(texte().join(u'|'));
    fenster.vollpruefungAbwarten();
    QCoreApplication::processEvents(); // the list is read again on the window's thread
    auto* liste = fenster.findChild<QTableWidget*>(u"ListeSicherungen"_s);
    ASSERT_NE(liste, nullptr);
    ASSERT_EQ(liste->rowCount(), 1);
    EXPECT_EQ(liste->item(0, 0)->data(Qt::UserRole).toString(), datei);
    EXPECT_EQ(liste->horizontalHeaderItem(3)->text(), u"Prüfung"_s);
    EXPECT_EQ(liste->item(0, 3)->text(), u"geprüft"_s);
    EXPECT_TRUE(exchange::vollGeprueft(datei));
    EXPECT_TRUE(fenster.findChild<QLabel*>(u"LabelStatus"_s)
                    ->text()
                    .startsWith(u"Die Daten wurden gesichert und geprüft: "_s))
        << "the backup's own message stays when the list is read again";
}

// The automatic backup at the end is checked page by page only; the next start checks the
// newest backup in full on its thread, after the data file, and the list marks it.
TEST_F(DatenTest, TheNextStartChecksTheNewestBackupInFull)
{
    start([](TDataModule1& dm) { addMachines(dm, {{u"A-1"_s}}); });
    const QString datei =
        exchange::sichern(*machines().database(), sicherungsOrdner(),
                          exchange::Sicherungsart::Automatisch);
    EXPECT_FALSE(exchange::vollGeprueft(datei));
    program_.reset();
    engine::Session::defaultSession().closeDatabases();

    start();
    QDeadlineTimer frist(60000);
    while (!exchange::vollGeprueft(datei) && !frist.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(exchange::vollGeprueft(datei));
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << qPrintable(texte().join(u'|'));
}

// A newest backup that fails its full check after the start is said, with what to do.
TEST_F(DatenTest, ANewestBackupThatFailsItsFullCheckIsSaid)
{
    start([](TDataModule1& dm) { addMachines(dm, {{u"A-1"_s}}); });
    const QString datei =
        exchange::sichern(*machines().database(), sicherungsOrdner(),
                          exchange::Sicherungsart::Automatisch);
    program_.reset();
    engine::Session::defaultSession().closeDatabases();
    ASSERT_TRUE(QFile::resize(datei, QFileInfo(datei).size() / 2)); // cut off on its way
    dialogs_.messages.clear();

    start();
    QDeadlineTimer frist(60000);
    while (dialogs_.messages.isEmpty() && !frist.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Warning);
    EXPECT_TRUE(dialogs_.messages[0].text.startsWith(u"Die Sicherung „%1“ ist nicht verwendbar"_s.arg(
        QDir::toNativeSeparators(datei))))
        << qPrintable(dialogs_.messages[0].text);
    EXPECT_TRUE(dialogs_.messages[0].text.endsWith(u"„Datei“ › „Datensicherung…“)."_s));
    EXPECT_FALSE(exchange::vollGeprueft(datei));
}
