/*
 * Leads the user from a source, a folder or a list of CSV files, through a trial run to the real
 * import. The trial run builds an exchange::Import and keeps it in import_ only when it completes;
 * the import button works on that same object. A change of source throws it away, so what gets
 * imported is what was tried. Both runs leave their outcome in bericht_, which berichtZeigen()
 * puts on the screen and listeSpeichern() writes to a file.
 */
#include "exchange/widgets/ImportFormular.h"

#include "ui_ImportFormular.h"

#include "dbui/Dialogs.h"
#include "dbui/Guard.h"
#include "engine/Errors.h"
#include "exchange/import/Quellen.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

namespace {

// The refused rows can run into the hundred thousands; a model shows only what is visible.
class AblehnungenModell : public QAbstractTableModel {
public:
    explicit AblehnungenModell(QObject* parent) : QAbstractTableModel(parent) {}
    // Keeps the pointer, not a copy: the list must outlive the model's use of it. Call it again
    // whenever the list has changed, since the rows are read live from it and the view learns of a
    // new count only through this reset.
    void setzen(const QList<exchange::Ablehnung>* liste)
    {
        beginResetModel();
        liste_ = liste;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A table has no child rows, so a valid parent gets 0; the same holds for the columns.
        return parent.isValid() || !liste_ ? 0 : int(liste_->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 5;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!liste_ || role != Qt::DisplayRole)
            return {};
        const exchange::Ablehnung& a = (*liste_)[index.row()];
        switch (index.column()) {
        case 0:
            return a.tabelle;
        case 1:
            return QFileInfo(a.datei).fileName();
        case 2:
            return a.zeile;
        case 3:
            return a.schluessel;
        default:
            return a.grund;
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        static const QStringList titel{u"Tabelle"_s, u"Datei"_s, u"Zeile"_s, u"Schlüssel"_s,
                                       u"Grund"_s};
        // value() gives an empty string for a section out of range, where operator[] would not be
        // allowed.
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return titel.value(section);
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    const QList<exchange::Ablehnung>* liste_ = nullptr;
};

// German digit grouping whatever the system's locale: 12345 becomes "12.345".
QString zahl(qint64 n)
{
    return QLocale(QLocale::German).toString(n);
}

} // namespace

TImportFormular::TImportFormular(engine::Database& db, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TImportFormular>()), db_(db),
      abgelehnt_(new AblehnungenModell(this))
{
    ui->setupUi(this);
    ui->TabelleAbgelehnt->setModel(abgelehnt_);
    ui->TabelleAbgelehnt->horizontalHeader()->setStretchLastSection(true);
    ui->TabelleAbgelehnt->setWordWrap(false);
    ui->TabelleAbgelehnt->verticalHeader()->hide();
    ui->TabelleUebersicht->verticalHeader()->hide();
    // The second entry of the layout takes the spare height.
    ui->LayoutProbelauf->setStretch(1, 1);
    ui->EditOrdner->setFocus();
    ui->TabelleUebersicht->setColumnCount(6);
    ui->TabelleUebersicht->setHorizontalHeaderLabels(
        {u"Tabelle"_s, u"Datei"_s, u"Gelesen"_s, u"Neu"_s, u"Vorhanden"_s, u"Abgelehnt"_s});
    ui->TabelleUebersicht->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ui->TabelleUebersicht->setAccessibleName(u"Übersicht je Tabelle"_s);
    ui->TabelleAbgelehnt->setAccessibleName(u"Abgelehnte Zeilen"_s);
    ui->ListeCsv->setAccessibleName(u"CSV-Dateien"_s);

    connect(ui->BtnOrdner, &QPushButton::clicked, this, dbui::guard([this] { BtnOrdnerClick(); }));
    connect(ui->BtnCsvHinzufuegen, &QPushButton::clicked, this,
            dbui::guard([this] { BtnCsvHinzufuegenClick(); }));
    // Deleting a QListWidgetItem also takes it out of its list; with no current item this deletes
    // a null pointer, which does nothing.
    connect(ui->BtnCsvEntfernen, &QPushButton::clicked, this, dbui::guard([this] {
                delete ui->ListeCsv->currentItem();
                quelleGeaendert();
            }));
    connect(ui->BtnProbelauf, &QPushButton::clicked, this,
            dbui::guard([this] { BtnProbelaufClick(); }));
    connect(ui->BtnImportieren, &QPushButton::clicked, this,
            dbui::guard([this] { BtnImportierenClick(); }));
    connect(ui->BtnListeSpeichern, &QPushButton::clicked, this,
            dbui::guard([this] { BtnListeSpeichernClick(); }));
    connect(ui->BtnSchliessen, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->EditOrdner, &QLineEdit::textChanged, this, [this] { quelleGeaendert(); });
    // toggled fires on switching on and off, so this one connection covers the change to the CSV
    // files and back.
    connect(ui->RadioOrdner, &QRadioButton::toggled, this, [this] { quelleGeaendert(); });
}

TImportFormular::~TImportFormular() = default;

// Relies on the signals connected in the constructor to drop an earlier trial run. Setting the
// same folder again while it is already selected fires neither of them, and the trial run stays
// valid.
void TImportFormular::setOrdner(const QString& ordner)
{
    ui->RadioOrdner->setChecked(true);
    ui->EditOrdner->setText(QDir::toNativeSeparators(ordner));
}

void TImportFormular::setCsvDateien(const QStringList& dateien)
{
    ui->RadioCsv->setChecked(true);
    ui->ListeCsv->clear();
    ui->ListeCsv->addItems(dateien);
    // No signal of the list is connected, and the radio button stays silent when it was already
    // on, so the change is announced by hand.
    quelleGeaendert();
}

void TImportFormular::BtnOrdnerClick()
{
    const QString ordner = QFileDialog::getExistingDirectory(
        this, u"Ordner der alten Daten wählen"_s,
        ui->EditOrdner->text().isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation)
            : ui->EditOrdner->text());
    if (!ordner.isEmpty())
        setOrdner(ordner);
}

void TImportFormular::BtnCsvHinzufuegenClick()
{
    const QStringList dateien = QFileDialog::getOpenFileNames(
        this, u"CSV-Dateien wählen"_s,
        QStandardPaths::writableLocation(QStandardPaths::HomeLocation),
        u"CSV-Dateien (*.csv *.txt);;Alle Dateien (*)"_s);
    if (dateien.isEmpty())
        return;
    ui->RadioCsv->setChecked(true);
    // Added to the files already listed; a file chosen twice stands there twice.
    ui->ListeCsv->addItems(dateien);
    quelleGeaendert();
}

// Drops the tried import and locks the import button until the next trial run. bericht_ and the
// tables stay, so the last list can still be saved.
void TImportFormular::quelleGeaendert()
{
    // what the trial run showed no longer belongs to the choice
    import_.reset();
    ui->BtnImportieren->setEnabled(false);
}

// Reads the chosen source from the form and registers it with `imp`. Only the selected side
// counts: CSV files still listed are ignored while the folder is chosen, and the other way round.
// Throws when the folder field is blank.
void TImportFormular::quellenHinzufuegen(exchange::Import& imp, QStringList& fehler,
                                         const exchange::Warten& warten)
{
    exchange::ImportQuellen quellen;
    if (ui->RadioOrdner->isChecked()) {
        quellen.ordner = QDir::fromNativeSeparators(ui->EditOrdner->text().trimmed());
        if (quellen.ordner.isEmpty())
            throw engine::DatabaseError(
                u"Bitte wählen Sie einen vorhandenen Ordner mit den Daten."_s);
    } else {
        for (int i = 0; i < ui->ListeCsv->count(); ++i)
            quellen.csvDateien << ui->ListeCsv->item(i)->text();
    }
    exchange::quellenHinzufuegen(imp, quellen, fehler, warten);
}

// Returns true when the trial run went through to its end, even if rows were refused or a source
// had errors; whether an import is then possible is decided in berichtZeigen(). The new import
// stays local until then, so a cancelled or failed run leaves import_ empty.
bool TImportFormular::BtnProbelaufClick()
{
    quelleGeaendert();
    auto imp = std::make_unique<exchange::Import>(db_);

    // before the first table is opened: opening starts its reader, and "Abbrechen" must
    // work while it waits for that too
    QProgressDialog fortschritt(u"Probelauf: die Daten werden gelesen und geprüft…"_s,
                                u"Abbrechen"_s, 0, 0, this);
    fortschritt.setWindowTitle(u"Probelauf"_s);
    fortschritt.setWindowModality(Qt::WindowModal);
    fortschritt.setMinimumDuration(300);
    bool abgebrochen = false;
    QStringList fehler;
    // Stands outside the try block below: a DatabaseError from here, such as the one for a blank
    // folder, leaves this method and goes to the guard around the slot.
    quellenHinzufuegen(*imp, fehler, [&] {
        QCoreApplication::processEvents();
        abgebrochen = fortschritt.wasCanceled();
        return !abgebrochen;
    });
    if (abgebrochen) {
        fortschritt.reset();
        bericht_ = {};
        // Shows the emptied report first, because berichtZeigen() writes the result label too and
        // would overwrite the text set next.
        berichtZeigen();
        ui->LabelErgebnis->setText(u"Der Probelauf wurde abgebrochen."_s);
        return false;
    }
    try {
        bericht_ = imp->probelauf([&](qint64 erledigt, qint64) {
            fortschritt.setLabelText(
                u"Probelauf: %1 gelesen und geprüft…"_s.arg(exchange::zeilenText(erledigt)));
            QCoreApplication::processEvents();
            abgebrochen = fortschritt.wasCanceled();
            return !abgebrochen;
        });
    } catch (const engine::DatabaseError& e) {
        bericht_ = {};
        berichtZeigen();
        // A cancelled run can end here as an exception as well; the flag tells it from a real
        // failure, and the user gets no error box for his own click.
        if (!abgebrochen)
            dbui::dialogs().message(MessageKind::Error, e.message(), {Button::Ok});
        ui->LabelErgebnis->setText(abgebrochen ? u"Der Probelauf wurde abgebrochen."_s
                                               : u"Der Probelauf ist fehlgeschlagen."_s);
        return false;
    }
    fortschritt.reset();
    // The source errors go above the notes of the trial run. Each one is put on top, so A and B
    // end up as B, A.
    for (const QString& f : fehler)
        bericht_.hinweise.prepend(f);
    quellenFehler_ = !fehler.isEmpty();
    // Both quellenFehler_ and import_ must be set before berichtZeigen(), which decides from them
    // whether the import button is enabled.
    import_ = std::move(imp);
    berichtZeigen();
    return true;
}

// Rebuilds the whole result page from bericht_, import_ and quellenFehler_, so it has to run after
// each change to the report. Callers that want another result text set the label afterwards.
void TImportFormular::berichtZeigen()
{
    const exchange::ImportBericht& b = bericht_;
    ui->TabelleUebersicht->setRowCount(int(b.tabellen.size()));
    for (int r = 0; r < b.tabellen.size(); ++r) {
        const exchange::TabellenBericht& t = b.tabellen[r];
        const QStringList zellen{
            t.tabelle,
            t.datei.isEmpty() ? u"(aus den Maschinen)"_s : QFileInfo(t.datei).fileName(),
            zahl(t.gelesen),
            zahl(t.neu),
            zahl(t.vorhanden),
            zahl(t.abgelehnt)};
        for (int c = 0; c < zellen.size(); ++c) {
            auto* item = new QTableWidgetItem(zellen[c]);
            if (c >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table widget takes ownership of the item and deletes the one it replaces.
            ui->TabelleUebersicht->setItem(r, c, item);
        }
    }
    ui->TextHinweise->setPlainText(b.hinweise.join(u'\n'));
    // Points the model at the member, not at a local report, so the address stays valid while the
    // form lives. The cast holds because the constructor creates exactly this type.
    static_cast<AblehnungenModell*>(abgelehnt_)->setzen(&bericht_.ablehnungen);
    // The fifth column, the reason, is left out: it stretches over the remaining width.
    for (int c = 0; c < 4; ++c)
        ui->TabelleAbgelehnt->resizeColumnToContents(c);
    ui->BtnListeSpeichern->setEnabled(!b.tabellen.isEmpty() || !b.hinweise.isEmpty());

    const QString text = exchange::ergebnisZeile(b, quellenFehler_);
    ui->LabelErgebnis->setText(text);
    // import_ is empty after a cancelled or failed trial run and after a finished import, which
    // keeps the button locked whatever the report says.
    ui->BtnImportieren->setEnabled(import_ && exchange::importierbar(b, quellenFehler_));
}

// Runs the import that was tried. Returns false without a message when there is no valid trial
// run, and false after an error box when the import throws; import_ is then kept and the page
// still shows the trial run.
bool TImportFormular::BtnImportierenClick()
{
    if (!import_ || quellenFehler_)
        return false;
    // The rows read by the trial run serve as the total for the bar.
    const qint64 gesamt = bericht_.gelesen();
    QProgressDialog fortschritt(u"Die Daten werden importiert…"_s, u"Abbrechen"_s, 0, 1000, this);
    fortschritt.setWindowTitle(u"Daten importieren"_s);
    fortschritt.setWindowModality(Qt::WindowModal);
    fortschritt.setMinimumDuration(300);
    bool abgebrochen = false;
    exchange::ImportBericht ergebnis;
    try {
        ergebnis = import_->importieren([&](qint64 erledigt, qint64) {
            // With 4000 rows, 1500 done gives 375. The cap at 999 keeps the bar off its maximum,
            // where the box would reset and hide itself before the import has returned.
            if (gesamt > 0)
                fortschritt.setValue(int(std::min<qint64>(999, erledigt * 1000 / gesamt)));
            QCoreApplication::processEvents();
            abgebrochen = fortschritt.wasCanceled();
            return !abgebrochen;
        });
    } catch (const engine::DatabaseError& e) {
        fortschritt.reset();
        dbui::dialogs().message(MessageKind::Error, e.message(), {Button::Ok});
        return false;
    }
    fortschritt.reset();
    // Dropped before berichtZeigen(), which then locks the button: the same trial run cannot be
    // imported twice.
    import_.reset();
    bericht_ = ergebnis;
    berichtZeigen();
    ui->LabelErgebnis->setText(exchange::importiertZeile(ergebnis.neu()));
    // Sent before the message box, so connected slots run directly without waiting for the user to
    // confirm it.
    emit importiert();
    dbui::dialogs().message(MessageKind::Information, exchange::wurdenImportiertText(ergebnis.neu()),
                            {Button::Ok});
    return true;
}

void TImportFormular::listeSpeichern(const QString& datei) const
{
    QSaveFile f(datei);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // at any step leaves an existing list as it was. The chain stops at the first failing step,
    // whose error text goes into the exception.
    if (!f.open(QIODevice::WriteOnly) || f.write(bericht_.alsText().toUtf8()) < 0 || !f.flush() ||
        !f.commit())
        throw engine::DatabaseError(
            u"Die Liste konnte nicht gespeichert werden: %1"_s.arg(f.errorString()));
}

void TImportFormular::BtnListeSpeichernClick()
{
    const QString datei = QFileDialog::getSaveFileName(
        this, u"Liste speichern"_s,
        QDir(QStandardPaths::writableLocation(QStandardPaths::HomeLocation))
            .filePath(u"Probelauf.txt"_s),
        u"Textdateien (*.txt)"_s);
    if (!datei.isEmpty())
        listeSpeichern(datei);
}
