/*
 * Shows the stored month rows in a read-only grid, filters them to one year or none, and keeps a
 * row of sum labels lined up under the grid's columns. The filter is set on the data module's
 * shared month table, so the grid and the sums both follow it. A change of view or year first
 * applies the filter and then adds up the rows. One static table of summed columns drives both the
 * texts and the placing of the labels, which is repeated whenever the header, the scroll position
 * or the panel changes.
 */
#include "main/MonatsuebersichtSeite.h"

#include "data/DataMod.h"
#include "data/Festkomma.h"
#include "data/MonateUndJahre.h"
#include "dbui/Dialogs.h"
#include "dbui/Guard.h"
#include "dbui/controls/DBGrid.h"
#include "domain/Monat.h"
#include "reports/Report1.h"
#include "main/HauptFormular.h"
#include "ui_MonatsuebersichtSeite.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <array>
#include <functional>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

namespace {

// Ties a grid column, found by its field name, to the label under it and to the function that
// picks its figure out of the computed sums. `liter` switches the text from two decimals to none
// with " L".
struct Summenspalte {
    QString feld;
    QString label;
    std::function<double(const TMonatssummen&)> summe;
    bool liter = false;
};

// The summed columns, each with the label under it: the total, the cost kinds, the litres.
const QList<Summenspalte>& summenspalten()
{
    // Built once, at the first call, and shared from then on. The label names are matched to the
    // cost kinds purely by position, so both orders must change together.
    static const QList<Summenspalte> spalten = [] {
        // the labels under the cost kinds' columns, in the kinds' order
        static const std::array<const char*, data::anzahlKostenarten> labels{
            "TLblSummeReparaturkosten",     "TLblSummeReifenkosten",   "TLblSummeWartungskosten",
            "TLblSummeUntersuchungskosten", "TLblSummeBenzinkosten",   "TLblSummeSonstigeKosten1",
            "TLblSummeSonstigeKosten2",     "TLblSummeSonstigeKosten3"};
        QList<Summenspalte> out{{u"GesamtKosten"_s, u"TLblSummeGesamtKosten"_s,
                                 [](const TMonatssummen& s) { return s.GesamtKosten; }}};
        // `art` is captured by value because the function outlives the loop; a reference would
        // dangle.
        for (std::size_t art = 0; art < labels.size(); ++art)
            out.append({data::Kostenarten()[art].monatsFeld, QString::fromLatin1(labels[art]),
                        [art](const TMonatssummen& s) { return s.Kosten[art]; }});
        out.append({u"VerbrauchLiter"_s, u"TLblSummeVerbrauch"_s,
                    [](const TMonatssummen& s) { return s.VerbrauchLiter; }, true});
        return out;
    }();
    return spalten;
}

// Looks only among the panel's direct children. The callers use the result unchecked, so each
// label name in the table must exist directly in PanSummen of the form.
QLabel* summenLabel(const QWidget* panel, const Summenspalte& spalte)
{
    return panel->findChild<QLabel*>(spalte.label, Qt::FindDirectChildrenOnly);
}

} // namespace

TMonatsuebersichtSeite::TMonatsuebersichtSeite(THauptFormular& fenster, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TMonatsuebersichtSeite>()), fenster_(fenster)
{
    ui->setupUi(this);
    // The ids 0 and 1 given here are the values that itemIndex() returns and sichtAnwenden()
    // compares with.
    sicht_ = new QButtonGroup(this);
    sicht_->addButton(ui->RadioSichtAlle, 0);
    sicht_->addButton(ui->RadioSichtJahr, 1);
    ui->ComboBoxJahr->addItems(Jahresliste());
    // Filling an empty combo box selects its first entry; this takes the selection back. The
    // change handlers are connected further down, so none of this runs them.
    ui->ComboBoxJahr->setCurrentIndex(-1);
    ui->ComboBoxJahr->setEnabled(false);

    dbui::DBGrid* grid = ui->DBGrid1;
    grid->setAlwaysReadOnly(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (DataModule1)
        grid->setDataSource(DataModule1->TDataSrcMonatKosten);

    // the sums follow their columns when these are resized or scrolled
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { summenAusrichten(); });
    connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this,
            [this] { summenAusrichten(); });
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { summenAusrichten(); });
    // A plain widget has no signal for being resized or shown, so eventFilter() watches the panel
    // for both.
    ui->PanSummen->installEventFilter(this);

    // Switching the view toggles two buttons, the one left and the one chosen. Only the checked
    // one is acted on, so the filter and the sums run once per switch.
    connect(sicht_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            dbui::guarded([this] { RadioGrpSichtClick(); });
    });
    connect(ui->ComboBoxJahr, &QComboBox::currentIndexChanged, this,
            dbui::guard([this] { ComboBoxJahrChange(); }));
    connect(ui->TBtnLoeschen, &QPushButton::clicked, this,
            dbui::guard([this] { TBtnLoeschenClick(); }));
    connect(ui->TBitBtnMonatsuebersichtDrucken, &QPushButton::clicked, this,
            dbui::guard([this] { TBitBtnMonatsuebersichtDruckenClick(); }));
    connect(ui->TBitBtnMonatsuebersichtVorschau, &QPushButton::clicked, this,
            dbui::guard([this] { TBitBtnMonatsuebersichtVorschauClick(); }));
}

// Defined here, where the generated Ui class is complete, as the unique_ptr needs that to delete
// it.
TMonatsuebersichtSeite::~TMonatsuebersichtSeite() = default;

dbui::DBGrid* TMonatsuebersichtSeite::DBGrid1() const
{
    return ui->DBGrid1;
}
QGroupBox* TMonatsuebersichtSeite::RadioGrpSicht() const
{
    return ui->RadioGrpSicht;
}
QComboBox* TMonatsuebersichtSeite::ComboBoxJahr() const
{
    return ui->ComboBoxJahr;
}
QPushButton* TMonatsuebersichtSeite::TBtnLoeschen() const
{
    return ui->TBtnLoeschen;
}

QPushButton* TMonatsuebersichtSeite::TBitBtnMonatsuebersichtDrucken() const
{
    return ui->TBitBtnMonatsuebersichtDrucken;
}
QPushButton* TMonatsuebersichtSeite::TBitBtnMonatsuebersichtVorschau() const
{
    return ui->TBitBtnMonatsuebersichtVorschau;
}

void TMonatsuebersichtSeite::TBitBtnMonatsuebersichtDruckenClick()
{
    drucken(1);
}

void TMonatsuebersichtSeite::TBitBtnMonatsuebersichtVorschauClick()
{
    drucken(2);
}

// `modus` 1 prints and 2 previews; the leading 0 is the report kind of the month overview.
void TMonatsuebersichtSeite::drucken(int modus)
{
    ReportDruckenMitPruefung(0, modus);
}

// Gives -1 while no button is checked, which sichtAnwenden() treats like "Alle".
int TMonatsuebersichtSeite::itemIndex() const
{
    return sicht_->checkedId();
}

// An index without a button is ignored. Checking the button that is already checked toggles
// nothing, so the handler does not run again.
void TMonatsuebersichtSeite::setItemIndex(int index)
{
    if (QAbstractButton* button = sicht_->button(index))
        button->setChecked(true);
}

void TMonatsuebersichtSeite::jahrVorwaehlen(const QString& year)
{
    // With the signal blocked the table keeps its present filter; the year takes effect at the
    // next sichtAnwenden(), for example through a following setItemIndex(1).
    const QSignalBlocker block(ui->ComboBoxJahr);
    ui->ComboBoxJahr->setCurrentIndex(ui->ComboBoxJahr->findText(year));
}

// Needs the data module, which both callers check first. With view 1 and the year "2024" the
// filter becomes "AuswJahr = 2024" and `jahr_` 2024. `jahr_` is set last, so it keeps its former
// value if the table throws on the filter.
void TMonatsuebersichtSeite::sichtAnwenden()
{
    engine::Table* monat = DataModule1->TTblMonatKosten;
    if (itemIndex() == 1) {
        const QString jahr = ui->ComboBoxJahr->currentText();
        monat->setFilter(u"AuswJahr = "_s + jahr);
        monat->setFiltered(true);
        jahr_ = jahr.toInt();
    } else {
        monat->setFilter(QString());
        monat->setFiltered(false);
        jahr_.reset();
    }
}

void TMonatsuebersichtSeite::RadioGrpSichtClick()
{
    ui->ComboBoxJahr->setEnabled(itemIndex() == 1);
    if (!DataModule1)
        return;
    sichtAnwenden();
    MonatsuebersichtSummenZeigen();
}

void TMonatsuebersichtSeite::ComboBoxJahrChange()
{
    if (!DataModule1)
        return;
    // A year changed by code while "Alle" is in force also gets here; the view decides, so the
    // table then stays unfiltered.
    sichtAnwenden();
    MonatsuebersichtSummenZeigen();
}

void TMonatsuebersichtSeite::TBtnLoeschenClick()
{
    if (dbui::dialogs().message(MessageKind::Confirmation,
                                u"Möchten Sie die markierte Monatsauswertung wirklich löschen"_s,
                                {Button::Yes, Button::No}) == Button::Yes) {
        try {
            // only the current row, even when several rows are marked
            DataModule1->TTblMonatKosten->remove();
        } catch (const std::exception&) {
            dbui::dialogs().message(MessageKind::Error,
                                    u"Löschen der Monatsauswertung nicht möglich"_s, {Button::Ok});
        }
    }
    // Runs after a refusal or a failed deletion too, where it merely shows the sums of the
    // unchanged rows again.
    MonatsuebersichtSummenZeigen();
}

void TMonatsuebersichtSeite::MonatsuebersichtSummenZeigen()
{
    // Without an open table the labels keep their last texts.
    if (!DataModule1 || !DataModule1->TTblMonatKosten->isActive())
        return;
    const TMonatssummen summen = domain::monatsuebersichtSummen(*DataModule1->TTblMonatKosten);
    for (const Summenspalte& spalte : summenspalten()) {
        QLabel* label = summenLabel(ui->PanSummen, spalte);
        const double wert = spalte.summe(summen);
        label->setText(spalte.liter ? FestkommaText(wert, 0) + u" L"_s : FestkommaText(wert, 2));
    }
    summenAusrichten();
}

// Only watches: the event goes on to the panel, which still handles it normally.
bool TMonatsuebersichtSeite::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->PanSummen &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        summenAusrichten();
    return QWidget::eventFilter(watched, event);
}

// Works in the panel's coordinates. With the grid and panel both at left 10, a frame of 1 and a
// row indicator of 20, `links` is 21; subtracting the two left edges presumes that both share one
// parent.
void TMonatsuebersichtSeite::summenAusrichten()
{
    dbui::DBGrid* grid = ui->DBGrid1;
    const QHeaderView* header = grid->horizontalHeader();
    // the panel starts where the grid starts; the cells start after the row indicator
    const int links = grid->geometry().left() - ui->PanSummen->geometry().left() +
                      grid->frameWidth() + grid->verticalHeader()->width();
    const int hoehe = ui->PanSummen->height();
    int ersteSpalte = -1;
    for (const Summenspalte& spalte : summenspalten()) {
        const QString& feld = spalte.feld;
        QLabel* label = summenLabel(ui->PanSummen, spalte);
        int spalteNr = -1;
        // The column is looked up by field name each time, so the labels do not depend on a fixed
        // column order. A column without a field is skipped.
        for (int c = 0; c < grid->columnCount(); ++c)
            if (const engine::Field* f = grid->columnField(c); f && f->fieldName() == feld)
                spalteNr = c;
        if (spalteNr < 0) {
            label->hide();
            continue;
        }
        // First in the order of summenspalten(), so the total's column when the grid has it,
        // wherever it stands.
        if (ersteSpalte < 0)
            ersteSpalte = spalteNr;
        // The viewport position already includes scrolling: with `links` 21, a column at 100 and
        // 80 wide gets its label at 121, 76 wide. Scrolled 150 further, the column is at -50 and
        // the label at -29, cut off by the panel's edge.
        label->setGeometry(links + header->sectionViewportPosition(spalteNr), 0,
                           header->sectionSize(spalteNr) - 4, hoehe);
        label->show();
    }
    // "Summen:" stands right before the first summed column
    const int ende = ersteSpalte < 0 ? links : links + header->sectionViewportPosition(ersteSpalte);
    const int breite = ui->LblSummen->sizeHint().width();
    // With `ende` 121 and a width of 60 the caption starts at 55, leaving a gap of 6. When the
    // column is scrolled too far left, as with `ende` 40, the result of -26 is raised to 0 so that
    // the caption stays in view.
    ui->LblSummen->setGeometry(std::max(0, ende - breite - 6), 0, breite, hoehe);
}
