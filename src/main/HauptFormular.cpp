/*
 * Builds the main window and routes the user's actions to the tab pages, the navigator and the
 * dialogs. The constructor creates the pages first, because the menu connections use an action of
 * one of them, then the navigator, the menus and the tab guard; FormCreate() comes last. A tab
 * switch by the user passes PageCtrlMainChanging() before and PageCtrlMainChange() after it, a
 * switch by code only the latter. Closing goes through DatenSichernVorDemBeenden(), which posts or
 * drops pending records and can keep the window open.
 */
#include "main/HauptFormular.h"

#include "appointments/TerminFormular.h"
#include "data/DataMod.h"
#include "data/Kinds.h"
#include "data/MonateUndJahre.h"
#include "dbui/Dialogs.h"
#include "dbui/Guard.h"
#include "dbui/controls/DBEdit.h"
#include "dbui/controls/DBGrid.h"
#include "dbui/controls/DBLookupComboBox.h"
#include "dbui/controls/DBMemo.h"
#include "dbui/navigator/NavigatorBar.h"
#include "dbui/navigator/RecordNavigator.h"
#include "domain/Namen.h"
#include "engine/Errors.h"
#include "fleetcosts/FuhrparkKostenFormular.h"
#include "main/GuardedTabWidget.h"
#include "main/HistorieSeite.h"
#include "main/KostenSeite.h"
#include "main/MemoSeite.h"
#include "main/MonatsauswertungSeite.h"
#include "main/MonatsuebersichtSeite.h"
#include "main/StammdatenSeite.h"
#include "settings/Copyright.h"
#include "settings/EinstellungenFormular.h"
#include "settings/HilfeFormular.h"
#include "ui_HauptFormular.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QTabBar>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

THauptFormular* HauptFormular = nullptr;

THauptFormular::THauptFormular(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::THauptFormular>())
{
    ui->setupUi(this);
    HauptFormular = this;
    if (DataModule1)
        DataModule1->setHauptFormular(this);

    // Centred on the screen it opens on.
    if (const QScreen* screen = this->screen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // The order matters: connectMenus() takes the action NchstenTermin1 from the page stammdaten_,
    // which is null until createPages() has run.
    createPages();
    createNavigator();
    connectMenus();
    if (DataModule1) {
        connect(DataModule1, &TDataModule1::JahreGeaendert, this,
                dbui::guard([this] { JahreNeuEintragen(); }));
        const QList<std::pair<dbui::DBEdit*, QString>> kopf{
            {ui->DBEditKopfzeileIdentnr, u"IdentNummer"_s},
            {ui->DBEditKopfzeileBezeichnung1, u"Bezeichnung1"_s},
            {ui->DBEditKopfzeileGruppe, u"Gruppe"_s},
            {ui->DBEditKopfzeileStandort, u"Standort"_s}};
        // The four edits share one data source, so they follow the same current machine whichever
        // tab is open.
        for (const auto& [edit, field] : kopf) {
            edit->setDataSource(DataModule1->TDataSrcMain);
            edit->setDataField(field);
        }
    }
    // Asked only from requestCurrentIndex(), that is, for switches the user makes;
    // setCurrentWidget() calls in this class do not come through here.
    ui->PageCtrlMain->canChange = [this](int from, int to) {
        return PageCtrlMainChanging(from, to);
    };
    // Connected only now because PageCtrlMainChange() uses navigator_ and the pages: adding the
    // first tab already makes it current and would call the handler too early.
    connect(ui->PageCtrlMain, &QTabWidget::currentChanged, this,
            dbui::guard([this] { PageCtrlMainChange(); }));
    dbui::guarded([this] { FormCreate(); });
}

THauptFormular::~THauptFormular()
{
    // Both pointers are cleared only if they still name this window, so a window that has
    // registered itself since then keeps its entry.
    if (DataModule1 && DataModule1->hauptFormular() == this)
        DataModule1->setHauptFormular(nullptr);
    if (HauptFormular == this)
        HauptFormular = nullptr;
}

GuardedTabWidget* THauptFormular::PageCtrlMain() const
{
    return ui->PageCtrlMain;
}
QWidget* THauptFormular::TabStammDaten() const
{
    return stammdaten_;
}
QWidget* THauptFormular::TabMemo() const
{
    return memo_;
}
QWidget* THauptFormular::TabHistorie() const
{
    return historie_;
}
QWidget* THauptFormular::TabKosten() const
{
    return kosten_;
}
QWidget* THauptFormular::TabMonatsAuswertung() const
{
    return monatsauswertung_;
}
QWidget* THauptFormular::TabMonatsuebersicht() const
{
    return monatsuebersicht_;
}
QLabel* THauptFormular::TPanelStatus() const
{
    return ui->TPanelStatus;
}
QLabel* THauptFormular::TPanelMessage() const
{
    return ui->TPanelMessage;
}
QLabel* THauptFormular::TPanelFilter() const
{
    return ui->TPanelFilter;
}
QLabel* THauptFormular::TPaGlobalEdit() const
{
    return ui->TPaGlobalEdit;
}

void THauptFormular::createPages()
{
    QTabWidget* pages = ui->PageCtrlMain;
    // the memo indicator first: the memo page lights it as soon as it loads a memo
    memoLed_ = new QFrame(pages->tabBar());
    memoLed_->setObjectName(u"TPanMemoLED"_s);
    memoLed_->setFixedSize(8, 8);
    memoLed_->setFrameShape(QFrame::Box);
    memoLed_->setAutoFillBackground(true);
    memoAnzeigeSetzen(false);
    // The tab bar can move its tabs without this window being told; eventFilter() watches it to
    // move the indicator along.
    pages->tabBar()->installEventFilter(this);

    stammdaten_ = new TStammdatenSeite(pages);
    pages->addTab(stammdaten_, u"Stammdaten"_s);
    memo_ = new TMemoSeite(*this, pages);
    pages->addTab(memo_, u"Memo"_s);
    historie_ = new THistorieSeite(*this, pages);
    pages->addTab(historie_, u"Historie"_s);
    kosten_ = new TKostenSeite(*this, pages);
    pages->addTab(kosten_, u" Var. Kosten"_s);
    monatsauswertung_ = new TMonatsauswertungSeite(*this, pages);
    pages->addTab(monatsauswertung_, u"Monatsauswertung"_s);
    monatsuebersicht_ = new TMonatsuebersichtSeite(*this, pages);
    pages->addTab(monatsuebersicht_, u"Monatsübersicht"_s);
    // The casts give the list one element type, whatever button class each getter returns.
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(kosten_->TBtnVarKostenNeu()),
          static_cast<QAbstractButton*>(kosten_->TBtnVarKostenSpeichern()),
          static_cast<QAbstractButton*>(kosten_->TBtnVarKostenLoeschen()),
          static_cast<QAbstractButton*>(monatsauswertung_->TBtnMonatsauswertungSpeichern()),
          static_cast<QAbstractButton*>(monatsuebersicht_->TBtnLoeschen())})
        addModeBoundButton(button);
    pages->setStyleSheet(u"QTabBar::tab { min-width: 95px; }"_s);
    pages->tabBar()->setMouseTracking(true); // hot-tracking
    // Placed after the style sheet, whose minimum width changes the tab rectangles the position is
    // computed from.
    memoAnzeigePlatzieren();
}

// The frame fills itself with the palette's Window colour, so changing that one role switches the
// indicator: red when on, the application's button colour when off, which leaves only the box
// outline standing out.
void THauptFormular::memoAnzeigeSetzen(bool memoVorhanden)
{
    QPalette palette = memoLed_->palette();
    palette.setColor(QPalette::Window, memoVorhanden
                                           ? QColor(Qt::red)
                                           : QApplication::palette().color(QPalette::Button));
    memoLed_->setPalette(palette);
}

// The indicator sits in the tab row, just left of the caption "Memo".
void THauptFormular::memoAnzeigePlatzieren()
{
    const QTabBar* bar = ui->PageCtrlMain->tabBar();
    const int index = ui->PageCtrlMain->indexOf(memo_);
    // While createPages() is still adding tabs, memo_ may not be among them yet; indexOf() then
    // gives -1 and there is no place to compute.
    if (index < 0)
        return;
    const QRect tab = bar->tabRect(index);
    // The indicator is a child of the tab bar, so tabRect() needs no conversion. A tab with left
    // edge 100, top 0 and height 24 has its centre at y 11; the 8-pixel square goes to x 108 and y
    // 11 - 4 = 7.
    memoLed_->move(tab.left() + 8, tab.center().y() - memoLed_->height() / 2);
    memoLed_->raise();
}

// Only looks on: the tab bar still gets these events, since the result is that of the base class
// and not a "handled" from here.
bool THauptFormular::eventFilter(QObject* watched, QEvent* event)
{
    if (memoLed_ && watched == ui->PageCtrlMain->tabBar() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
         event->type() == QEvent::LayoutRequest))
        memoAnzeigePlatzieren();
    return QMainWindow::eventFilter(watched, event);
}

void THauptFormular::connectMenus()
{
    connect(ui->Terminverwaltung, &QAction::triggered, this,
            dbui::guard([this] { TerminverwaltungClick(); }));
    connect(ui->MaschinenparkKosten1, &QAction::triggered, this,
            dbui::guard([this] { MaschinenparkKosten1Click(); }));

    connect(ui->TBitBtnEnde, &QPushButton::clicked, this,
            dbui::guard([this] { TBitBtnEndeClick(); }));
    connect(ui->Beenden1, &QAction::triggered, this, dbui::guard([this] { Beenden1Click(); }));
    connect(ui->Copyright1, &QAction::triggered, this, dbui::guard([this] { Copyright1Click(); }));
    // Tied to aboutToShow, so the handler can set the state of the items before the user sees the
    // menu; the same goes for "Bearbeiten" below.
    connect(ui->Datei1, &QMenu::aboutToShow, this, dbui::guard([this] { Datei1Click(); }));
    const QList<std::pair<QAction*, void (THauptFormular::*)()>> dateiItems{
        {ui->DatenImportieren1, &THauptFormular::DatenImportieren1Click},
        {ui->ImportRueckgaengig1, &THauptFormular::ImportRueckgaengig1Click},
        {ui->Beispielpark1, &THauptFormular::Beispielpark1Click},
        {ui->Datensicherung1, &THauptFormular::Datensicherung1Click},
        {ui->DatensicherungZurueckspielen1, &THauptFormular::DatensicherungZurueckspielen1Click}};
    // The init capture copies the member pointer out of the structured binding, which a plain
    // capture may name only from C++20 on. The copy also outlives the local list.
    for (const auto& [item, handler] : dateiItems)
        connect(item, &QAction::triggered, this,
                dbui::guard([this, handler = handler] { (this->*handler)(); }));
    connect(ui->Einstellungen1, &QAction::triggered, this,
            dbui::guard([this] { Einstellungen1Click(); }));
    connect(ui->ErsteSchritte1, &QAction::triggered, this,
            dbui::guard([this] { ErsteSchritte1Click(); }));
    connect(ui->Bearbeiten1, &QMenu::aboutToShow, this,
            dbui::guard([this] { Bearbeiten1Click(); }));
    connect(ui->Ausschneiden1, &QAction::triggered, this,
            dbui::guard([this] { Ausschneiden1Click(); }));
    connect(ui->Kopieren1, &QAction::triggered, this, dbui::guard([this] { Kopieren1Click(); }));
    connect(ui->Einfgen1, &QAction::triggered, this, dbui::guard([this] { Einfgen1Click(); }));
    connect(ui->Gruppe, &QAction::triggered, this, dbui::guard([this] { GruppeClick(); }));
    connect(ui->Standort1, &QAction::triggered, this, dbui::guard([this] { Standort1Click(); }));
    connect(stammdaten_->NchstenTermin1(), &QAction::triggered, this,
            dbui::guard([this] { NchstenTermin1Click(); }));
    connect(ui->GruppeStandort1, &QAction::triggered, this,
            dbui::guard([this] { GruppeStandort1Click(); }));
    const QList<std::pair<QAction*, dbui::NavButton>> navigatorItems{
        {ui->Suchen1, dbui::NavButton::nbSearch},
        {ui->Weitersuchen1, dbui::NavButton::nbSearchNext},
        {ui->InkrSucheneinaus1, dbui::NavButton::nbSearchInc},
        {ui->Lesezeichensetzen1, dbui::NavButton::nbSetBookmark},
        {ui->Lesezeichenverwaltung1, dbui::NavButton::nbGotoBookmark},
        {ui->Filtereinaus1, dbui::NavButton::nbActiveFilter}};
    // These items run the navigator's own functions instead of handlers of this window. The
    // modifier keys are read at the moment of the click, and navigator_ is looked up then too.
    for (const auto& [item, function] : navigatorItems)
        connect(item, &QAction::triggered, this, [this, function = function] {
            navigator_->execute(function, QGuiApplication::queryKeyboardModifiers());
        });
}

void THauptFormular::FormCreate()
{
    StartVerzeichnis = QDir::currentPath();
    ui->PageCtrlMain->setCurrentWidget(stammdaten_);
    FilterName.clear();
    // Year and month are both taken from this one reading of the clock, so the preselected month
    // and year belong together even if the program starts at midnight on the last day of a month.
    StartDatum = QDate::currentDate();
    StartJahrText = QString::number(StartDatum.year());
    StartMonatName = Monatsname(StartDatum.month());
    monatsuebersicht_->setItemIndex(0);
    kosten_->setItemIndex(0);
    kosten_->jahrVorwaehlen(StartJahrText);
    monatsuebersicht_->jahrVorwaehlen(StartJahrText);
    monatsauswertung_->vorwaehlen(StartDatum.month(), StartJahrText);
    applySettings();
    stammdaten_->setItemIndex(0);
    // Comes last, so that recording of changes begins after the start values have been set.
    AenderungenVerfolgen();
}

// The captions the user named in the settings; applied at creation and when the data are
// read anew. The names stay those of this moment until the next, whatever the settings
// window stores meanwhile (it asks for a restart).
void THauptFormular::applySettings()
{
    // With the settings table closed, namen_ and the captions stay as they are.
    if (!DataModule1 || !DataModule1->TTblEinstellungenAllgem->isActive())
        return;
    namen_ = domain::namenLesen(*DataModule1->TTblEinstellungenAllgem);
    // Free appointments (1 to 3) and free fields (1 to 10) are counted from 1, the cost kinds
    // below from 0.
    for (int i = 1; i <= 3; ++i)
        stammdaten_->LabelFreierTermin(i)->setText(namen_.freierTermin(i));
    for (int i = 1; i <= 10; ++i)
        stammdaten_->LblFreifeld(i)->setText(namen_.freiesFeld(i));

    // A cost kind without a name of its own keeps the label it already has.
    for (int art = 0; art < data::anzahlKostenarten; ++art)
        if (const QString& name = namen_.kostenarten[std::size_t(art)]; !name.isEmpty())
            monatsauswertung_->kostenartLabel(art)->setText(name);
    // The field titles come before the grids, which are then told to refresh their columns.
    domain::feldtitelSetzen(*DataModule1, namen_);
    for (dbui::DBGrid* grid :
         {kosten_->TDBGridVarKosten(), historie_->DBGridHistorie(), monatsuebersicht_->DBGrid1()})
        grid->refreshColumns();
}

void THauptFormular::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window is shown again, but FormShow() must run once. The
    // flag is set before the call, so a show event arriving while FormShow() is still running does
    // not start it again.
    if (!shown_) {
        shown_ = true;
        dbui::guarded([this] { FormShow(); });
    }
}

void THauptFormular::closeEvent(QCloseEvent* event)
{
    // With Verwerfen the function has no path to false, so a forced close goes through; otherwise
    // a record the user wants to keep stops the close here.
    if (!DatenSichernVorDemBeenden(schliessenErzwungen_ ? BeimBeenden::Verwerfen
                                                        : BeimBeenden::Fragen)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// Tries to post each open record in turn. Posting is not undone as a whole: if the cost line goes
// through and the machine is then refused and kept, the cost line stays posted although the
// program does not end.
bool THauptFormular::DatenSichernVorDemBeenden(BeimBeenden wie)
{
    const bool fragen = wie == BeimBeenden::Fragen;
    if (!DataModule1)
        return true;
    // details before their machine: a machine post must not carry a refused line along
    const QList<std::pair<engine::Table*, QWidget*>> tabellen{
        {DataModule1->TTblVarKosten, kosten_},
        {DataModule1->TTblHistorie, historie_},
        {DataModule1->TTblMain, stammdaten_}};
    for (const auto& [tabelle, seite] : tabellen) {
        if (!tabelle->isActive() || !tabelle->isEditing())
            continue;
        try {
            tabelle->post(); // runs the controls' record updaters first
            // A successful post goes on to the next table; everything below the catch blocks deals
            // with a refused record.
            continue;
        } catch (const engine::SilentAbort&) {
            // a record rule refused and has said why
        } catch (const engine::DatabaseError& fehler) {
            if (fragen)
                dbui::dialogs().message(MessageKind::Error, fehler.message(), {Button::Ok});
        }
        // The question is asked only for Fragen: Behalten is decided before it, and Verwerfen
        // makes the whole expression false. Any answer but Yes keeps the record.
        const bool behalten =
            wie == BeimBeenden::Behalten ||
            (fragen && dbui::dialogs().message(MessageKind::Confirmation,
                                               u"Änderungen verwerfen und beenden?"_s,
                                               {Button::Yes, Button::No}) != Button::Yes);
        if (behalten) {
            // Brings up the page of the refused record without asking canChange, which could
            // otherwise hold the user on another tab.
            if (ui->PageCtrlMain->currentWidget() != seite)
                ui->PageCtrlMain->setCurrentWidget(seite);
            return false;
        }
        // Needed before the next table's turn: without it the refused record would stay in edit
        // state when the window closes.
        tabelle->cancel(); // the controls follow the cancel and drop what was typed
    }
    return true;
}

void THauptFormular::TBitBtnEndeClick()
{
    // Yes only requests the close; closeEvent() can still turn it down because of a refused
    // record.
    if (dbui::dialogs().message(MessageKind::Confirmation, u"Möchten Sie das Programm beenden"_s,
                                {Button::Yes, Button::No}) == Button::Yes)
        close();
}

// Only a new, unsaved record holds the user on its tab; changes to an existing one (state Edit) do
// not. On false, requestCurrentIndex() leaves the current tab as it is.
bool THauptFormular::PageCtrlMainChanging(int from, int to)
{
    Q_UNUSED(to);
    bool allowed = true;
    const QWidget* leaving = ui->PageCtrlMain->widget(from);
    if (!DataModule1)
        return true;
    if (leaving == stammdaten_ && DataModule1->TTblMain->state() == engine::TableState::Insert) {
        dbui::dialogs().message(
            MessageKind::Warning,
            u"Bitte speichern Sie zunächst die neue Maschine ab (Haken-Symboltaste) "
            "oder verwerfen Sie die Daten (X-Symboltaste)."_s,
            {Button::Ok});
        allowed = false;
    }
    if (leaving == kosten_ && DataModule1->TTblVarKosten->state() == engine::TableState::Insert) {
        dbui::dialogs().message(MessageKind::Warning,
                                u"Bitte speichern Sie zunächst den neuen Kostendatensatz ab "
                                "(Speichern-Taste) oder verwerfen Sie die Daten (Löschen-Taste)."_s,
                                {Button::Ok});
        allowed = false;
    }
    return allowed;
}

// Runs after every real change of tab, by user or by code, and sets the navigator and the focus to
// suit the new page.
void THauptFormular::PageCtrlMainChange()
{
    using dbui::NavButton;
    const QWidget* page = ui->PageCtrlMain->currentWidget();
    // only the short-cuts: the bar's buttons and the menu items go on working
    auto keys = [this](bool searchInc, bool dup, bool del, bool ins) {
        navigator_->setKeyEnabled(NavButton::nbSearchInc, searchInc);
        navigator_->setKeyEnabled(NavButton::nbDupRecord, dup);
        navigator_->setKeyEnabled(NavButton::nbDelete, del);
        navigator_->setKeyEnabled(NavButton::nbInsert, ins);
    };
    if (page == stammdaten_) {
        navigator_->setBarEnabled(true);
        keys(true, true, true, true);
    } else if (page == memo_) {
        navigator_->setBarEnabled(true);
        // The arguments stand for incremental search, duplicate, delete and insert, in this order;
        // on the memo page only the search key stays on.
        keys(true, false, false, false);
        memo_->EditDBMemo()->setFocus();
    } else if (page == historie_ || page == kosten_) {
        navigator_->setBarEnabled(true);
        keys(false, false, false, false);
        if (page == kosten_)
            kosten_->TDBGridVarKosten()->setFocus();
        else
            historie_->DBGridHistorie()->setFocus();
    } else {
        // the month tabs compute for one machine: no moving away from it there
        navigator_->setBarEnabled(false);
        if (page == monatsauswertung_) {
            // The same call as in kostenSichtAlle(): the cost page goes back to its first view
            // before the evaluation is computed.
            kosten_->setItemIndex(0);
            monatsauswertung_->MonatsauswertungBerechnen();
        } else {
            monatsuebersicht_->MonatsuebersichtSummenZeigen();
        }
    }
}

void THauptFormular::Copyright1Click()
{
    // The windows behind these menu items are global pointers that this class does not create;
    // while one is null, its item does nothing.
    if (Copyright)
        Copyright->exec();
}

void THauptFormular::TerminverwaltungClick()
{
    if (TerminFormular)
        TerminFormular->exec();
}

void THauptFormular::MaschinenparkKosten1Click()
{
    TFuhrparkKostenFormular* fenster = FuhrparkKostenFormular;
    if (!fenster)
        return;
    // The window object is used again on each call, so the filter of the previous opening has to
    // go first. Both stay empty when no filter is on or the user switches it off.
    fenster->FilterFeld.clear();
    fenster->FilterWert.clear();
    if (navigator_->isFilterActive()) {
        const Button antwort = dbui::dialogs().message(
            MessageKind::Warning,
            u"ACHTUNG - der eingeschaltete Filter beeinflußt die Daten im folgenden Formular.\r"
            "Wenn dieses von Ihnen nicht beabsichtigt ist, sollte der Filter ausgeschaltet "
            "werden.\r"
            "Möchten Sie den Filter jetzt ausschalten?"_s,
            {Button::Yes, Button::No});
        if (antwort == Button::Yes) {
            // Reached only with the filter on, so the on/off function of the navigator switches it
            // off here.
            Filtereinaus1Click();
        } else {
            // every machine passing the filter shares the current machine's values
            fenster->FilterFeld = ui->TPanelFilter->text();
            const engine::Table* maschinen = DataModule1->TTblMain;
            const QString gruppe = maschinen->fieldByName(u"Gruppe"_s)->asString();
            const QString standort = maschinen->fieldByName(u"Standort"_s)->asString();
            // The text of the status panel serves as the name of the filter. With
            // "Gruppe+Standort", group "Bagger" and site "Halle 2" give the value "Bagger+Halle
            // 2"; with a text that matches none of the three, FilterWert stays empty.
            if (fenster->FilterFeld == u"Gruppe"_s)
                fenster->FilterWert = gruppe;
            else if (fenster->FilterFeld == u"Standort"_s)
                fenster->FilterWert = standort;
            else if (fenster->FilterFeld == u"Gruppe+Standort"_s)
                fenster->FilterWert = gruppe + u'+' + standort;
        }
    }
    fenster->exec();
}

void THauptFormular::Filtereinaus1Click()
{
    navigator_->execute(dbui::NavButton::nbActiveFilter, QGuiApplication::queryKeyboardModifiers());
}

void THauptFormular::Einstellungen1Click()
{
    if (EinstellungenFormular)
        EinstellungenFormular->exec();
}

void THauptFormular::ErsteSchritte1Click()
{
    if (HilfeFormular)
        HilfeFormular->zeigen();
}

void THauptFormular::addModeBoundButton(QAbstractButton* button)
{
    // The list holds plain pointers and does not own the buttons, so a registered button has to
    // live as long as the list is used. Its state is set at once and need not wait for the next
    // change of mode.
    modeBoundButtons_.append(button);
    button->setEnabled(inChangeMode());
}

void THauptFormular::zeigeStammdaten()
{
    // Switches without asking canChange, so the record rules reach this page even from a tab the
    // user may not leave; PageCtrlMainChange() still follows if the tab changes.
    ui->PageCtrlMain->setCurrentWidget(stammdaten_);
}

void THauptFormular::fokusIdentNr()
{
    // Sets the focus only; bringing the page to the front is the work of zeigeStammdaten().
    stammdaten_->EditIdentNr()->setFocus();
}

void THauptFormular::fokusKostenSpalte(const QString& field)
{
    // As with fokusIdentNr(), the current tab is not changed here.
    kosten_->TDBGridVarKosten()->setFocus();
    TKostenSeite::GridSpalteWaehlen(*kosten_->TDBGridVarKosten(), field);
}

QString THauptFormular::gruppeText() const
{
    // The text the box shows right now, which can differ from the field value in the table while
    // the record is being edited.
    return stammdaten_->DBLkpCmbBoxGruppe()->currentText();
}

QString THauptFormular::standortText() const
{
    return stammdaten_->DBLkpCmbBoxStandort()->currentText();
}

void THauptFormular::kostenSichtAlle()
{
    kosten_->setItemIndex(0);
}

QString THauptFormular::freierTerminName(int n) const
{
    // Answers from the names applySettings() last read, so it agrees with the captions on the
    // page; n counts from 1.
    return namen_.freierTermin(n);
}
