/*
 * Shows the current machine's history rows in a grid and lets the user add, save, delete and print
 * them or link a file to them. The handlers keep no state of their own: they work on DataModule1's
 * shared TTblHistorie, and whether that table is in Insert, Browse or editing decides what a click
 * does. A new row stays pending until Save posts it or until a picture or document is linked, as
 * anhangWaehlen posts the row itself. Failed posts and deletes become message boxes here; what
 * escapes the handlers goes to the guard wrapped around each click.
 */
#include "main/HistorieSeite.h"

#include "data/DataMod.h"
#include "dbui/Dialogs.h"
#include "dbui/Guard.h"
#include "dbui/controls/DBGrid.h"
#include "reports/Report1.h"
#include "main/HauptFormular.h"
#include "main/KostenSeite.h"
#include "ui_HistorieSeite.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

THistorieSeite::THistorieSeite(THauptFormular& fenster, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::THistorieSeite>()), fenster_(fenster)
{
    ui->setupUi(this);
    // The page can be built without a data module; the grid then simply has no source.
    if (DataModule1)
        ui->DBGridHistorie->setDataSource(DataModule1->DataSrcHistorie);
    ui->DBGridHistorie->horizontalHeader()->setSectionsMovable(false);

    connect(ui->BtnHistorieNeu, &QPushButton::clicked, this,
            dbui::guard([this] { BtnHistorieNeuClick(); }));
    connect(ui->BtnHistorieSpeichern, &QPushButton::clicked, this,
            dbui::guard([this] { BtnHistorieSpeichernClick(); }));
    connect(ui->BtnHistorieLoeschen, &QPushButton::clicked, this,
            dbui::guard([this] { BtnHistorieLoeschenClick(); }));
    connect(ui->BtnHistorieBildNeu, &QPushButton::clicked, this,
            dbui::guard([this] { BtnHistorieBildNeuClick(); }));
    connect(ui->BtnHistorieDokumentNeu, &QPushButton::clicked, this,
            dbui::guard([this] { BtnHistorieDokumentNeuClick(); }));
    connect(ui->BtnHistorieDokumentOeffnen, &QPushButton::clicked, this,
            dbui::guard([this] { BtnHistorieDokumentOeffnenClick(); }));
    connect(ui->BitBtnHistorieDrucken, &QPushButton::clicked, this,
            dbui::guard([this] { BitBtnHistorieDruckenClick(); }));
    connect(ui->BitBtnHistorieVorschau, &QPushButton::clicked, this,
            dbui::guard([this] { BitBtnHistorieVorschauClick(); }));
}

// Defined here because the header only declares Ui::THistorieSeite, and unique_ptr needs the
// complete type to delete it.
THistorieSeite::~THistorieSeite() = default;

dbui::DBGrid* THistorieSeite::DBGridHistorie() const
{
    return ui->DBGridHistorie;
}

QPushButton* THistorieSeite::BitBtnHistorieDrucken() const
{
    return ui->BitBtnHistorieDrucken;
}
QPushButton* THistorieSeite::BitBtnHistorieVorschau() const
{
    return ui->BitBtnHistorieVorschau;
}

void THistorieSeite::BitBtnHistorieDruckenClick()
{
    drucken(1);
}

void THistorieSeite::BitBtnHistorieVorschauClick()
{
    drucken(2);
}

// modus is 1 for printing and 2 for the preview, and is handed on unchanged.
void THistorieSeite::drucken(int modus)
{
    ReportDruckenMitPruefung(6, modus);
}

QString THistorieSeite::OpenDialogBild()
{
    return u"*.jpg (*.jpg)"_s;
}

QString THistorieSeite::OpenDialogSchadensmanagement()
{
    return u"*.pdf (*.pdf)"_s;
}

// Only the last three characters count: "motor.jpg" is a picture, while "motor.jpeg" ends in "PEG"
// and is a text, as is an empty value. The result also serves as an index into the questions in
// anhangWaehlen.
THistorieSeite::Anhang THistorieSeite::anhangArt(const QString& info)
{
    const QString ende = info.right(3).toUpper();
    if (ende == u"JPG"_s)
        return Anhang::Bild;
    if (ende == u"PDF"_s)
        return Anhang::Dokument;
    return Anhang::Text;
}

// The row is only opened here, dated today; it is stored when Save or anhangWaehlen posts it.
void THistorieSeite::BtnHistorieNeuClick()
{
    try {
        engine::Table* historie = DataModule1->TTblHistorie;
        historie->append();
        historie->fieldByName(u"Datum"_s)->setAsDate(QDate::currentDate());
        ui->DBGridHistorie->setFocus();
        TKostenSeite::GridSpalteWaehlen(*ui->DBGridHistorie, u"Datum"_s);
    } catch (const std::exception&) {
        dbui::dialogs().message(MessageKind::Error,
                                u"Einfügen eines Historiendatensatzes nicht möglich"_s,
                                {Button::Ok});
    }
}

void THistorieSeite::BtnHistorieSpeichernClick()
{
    engine::Table* historie = DataModule1->TTblHistorie;
    if (!historie->isEditing())
        return;
    try {
        historie->post();
    } catch (const std::exception&) {
        dbui::dialogs().message(MessageKind::Error,
                                u"Speichern des Historiendatensatzes nicht möglich"_s,
                                {Button::Ok});
    }
}

void THistorieSeite::BtnHistorieLoeschenClick()
{
    engine::Table* historie = DataModule1->TTblHistorie;
    // A new row that was never posted is just dropped, with no question asked; remove() is for
    // stored rows.
    if (historie->state() == engine::TableState::Insert) {
        historie->cancel();
        return;
    }
    if (dbui::dialogs().message(MessageKind::Confirmation,
                                u"Möchten Sie den markierten Historiendatensatz wirklich löschen"_s,
                                {Button::Yes, Button::No}) != Button::Yes)
        return;
    try {
        historie->remove();
    } catch (const std::exception&) {
        dbui::dialogs().message(MessageKind::Error,
                                u"Löschen des Historiendatensatzes nicht möglich"_s, {Button::Ok});
    }
}

void THistorieSeite::BtnHistorieBildNeuClick()
{
    anhangWaehlen({OpenDialogBild(),
                   u"Bitte legen Sie zunächst mit dem \"Neu\"-Knopf einen Historiendatensatz für "
                   "dieses Fahrzeuge an, bevor Sie diesem ein Bild zuordnen"_s,
                   u"Fehler beim Speichern des Bildpfades."_s});
}

void THistorieSeite::BtnHistorieDokumentNeuClick()
{
    anhangWaehlen({OpenDialogSchadensmanagement(),
                   u"Bitte legen Sie zunächst mit dem \"Neu\"-Knopf einen Historiendatensatz für "
                   "dieses Fahrzeuge an, bevor Sie diesem ein Dokument zuordnen"_s,
                   u"Fehler beim Speichern des Dokumentenpfades."_s});
}

// Both attach buttons end up here; befehl carries only what differs between them, the filter and
// two messages. The check for a row, the file choice, the question about an old link and the
// length check all come before the row is touched, so leaving at one of them changes nothing in
// it.
void THistorieSeite::anhangWaehlen(const Anhangbefehl& befehl)
{
    engine::Table* historie = DataModule1->TTblHistorie;
    // a pending new row counts as the machine's row
    if (historie->state() != engine::TableState::Insert && historie->isEmpty()) {
        dbui::dialogs().message(MessageKind::Information, befehl.keinDatensatz, {Button::Ok});
        return;
    }

    // The dialog may move the working directory to the chosen file's folder; the rest of the
    // program expects the directory of the start, so it goes back on every way out.
    struct Zurueck {
        // A reference, so StartVerzeichnis is read when the object is destroyed. The object has to
        // exist before the dialog opens, or the return after a cancelled dialog would skip the way
        // back.
        const QString& verzeichnis;
        ~Zurueck() { QDir::setCurrent(verzeichnis); }
    } zurueck{fenster_.StartVerzeichnis};

    const QString pfad = dbui::dialogs().openFileName(this, befehl.filter);
    if (pfad.isEmpty())
        return;
    try {
        engine::Field* info = historie->fieldByName(u"Info"_s);
        const QString alt = info->asString();
        if (!alt.isEmpty()) {
            // Indexed by the Anhang value of the old content (Bild 0, Dokument 1, Text 2), so the
            // order must follow the enum. The question concerns what is being replaced, not what
            // was chosen: picking a picture for a row that holds "x.pdf" asks about the document.
            static const QString fragen[] = {
                u"Dem markierten Historiendatensatz ist bereits ein Bild zugeordnet - möchten "
                "Sie das Bild wirklich ersetzten"_s,
                u"Dem markierten Historiendatensatz ist bereits ein Dokument zugeordnet - "
                "möchten Sie das Dokument wirklich ersetzten"_s,
                u"Dem markierten Historiendatensatz ist bereits ein Text zugeordnet - möchten "
                "Sie den Text wirklich ersetzten"_s};
            if (dbui::dialogs().message(MessageKind::Confirmation, fragen[int(anhangArt(alt))],
                                        {Button::Yes, Button::No}) != Button::Yes)
                return;
        }
        // a cut path would be a broken link
        if (pfad.size() > maxPfadLaenge) {
            // A path of 255 characters still passes, one of 256 is refused.
            dbui::dialogs().message(
                MessageKind::Error,
                u"Der Pfad der gewählten Datei ist länger als %1 Zeichen und kann nicht "
                "gespeichert werden. Bitte wählen Sie eine Datei mit einem kürzeren Pfad."_s.arg(
                    maxPfadLaenge),
                {Button::Ok});
            return;
        }
        // A row in Insert or already being edited keeps its state; its other unsaved values are
        // then stored together with the path by the post below.
        if (historie->state() == engine::TableState::Browse)
            historie->edit();
        info->setAsString(pfad);
        historie->post();
    } catch (const std::exception&) {
        dbui::dialogs().message(MessageKind::Error, befehl.fehler, {Button::Ok});
    }
}

void THistorieSeite::BtnHistorieDokumentOeffnenClick()
{
    try {
        const QString info = DataModule1->TTblHistorie->fieldByName(u"Info"_s)->asString();
        // The extension plays no part: a value naming an existing file is opened, while a plain
        // text, a folder or a file that has since been moved leads to the message below.
        if (!info.isEmpty() && QFileInfo(info).isFile()) {
            // the viewer runs on its own; whether it started is the desktop's business
            dbui::dialogs().openWithViewer(info);
            return;
        }
        dbui::dialogs().message(MessageKind::Information,
                                u"Dem markierten Historiendatensatz wurde kein Bild/Dokument "
                                "zugeordnet bzw. das Bild/Dokument wurde nicht gefunden"_s,
                                {Button::Ok});
    } catch (const std::exception&) {
        dbui::dialogs().message(MessageKind::Error, u"Fehler beim Öffnen des Bild/Dokuments."_s,
                                {Button::Ok});
    }
}
