/*
 * Drives the backup dialog: it stores the folder and the number of backups to keep, lists the
 * backups found, makes a new one and hands a chosen one to the caller's restore function. The
 * table is the shared state, since the file path kept in each row's first cell is what selecting,
 * restoring and refreshing work with. A manual backup runs with a progress display, then rereads
 * the list and starts a worker thread for the full check, which reports back through the event
 * loop. That thread uses the dialog object, so it is joined before another check starts and before
 * the dialog is destroyed.
 */
#include "exchange/widgets/SicherungFormular.h"

#include "ui_SicherungFormular.h"

#include "exchange/widgets/Fortschrittsanzeige.h"

#include "dbui/Dialogs.h"
#include "dbui/Guard.h"
#include "engine/Errors.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

namespace {

// Manuell leaves the switch by break, so the last return also answers for a value outside the
// three named ones and no path ends without a text.
QString artText(exchange::Sicherungsart art)
{
    switch (art) {
    case exchange::Sicherungsart::Automatisch:
        return u"automatisch beim Beenden"_s;
    case exchange::Sicherungsart::VorWiederherstellung:
        return u"vor dem Zurückspielen"_s;
    case exchange::Sicherungsart::Manuell:
        break;
    }
    return u"von Hand"_s;
}

} // namespace

TSicherungFormular::TSicherungFormular(engine::Database& db, const QString& datenVerzeichnis,
                                       Zurueckspielen zurueckspielen, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSicherungFormular>()), db_(&db),
      park_(exchange::parkkennung(db)), datenVerzeichnis_(datenVerzeichnis),
      zurueckspielen_(std::move(zurueckspielen))
{
    ui->setupUi(this);
    ui->ListeSicherungen->setColumnCount(4);
    ui->ListeSicherungen->setHorizontalHeaderLabels(
        {u"Zeitpunkt"_s, u"Art"_s, u"Größe"_s, u"Prüfung"_s});
    ui->ListeSicherungen->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ui->ListeSicherungen->verticalHeader()->hide();
    ui->ListeSicherungen->setAccessibleName(u"Vorhandene Sicherungen"_s);
    // Both fields are filled before their signals are connected below; otherwise setValue could
    // already trigger einstellungenSpeichern() while the dialog is still being built.
    ui->EditOrdner->setText(QDir::toNativeSeparators(exchange::sicherungsOrdner(datenVerzeichnis)));
    ui->SpinBehalten->setValue(exchange::sicherungenBehalten());

    connect(ui->BtnOrdner, &QPushButton::clicked, this, dbui::guard([this] {
                const QString ordner = QFileDialog::getExistingDirectory(
                    this, u"Sicherungsordner wählen"_s, ui->EditOrdner->text());
                if (ordner.isEmpty())
                    return;
                ui->EditOrdner->setText(QDir::toNativeSeparators(ordner));
                einstellungenSpeichern();
            }));
    connect(ui->EditOrdner, &QLineEdit::editingFinished, this,
            dbui::guard([this] { einstellungenSpeichern(); }));
    connect(ui->SpinBehalten, &QSpinBox::valueChanged, this,
            dbui::guard([this] { einstellungenSpeichern(); }));
    connect(ui->BtnSichern, &QPushButton::clicked, this,
            dbui::guard([this] { BtnSichernClick(); }));
    connect(ui->BtnZurueckspielen, &QPushButton::clicked, this,
            dbui::guard([this] { BtnZurueckspielenClick(); }));
    connect(ui->BtnAndereDatei, &QPushButton::clicked, this, dbui::guard([this] {
                const QString datei = QFileDialog::getOpenFileName(
                    this, u"Datensicherung wählen"_s, ui->EditOrdner->text(),
                    park_.format == exchange::Sicherungsformat::Server
                        ? u"Sicherungen des Datenbankservers (*.dump);;Alle Dateien (*)"_s
                        : u"Datensicherungen (*.sqlite);;Alle Dateien (*)"_s);
                // A cancelled file dialog returns an empty path. It must not be passed on, because
                // BtnZurueckspielenClick() takes an empty path to mean the row selected in the
                // list.
                if (!datei.isEmpty())
                    BtnZurueckspielenClick(datei);
            }));
    connect(ui->BtnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->ListeSicherungen, &QTableWidget::itemSelectionChanged, this, [this] {
        ui->BtnZurueckspielen->setEnabled(!ui->ListeSicherungen->selectedItems().isEmpty());
    });
    listeLesen();
}

TSicherungFormular::~TSicherungFormular()
{
    // Destroying a std::thread that is still joinable ends the program, and the worker still needs
    // this object to post its result. Closing the dialog may therefore wait for a running check.
    vollpruefungAbwarten();
}

void TSicherungFormular::vollpruefungAbwarten()
{
    // joinable() is false before the first check and again after a join, so this may be called at
    // any time and repeatedly.
    if (vollpruefung_.joinable())
        vollpruefung_.join();
}

void TSicherungFormular::einstellungenSpeichern()
{
    const QString ordner = QDir::fromNativeSeparators(ui->EditOrdner->text().trimmed());
    // the default folder is not stored, so that it moves with the installation
    const QString standard =
        QDir::cleanPath(QDir(datenVerzeichnis_).absoluteFilePath(u"../Sicherung"_s));
    // Both sides are compared in cleaned form: with the data in /park/Daten the default is
    // /park/Daten/../Sicherung, cleaned to /park/Sicherung, so typing /park/Sicherung/ counts as
    // the default too.
    exchange::setSicherungsOrdner(QDir::cleanPath(ordner) == standard ? QString() : ordner);
    exchange::setSicherungenBehalten(ui->SpinBehalten->value());
    listeLesen();
}

void TSicherungFormular::listeLesen()
{
    const QList<exchange::Sicherung> liste =
        exchange::sicherungen(QDir::fromNativeSeparators(ui->EditOrdner->text().trimmed()), park_);
    const QLocale de(QLocale::German);
    ui->ListeSicherungen->setRowCount(int(liste.size()));
    for (int r = 0; r < liste.size(); ++r) {
        const exchange::Sicherung& s = liste[r];
        auto* zeit = new QTableWidgetItem(s.zeitpunkt.toString(u"dd.MM.yyyy HH:mm:ss"_s));
        // The full path travels with the first cell because the visible time cannot lead back to
        // the file. auswaehlen() and BtnZurueckspielenClick() read it from column 0, so it has to
        // stay there.
        zeit->setData(Qt::UserRole, s.datei);
        zeit->setToolTip(QDir::toNativeSeparators(s.datei));
        ui->ListeSicherungen->setItem(r, 0, zeit);
        ui->ListeSicherungen->setItem(r, 1, new QTableWidgetItem(artText(s.art)));
        auto* groesse = new QTableWidgetItem(de.formattedDataSize(s.groesse));
        groesse->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ui->ListeSicherungen->setItem(r, 2, groesse);
        // checked in full (integrity_check) since it was made; a new backup is checked page
        // by page when it is made, in full on a thread of its own after that
        ui->ListeSicherungen->setItem(
            r, 3, new QTableWidgetItem(exchange::vollGeprueft(s.datei) ? u"geprüft"_s : QString()));
    }
    ui->ListeSicherungen->resizeColumnToContents(0);
    ui->BtnZurueckspielen->setEnabled(false);
    // Each rereading overwrites the status line; a caller that wants another message shown must
    // set it after this call.
    ui->LabelStatus->setText(liste.isEmpty() ? u"In diesem Ordner gibt es noch keine Sicherung."_s
                             : liste.size() == 1 ? u"1 Sicherung."_s
                                                 : u"%1 Sicherungen."_s.arg(liste.size()));
}

void TSicherungFormular::zumZurueckspielen()
{
    setWindowTitle(u"Datensicherung zurückspielen"_s);
    // Row 0 is the first entry exchange::sicherungen() returned, as listeLesen() keeps its order.
    // With an empty list nothing is selected.
    if (ui->ListeSicherungen->rowCount() > 0)
        ui->ListeSicherungen->selectRow(0);
    ui->ListeSicherungen->setFocus();
}

void TSicherungFormular::auswaehlen(const QString& datei)
{
    // The comparison is exact, so the path must be spelled as in the list; without a match the
    // selection stays as it was.
    for (int r = 0; r < ui->ListeSicherungen->rowCount(); ++r)
        if (ui->ListeSicherungen->item(r, 0)->data(Qt::UserRole).toString() == datei)
            ui->ListeSicherungen->selectRow(r);
}

QString TSicherungFormular::BtnSichernClick()
{
    // The target folder below comes from the stored setting, not from the input field, so what the
    // field shows now has to be stored first.
    einstellungenSpeichern();
    QString datei;
    try {
        // The progress display lives only inside the try block and is destroyed before a handler
        // runs, so it is gone by the time the error message appears.
        const Fortschrittsanzeige anzeige(this, u"Die Daten werden gesichert …"_s);
        datei = exchange::sichern(*db_, exchange::sicherungsOrdner(datenVerzeichnis_),
                                  exchange::Sicherungsart::Manuell, anzeige.steuerung());
    } catch (const exchange::SicherungAbgebrochen& e) {
        // the user's own choice: said in the window, no message box
        ui->LabelStatus->setText(e.message());
        return {};
    } catch (const engine::DatabaseError& e) {
        dbui::dialogs().message(MessageKind::Error, e.message(), {Button::Ok});
        return {};
    }
    // the first backup gives a data file its park number
    park_ = exchange::parkkennung(*db_);
    // The reading filters by park_, so it has to follow the refresh of the park number; with the
    // old one the first backup of a data file could be missing.
    listeLesen();
    auswaehlen(datei);
    ui->LabelStatus->setText(
        u"Die Daten wurden gesichert und geprüft: %1"_s.arg(QDir::toNativeSeparators(datei)));
    // The full check (every row against its indexes too) on a thread of its own: the list
    // marks the backup when it passes. A failure is said when the backup is chosen for a
    // restore, which checks it in full again.
    vollpruefungAbwarten();
    // The previous thread had to be joined first, since assigning to a joinable std::thread ends
    // the program. A second backup made during a check therefore waits here for that check.
    vollpruefung_ = std::thread([this, datei] {
        bool bestanden = false;
        // An exception leaving the thread function would end the program, so it stops here and the
        // row simply stays without its mark.
        try {
            exchange::vollPruefenUndMerken(datei);
            bestanden = true;
        } catch (const std::exception&) {
        }
        // Widgets may be touched only in the GUI thread, so the worker just queues this call. If
        // the dialog is destroyed before the call is delivered, Qt drops it.
        if (bestanden)
            QMetaObject::invokeMethod(this, [this] {
                // the list again, with the row the user has chosen meanwhile still chosen
                const QList<QTableWidgetItem*> auswahl = ui->ListeSicherungen->selectedItems();
                // The choice is remembered by path, not by row number, because rereading can shift
                // the rows.
                const QString gewaehlt =
                    auswahl.isEmpty() ? QString()
                                      : ui->ListeSicherungen->item(auswahl.first()->row(), 0)
                                            ->data(Qt::UserRole)
                                            .toString();
                const QString status = ui->LabelStatus->text(); // what the backup said stays
                listeLesen();
                auswaehlen(gewaehlt);
                ui->LabelStatus->setText(status);
            }, Qt::QueuedConnection);
    });
    return datei;
}

bool TSicherungFormular::BtnZurueckspielenClick(const QString& datei)
{
    QString wahl = datei;
    if (wahl.isEmpty()) {
        const QList<QTableWidgetItem*> auswahl = ui->ListeSicherungen->selectedItems();
        if (auswahl.isEmpty()) {
            dbui::dialogs().message(MessageKind::Information,
                                    u"Bitte wählen Sie zuerst eine Sicherung aus der Liste."_s,
                                    {Button::Ok});
            return false;
        }
        // A selected row yields one item per cell, so the first item is enough to find the row,
        // and the path is then read from its column 0.
        wahl = ui->ListeSicherungen->item(auswahl.first()->row(), 0)->data(Qt::UserRole).toString();
    }
    // Calling an empty std::function would throw, hence the test first. On false the dialog stays
    // open with db_ unchanged, so another backup can be tried.
    if (!zurueckspielen_ || !zurueckspielen_(wahl))
        return false;
    // the database of the restored file is a new one
    db_ = nullptr;
    // db_ is null from here on, and BtnSichernClick() dereferences it, so no backup may be started
    // on this object after a successful restore.
    accept();
    return true;
}
