// The main window's menu "Datei": import and its undo, the sample park, backups and the
// restore, and the automatic backup at the end.

#include "main/HauptFormular.h"

#include "ui_HauptFormular.h"

#include "data/DataMod.h"
#include "data/Leserechte.h"
#include "data/MonateUndJahre.h"
#include "dbui/Dialogs.h"
#include "dbui/Guard.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"
#include "exchange/import/Beispielpark.h"
#include "exchange/import/Import.h"
#include "exchange/sicherung/Datensicherung.h"
#include "exchange/widgets/Fortschrittsanzeige.h"
#include "exchange/widgets/ImportFormular.h"
#include "exchange/widgets/SicherungFormular.h"
#include "main/KostenSeite.h"
#include "main/MonatsauswertungSeite.h"
#include "main/MonatsuebersichtSeite.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSignalBlocker>

#include <optional>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

namespace {

// Carries out the data commands of the main window on the one database that the main table has
// open. A writing command passes the read-only check and the check for an unfinished entry,
// fetches the database, asks or opens a dialog, and has DatenNeuAnzeigen bring the windows up to
// date afterwards. A restore goes further: it closes tables and connections, replaces the data and
// opens everything again. The flag datenGeaendert_ ties this to the end of the program, since
// change signals raise it and SicherungBeimBeenden saves only when it is set.
engine::Database* gemeinsameDaten()
{
    // Null stands for "no open data". Datei1Click, AenderungenVerfolgen and SicherungBeimBeenden
    // test for it; the commands go through datenOderFehler instead.
    if (!DataModule1 || !DataModule1->TTblMain->isActive())
        return nullptr;
    return DataModule1->TTblMain->database();
}

// On refusal the user has already been told why, so a caller only has to return.
bool schreibenErlaubt()
{
    if (!NurLeserechte)
        return true;
    dbui::dialogs().message(MessageKind::Information, NurLeserechteText(), {Button::Ok});
    return false;
}

// For commands that cannot go on without data: a missing database becomes a DatabaseError, so the
// reference returned is bound to an existing object.
engine::Database& datenOderFehler()
{
    engine::Database* db = gemeinsameDaten();
    if (!db)
        throw engine::DatabaseError(u"Die Daten sind nicht geöffnet."_s);
    return *db;
}

// The folder the backup folder is derived from: the data file's, and for a server, which
// has none here, the alias's Path, else the installation's data folder.
QString datenVerzeichnis(const engine::Database& db)
{
    // A data file's own folder wins, made absolute so that the result does not depend on the
    // current directory.
    if (!db.onServer())
        return QFileInfo(db.filePath()).absolutePath();
    const QString pfad = engine::Session::defaultSession().aliasDirectory(u"Kestrova"_s);
    // If the program lies in C:/Programm and the alias has no path, the result is
    // C:/Programm/Datenbk.
    return pfad.isEmpty() ? QCoreApplication::applicationDirPath() + u"/Datenbk"_s : pfad;
}

} // namespace

// Works out afresh which items can be chosen. The commands repeat their checks when they run,
// because the state set here may be out of date by then.
void THauptFormular::Datei1Click()
{
    engine::Database* db = gemeinsameDaten();
    const bool schreiben = db && !NurLeserechte;
    ui->DatenImportieren1->setEnabled(schreiben);
    // parkIstLeer is reached only when schreiben is true, which implies that db is not null;
    // swapping the operands would dereference a null pointer when no data is open.
    ui->Beispielpark1->setEnabled(schreiben && exchange::parkIstLeer(*db));
    bool rueckgaengig = false;
    if (schreiben) {
        try {
            rueckgaengig = exchange::letzterImport(*db).has_value();
        } catch (const engine::DatabaseError&) {
            // the item then stays off; choosing it would only repeat the error
        }
    }
    ui->ImportRueckgaengig1->setEnabled(rueckgaengig);
    // Making a backup needs open data but no right to write, unlike restoring one.
    ui->Datensicherung1->setEnabled(db != nullptr);
    ui->DatensicherungZurueckspielen1->setEnabled(schreiben);
}

// True means that a table is in the middle of an entry and the user has been warned, so the caller
// must stop. The search ends at the first such table, which keeps it to one message.
bool THauptFormular::EingabeOffen() const
{
    if (!DataModule1)
        return false;
    for (engine::Table* t : DataModule1->startTables())
        if (t->isActive() && t->isEditing()) {
            dbui::dialogs().message(
                MessageKind::Warning,
                u"Bitte speichern Sie zuerst die laufende Eingabe (Haken-Symboltaste) oder "
                "verwerfen Sie sie (X-Symboltaste)."_s,
                {Button::Ok});
            return true;
        }
    return false;
}

void THauptFormular::DatenImportieren1Click()
{
    // The order matters for the messages: with read-only rights the user sees only that notice,
    // and open entries are not looked at.
    if (!schreibenErlaubt() || EingabeOffen())
        return;
    TImportFormular dialog(datenOderFehler(), this);
    // The display is renewed on the signal, while the modal dialog may still be open. The
    // connection ends with the dialog, which is a local object.
    connect(&dialog, &TImportFormular::importiert, this, [this] { DatenNeuAnzeigen(); });
    dialog.exec();
}

void THauptFormular::ImportRueckgaengig1Click()
{
    if (!schreibenErlaubt() || EingabeOffen())
        return;
    engine::Database& db = datenOderFehler();
    // Looked up again instead of relying on the menu state. The batch found here supplies both the
    // question's text and the number that is undone.
    const std::optional<exchange::ImportStapel> stapel = exchange::letzterImport(db);
    if (!stapel) {
        dbui::dialogs().message(MessageKind::Information,
                                u"Es gibt keinen Import, der rückgängig gemacht werden kann."_s,
                                {Button::Ok});
        return;
    }
    // An empty text means that nothing stands in the way. Asked before the confirmation, so that
    // the user does not agree to an undo that is then refused.
    const QString hindernis = exchange::rueckgaengigHindernis(db, stapel->nummer);
    if (!hindernis.isEmpty()) {
        dbui::dialogs().message(MessageKind::Error, hindernis, {Button::Ok});
        return;
    }
    const QLocale de(QLocale::German);
    // The three values are filled in by a single arg call, so a "%2" inside the import's name
    // stays as it is and is not taken for a placeholder.
    if (dbui::dialogs().message(
            MessageKind::Confirmation,
            u"Möchten Sie den Import „%1“ vom %2 rückgängig machen? Seine %3 werden "
            "wieder entfernt."_s.arg(stapel->bezeichnung,
                                     stapel->zeitpunkt.toString(u"dd.MM.yyyy, HH:mm 'Uhr'"_s),
                                     exchange::zeilenText(stapel->zeilen)),
            {Button::Yes, Button::No}) != Button::Yes)
        return;
    // Override cursors form a stack, so this one must be taken off exactly once on either way out.
    // The catch block does it before passing the error on; otherwise the wait cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qint64 entfernt = 0;
    try {
        entfernt = exchange::importRueckgaengig(db, stapel->nummer);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    DatenNeuAnzeigen();
    // One row gets its own sentence for the singular; other counts are written the German way, so
    // 1234 appears as 1.234.
    dbui::dialogs().message(
        MessageKind::Information,
        entfernt == 1 ? u"Der Import wurde rückgängig gemacht; 1 Zeile wurde entfernt."_s
                      : u"Der Import wurde rückgängig gemacht; %1 Zeilen wurden entfernt."_s.arg(
                            de.toString(entfernt)),
        {Button::Ok});
}

// The sample park runs through the same Import class as other imported data, and the question can
// therefore point to the undo command as the way to remove it.
void THauptFormular::Beispielpark1Click()
{
    if (!schreibenErlaubt() || EingabeOffen())
        return;
    engine::Database& db = datenOderFehler();
    if (!exchange::parkIstLeer(db)) {
        dbui::dialogs().message(
            MessageKind::Information,
            u"Der Beispiel-Maschinenpark kann nur angelegt werden, solange noch keine Maschine "
            "erfasst ist."_s,
            {Button::Ok});
        return;
    }
    if (dbui::dialogs().message(
            MessageKind::Confirmation,
            u"Möchten Sie zum Kennenlernen einen Beispiel-Maschinenpark mit 25 Maschinen, "
            "Kosten aus drei Jahren und fälligen Terminen anlegen? Mit „Datei“ › „Letzten "
            "Import rückgängig machen“ entfernen Sie ihn wieder."_s,
            {Button::Yes, Button::No}) != Button::Yes)
        return;
    exchange::Import imp(db);
    exchange::beispielparkHinzufuegen(imp, QDate::currentDate());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    exchange::ImportBericht bericht;
    // The trial run comes first, and an exception from it means that importieren is not reached.
    // As with the undo, the cursor is restored on both ways out.
    try {
        imp.probelauf();
        bericht = imp.importieren();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    DatenNeuAnzeigen();
    dbui::dialogs().message(MessageKind::Information,
                            u"Der Beispiel-Maschinenpark wurde angelegt (%1 Zeilen)."_s.arg(
                                QLocale(QLocale::German).toString(bericht.neu())),
                            {Button::Ok});
}

void THauptFormular::Datensicherung1Click()
{
    SicherungFensterZeigen(false);
}

void THauptFormular::DatensicherungZurueckspielen1Click()
{
    if (!schreibenErlaubt() || EingabeOffen())
        return;
    SicherungFensterZeigen(true);
}

// Serves both menu items; the flag only decides whether the window is switched to restoring before
// it opens. The window does not swap the data itself but calls SicherungZurueckspielen with the
// chosen file and gets back whether it worked.
void THauptFormular::SicherungFensterZeigen(bool zumZurueckspielen)
{
    engine::Database& db = datenOderFehler();
    TSicherungFormular dialog(
        db, datenVerzeichnis(db),
        [this](const QString& datei) { return SicherungZurueckspielen(datei); }, this);
    if (zumZurueckspielen)
        dialog.zumZurueckspielen();
    dialog.exec();
}

// Checks the backup, asks, saves the present state, closes everything, swaps the data and opens it
// again. Returns true only after a completed swap. An exception from the check or from saving the
// present state leaves before anything is closed, so the tables stay open on the old data.
bool THauptFormular::SicherungZurueckspielen(const QString& datei)
{
    // Needed here although the restore item checks too: the window gets the same callback when it
    // is opened through Datensicherung1Click, which checks neither.
    if (!schreibenErlaubt() || EingabeOffen())
        return false;
    engine::Database& db = datenOderFehler();
    {
        // reading a large dump through takes a while
        const Fortschrittsanzeige pruefung(this, u"Die Sicherung wird geprüft …"_s);
        // No result is returned, so only an exception can stop the restore at this point. The
        // enclosing block removes the progress display before the question appears.
        exchange::pruefen(db, datei, pruefung.steuerung());
    }
    const QString frage =
        db.onServer()
            ? u"Möchten Sie die Daten auf dem Datenbankserver „%1“ durch die Sicherung „%2“ "
              "ersetzen? Der jetzige Stand wird vorher gesichert. Alle Arbeitsplätze sehen "
              "danach den Stand der Sicherung."_s.arg(db.server().display(),
                                                      QFileInfo(datei).fileName())
            : u"Möchten Sie die Daten durch die Sicherung „%1“ ersetzen? Der jetzige Stand wird "
              "vorher gesichert."_s.arg(QFileInfo(datei).fileName());
    if (dbui::dialogs().message(MessageKind::Confirmation, frage, {Button::Yes, Button::No}) !=
        Button::Yes)
        return false;
    // the database goes away with the tables; what the swap needs is taken first
    const bool aufServer = db.onServer();
    const engine::ServerAddress server = db.server();
    const QString datenDatei = db.filePath();
    // An optional, so that one display spans both the safety copy and the swap and can still be
    // taken away by reset before the closing message.
    std::optional<Fortschrittsanzeige> anzeige;
    anzeige.emplace(this, u"Die Sicherung wird zurückgespielt …"_s);
    // Must run while the database is still open. The path is kept because the final message tells
    // the user where the previous state lies.
    const QString vorher =
        exchange::sichern(db, exchange::sicherungsOrdner(datenVerzeichnis(db)),
                          exchange::Sicherungsart::VorWiederherstellung, anzeige->steuerung());

    // every table lets go of the file, then its connection closes
    QObject::disconnect(aenderungen_);
    DataModule1->DataModule1Destroy();
    // These three tables are closed here if they are still active after DataModule1Destroy, ahead
    // of the connections.
    for (engine::Table* t :
         {DataModule1->TTblFuhrparkKosten, DataModule1->TTblVar, DataModule1->TTblVar1})
        if (t->isActive())
            t->close();
    engine::Session::defaultSession().closeDatabases();
    // Errors are collected and not shown at once, because the tables must be opened again after a
    // failed swap too.
    QString fehler;
    bool abgebrochen = false;
    try {
        // Both branches work only with the copies taken above, as the database object can no
        // longer be asked.
        if (aufServer)
            exchange::datenbankErsetzen(server, datei, anzeige->steuerung());
        else
            exchange::dateiErsetzen(datenDatei, datei);
    } catch (const exchange::SicherungAbgebrochen& e) {
        // A cancelled swap is kept apart from a failure, so that it is reported as information and
        // not as an error.
        fehler = e.message();
        abgebrochen = true;
    } catch (const engine::DatabaseError& e) {
        fehler = e.message();
    }
    anzeige.reset();
    // Runs whether or not the swap worked. The data module comes first: AenderungenVerfolgen finds
    // the database through the open main table, and DatenNeuAnzeigen refreshes only active tables.
    DataModule1->DataModuleCreate();
    NurLeserechteSetzen();
    AenderungenVerfolgen();
    DatenNeuAnzeigen();
    if (!fehler.isEmpty()) {
        dbui::dialogs().message(abgebrochen ? MessageKind::Information : MessageKind::Error, fehler,
                                {Button::Ok});
        return false;
    }
    // Set by hand so that the restored state counts as changed and is backed up at the end of the
    // program.
    datenGeaendert_ = true;
    dbui::dialogs().message(
        MessageKind::Information,
        u"Die Sicherung wurde zurückgespielt. Der vorige Stand ist gesichert in „%1“."_s.arg(
            QDir::toNativeSeparators(vorher)),
        {Button::Ok});
    return true;
}

// Called after an import, an undo and a restore. Tables that are not active are passed over, so it
// can also run when not everything could be opened.
void THauptFormular::DatenNeuAnzeigen()
{
    if (!DataModule1)
        return;
    for (engine::Table* t : DataModule1->startTables())
        if (t->isActive())
            t->refresh();
    applySettings();
    // the year boxes here and in the other windows take in the years the new data brought
    DataModule1->JahreNeuLesen();
    // Ends on the first machine, whichever record was current before.
    if (DataModule1->TTblMain->isActive())
        DataModule1->TTblMain->first();
}

void THauptFormular::JahreNeuEintragen()
{
    const QStringList jahre = Jahresliste();
    for (QComboBox* box : {kosten_->CmbBoxKostenJahr(), monatsuebersicht_->ComboBoxJahr(),
                           monatsauswertung_->CmbBoxMonatsauswertungJahr()}) {
        // Without this, clearing and refilling would look to the box's listeners like the user
        // choosing another year. The block ends with each pass of the loop.
        const QSignalBlocker still(box);
        const QString gewaehlt = box->currentText();
        const int index = box->currentIndex();
        box->clear();
        box->addItems(jahre);
        // Restored by text, since positions shift: with 2023 chosen and a new list 2022, 2023,
        // 2024 the index becomes 1. A year that has gone gives -1, no selection. A box without a
        // selection is put back to -1, because filling an empty box selects its first entry.
        box->setCurrentIndex(index < 0 ? -1 : box->findText(gewaehlt));
    }
}

// The old connection is dropped first, so repeated calls do not pile up handlers. After a restore
// this must run again, as the signal belongs to the database object.
void THauptFormular::AenderungenVerfolgen()
{
    QObject::disconnect(aenderungen_);
    engine::Database* db = gemeinsameDaten();
    if (!db)
        return;
    aenderungen_ = connect(db, &engine::Database::tableChanged, this, [this](const QString& t) {
        // the work tables are filled afresh from the data each time; they change nothing
        if (t != u"termine"_s && t != u"kfzfukst"_s)
            datenGeaendert_ = true;
    });
}

// True means saved or nothing to save; false means that the user cancelled or the backup failed.
bool THauptFormular::SicherungBeimBeenden()
{
    engine::Database* db = gemeinsameDaten();
    if (!db || !datenGeaendert_)
        return true;
    const QString ordner = exchange::sicherungsOrdner(datenVerzeichnis(*db));
    try {
        // Declared inside the try block, so the display is already gone when the error message
        // below is shown.
        const Fortschrittsanzeige anzeige(this, u"Die Daten werden gesichert …"_s);
        exchange::sichern(*db, ordner, exchange::Sicherungsart::Automatisch, anzeige.steuerung());
        // Old automatic backups are cleared only after the new one is written; if sichern throws,
        // they are left alone.
        exchange::automatischeAufraeumen(ordner, exchange::parkkennung(*db),
                                         exchange::sicherungenBehalten());
    } catch (const exchange::SicherungAbgebrochen&) {
        // the user ended it: the program ends without this backup
        return false;
    } catch (const engine::DatabaseError& e) {
        dbui::dialogs().message(MessageKind::Error,
                                u"Die automatische Datensicherung beim Beenden ist "
                                "fehlgeschlagen.\n%1"_s.arg(e.message()),
                                {Button::Ok});
        return false;
    }
    // Reached only on success, so after a cancelled or failed backup the changes still count as
    // unsaved.
    datenGeaendert_ = false;
    return true;
}
