/*
 * Builds the report designer's dialog and keeps page, preview, property panel, title and status
 * line in step with one project. Menu actions and dropped names change the project through
 * editor_; its changed signal then rebuilds the scene, the title and, if visible, the preview. The
 * scene's focusChanged signal chooses what the panel and the status line show. Construction order
 * matters: first the values, then the loaded project, then the widgets and menus that read both,
 * and the links to editor and scene last. The zoom either follows the view's width or stays where
 * the user put it, with fitWidth_ telling which.
 */
#include "reportengine/designer/DesignerWindow.h"

#include "reportengine/designer/PagePreview.h"
#include "reportengine/designer/PageScene.h"
#include "reportengine/designer/PropertyPanel.h"

#include <QAction>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace reportengine::designer {

namespace {

// Screen pixels per 0.01 mm at zoom 1: the paper at its real size on a 96 dpi screen.
constexpr double PixelsPerHmm = 96.0 / 2540.0;

// The list of what the report offers; a drag carries the name and whether it is a field.
class NameTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // The payload is the name, a line break and the kind, in UTF-8: a field called Ort travels as
    // "Ort\nfield". Group headings have no parent and yield nullptr, for which Qt starts no drag.
    // Only the first of the dragged items counts.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        if (items.isEmpty() || !items.first()->parent())
            return nullptr;
        auto* data = new QMimeData;
        const bool field = items.first()->data(0, Qt::UserRole).toBool();
        data->setData(
            NameMimeType,
            (items.first()->text(0) + u'\n' + (field ? u"field"_s : u"variable"_s)).toUtf8());
        return data;
    }
    QStringList mimeTypes() const override { return {NameMimeType}; }
};

} // namespace

DesignerWindow::DesignerWindow(const DesignerRequest& request, QWidget* parent)
    : QDialog(parent), request_(request)
{
    setObjectName(u"ReportDesigner"_s);
    setModal(true);
    setSizeGripEnabled(true);
    for (const auto& [name, value] : request.variables)
        values_.variables.set(name, value);
    for (const auto& [name, value] : request.fields)
        values_.fields.set(name, value);

    // The project is loaded before the scene is built on the editor, and before the changed signal
    // is connected, because that handler uses widgets which do not exist yet at this point.
    editor_ = new ProjectEditor(Project{}, this);
    loadStart();
    scene_ = new PageScene(*editor_, values_, this);

    view_ = new QGraphicsView(scene_);
    view_->setObjectName(u"Seite"_s);
    view_->setAccessibleName(u"Seite"_s);
    view_->setDragMode(QGraphicsView::RubberBandDrag);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setRenderHint(QPainter::TextAntialiasing);
    view_->setAcceptDrops(true);
    view_->setBackgroundBrush(palette().dark());

    // Widgets created here without a parent get their owner when they are put into a scroll area,
    // the stack, the splitter or the layout.
    preview_ = new PagePreview;
    auto* previewScroll = new QScrollArea;
    previewScroll->setWidget(preview_);
    previewScroll->setAlignment(Qt::AlignHCenter);
    stack_ = new QStackedWidget;
    // The order fixes the indexes used elsewhere: 0 is the editable page, 1 the preview.
    stack_->addWidget(view_);
    stack_->addWidget(previewScroll);

    names_ = new NameTree;
    names_->setObjectName(u"VariablenUndFelder"_s);
    names_->setAccessibleName(u"Variablen und Felder"_s);
    names_->setHeaderLabels({u"Name"_s, u"Aktueller Wert"_s});
    names_->setDragEnabled(true);
    names_->setDragDropMode(QAbstractItemView::DragOnly);
    names_->setRootIsDecorated(true);
    fillNames();
    // Activating an entry inserts the name without a position, unlike a drop, which passes the
    // point where it landed. Group headings have no parent and are passed over.
    connect(names_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (item->parent())
            insertName(item->text(0), item->data(0, Qt::UserRole).toBool());
    });

    panel_ = new PropertyPanel(*editor_);
    auto* panelScroll = new QScrollArea;
    panelScroll->setWidget(panel_);
    panelScroll->setWidgetResizable(true);
    panelScroll->setMinimumWidth(280);

    auto* splitter = new QSplitter;
    splitter->addWidget(names_);
    splitter->addWidget(stack_);
    splitter->addWidget(panelScroll);
    // Extra width goes to the middle pane, so the name list and the panel keep their sizes when
    // the window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 700, 320});

    status_ = new QLabel;
    status_->setObjectName(u"Status"_s);
    auto* statusBar = new QStatusBar;
    statusBar->addWidget(status_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* menuBar = new QMenuBar;
    layout->setMenuBar(menuBar);
    layout->addWidget(splitter, 1);
    layout->addWidget(statusBar);
    // Needs the layout's menu bar and the loaded project, whose type decides whether the column
    // and band entries exist.
    buildMenus();

    // A hidden preview is left stale to spare its layout on every edit; setPreviewShown()
    // refreshes it before it comes up.
    connect(editor_, &ProjectEditor::changed, this, [this] {
        scene_->rebuild();
        if (stack_->currentIndex() == 1)
            preview_->display(editor_->project(), values_);
        updateTitle();
    });
    // Saving changes the clean state but not the project, so the " *" in the title needs this link
    // of its own to disappear.
    connect(editor_->undoStack(), &QUndoStack::cleanChanged, this, &DesignerWindow::updateTitle);
    connect(scene_, &PageScene::focusChanged, this, &DesignerWindow::updateFocus);
    connect(scene_, &PageScene::nameDropped, this,
            [this](const QString& name, bool field, const QPointF& pos) {
                insertName(name, field, pos);
            });
    resize(1280, 860);
    // Calls applyZoom() and not setZoom(), which would clear fitWidth_ and so stop the page from
    // following the view's width.
    applyZoom(1.0);
    view_->installEventFilter(this);
    // No signal has arrived through the links above yet, so title, band check marks, panel and
    // status text get their first state by hand.
    updateTitle();
    updateFocus();
}

DesignerWindow::~DesignerWindow()
{
    // The history tells its clean state once more while it is destroyed, after this window.
    editor_->undoStack()->disconnect(this);
    // The editor is a child object and is deleted by the base class destructor, when the members
    // its changed handler uses are already gone.
    editor_->disconnect(this);
}

QAction* DesignerWindow::addAction(QMenu* menu, const QString& caption, const QKeySequence& key,
                                   const std::function<void()>& slot)
{
    QAction* action = menu->addAction(caption);
    // The caption without "&" becomes the key that action() looks up: "S&chließen" is found as
    // "Schließen".
    action->setObjectName(QString(caption).remove(u'&'));
    if (!key.isEmpty())
        action->setShortcut(key);
    connect(action, &QAction::triggered, this, slot);
    // The qualified name is needed because this class's addAction() hides the inherited one. It
    // attaches the action to the dialog itself besides the menu.
    QWidget::addAction(action);
    actions_.append(action);
    return action;
}

// The first match in creation order wins, so captions should stay unique. Menus are not in
// actions_: "Einfügen" finds the paste action, although a menu has the same title.
QAction* DesignerWindow::action(const QString& caption) const
{
    for (QAction* a : actions_)
        if (a->objectName() == caption)
            return a;
    return nullptr;
}

void DesignerWindow::buildMenus()
{
    // The cast holds because the constructor sets a QMenuBar on the layout before it calls
    // buildMenus().
    auto* bar = static_cast<QMenuBar*>(layout()->menuBar());
    QUndoStack* stack = editor_->undoStack();

    QMenu* file = bar->addMenu(u"&Datei"_s);
    addAction(file, u"&Speichern"_s, QKeySequence::Save, [this] { save(); });
    if (!request_.defaultFile.isEmpty())
        addAction(file, u"&Zurück zum Standard"_s, {}, [this] { resetToDefault(); });
    file->addSeparator();
    addAction(file, u"S&chließen"_s, QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });

    QMenu* edit = bar->addMenu(u"&Bearbeiten"_s);
    QAction* undo = addAction(edit, u"&Rückgängig"_s, QKeySequence(Qt::CTRL | Qt::Key_Z),
                              [stack] { stack->undo(); });
    QAction* redo = addAction(edit, u"&Wiederholen"_s, QKeySequence(Qt::CTRL | Qt::Key_Y),
                              [stack] { stack->redo(); });
    // The two signals below report changes only, so the disabled start state has to be set here.
    undo->setEnabled(false);
    redo->setEnabled(false);
    connect(stack, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(stack, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    edit->addSeparator();
    addAction(edit, u"&Ausschneiden"_s, QKeySequence(Qt::CTRL | Qt::Key_X), [this] { cut(); });
    addAction(edit, u"&Kopieren"_s, QKeySequence(Qt::CTRL | Qt::Key_C), [this] { copy(); });
    addAction(edit, u"&Einfügen"_s, QKeySequence(Qt::CTRL | Qt::Key_V), [this] { paste(); });
    addAction(edit, u"&Löschen"_s, QKeySequence(Qt::Key_Delete), [this] { deleteSelection(); });
    addAction(edit, u"Alles a&uswählen"_s, QKeySequence(Qt::CTRL | Qt::Key_A),
              [this] { selectAll(); });

    QMenu* insert = bar->addMenu(u"&Einfügen"_s);
    addAction(insert, u"&Text"_s, {}, [this] { insertItem(Item::Kind::Text); });
    addAction(insert, u"&Linie"_s, {}, [this] { insertItem(Item::Kind::Line); });
    addAction(insert, u"&Rechteck"_s, {}, [this] { insertItem(Item::Kind::Rect); });
    addAction(insert, u"&Bild…"_s, {}, [this] { insertPicture(); });
    if (editor_->project().type == ProjectType::List)
        addAction(insert, u"&Spalte einfügen"_s, {}, [this] { insertColumn(); });

    QMenu* arrange = bar->addMenu(u"&Anordnen"_s);
    struct Step {
        QString caption;
        int key;
        Hmm dx, dy;
    };
    // dx and dy are directions here, not lengths. They are scaled per action in units of 0.01 mm:
    // "links" with -1 becomes -100 for 1 mm and -10 for 0.1 mm.
    const Step steps[] = {{u"links"_s, Qt::Key_Left, -1, 0},
                          {u"rechts"_s, Qt::Key_Right, 1, 0},
                          {u"oben"_s, Qt::Key_Up, 0, -1},
                          {u"unten"_s, Qt::Key_Down, 0, 1}};
    QMenu* move = arrange->addMenu(u"&Verschieben"_s);
    for (const Step& s : steps) {
        // The lambda captures the step by value, since the array is gone once buildMenus()
        // returns.
        addAction(move, u"Nach %1 (1 mm)"_s.arg(s.caption), QKeySequence(s.key),
                  [this, s] { nudge(s.dx * 100, s.dy * 100, false); });
        addAction(move, u"Nach %1 (0,1 mm)"_s.arg(s.caption), QKeySequence(Qt::SHIFT | s.key),
                  [this, s] { nudge(s.dx * 10, s.dy * 10, false); });
    }
    // The same arrows with Ctrl change the size: left and up shrink, right and down grow. "Breiter
    // (0,1 mm)" calls nudge() with dx 10, dy 0 and resize true.
    const Step sizes[] = {{u"Schmaler"_s, Qt::Key_Left, -1, 0},
                          {u"Breiter"_s, Qt::Key_Right, 1, 0},
                          {u"Niedriger"_s, Qt::Key_Up, 0, -1},
                          {u"Höher"_s, Qt::Key_Down, 0, 1}};
    QMenu* size = arrange->addMenu(u"&Größe"_s);
    for (const Step& s : sizes) {
        addAction(size, u"%1 (1 mm)"_s.arg(s.caption), QKeySequence(Qt::CTRL | s.key),
                  [this, s] { nudge(s.dx * 100, s.dy * 100, true); });
        addAction(size, u"%1 (0,1 mm)"_s.arg(s.caption), QKeySequence(Qt::CTRL | Qt::SHIFT | s.key),
                  [this, s] { nudge(s.dx * 10, s.dy * 10, true); });
    }
    QMenu* align = arrange->addMenu(u"A&usrichten"_s);
    const QPair<QString, Alignment> alignments[] = {{u"Linksbündig"_s, Alignment::Left},
                                                    {u"Horizontal zentriert"_s, Alignment::HCenter},
                                                    {u"Rechtsbündig"_s, Alignment::Right},
                                                    {u"Oben"_s, Alignment::Top},
                                                    {u"Vertikal zentriert"_s, Alignment::VCenter},
                                                    {u"Unten"_s, Alignment::Bottom}};
    // The selection is asked for when the action fires, not when the menu is built; only the kind
    // of alignment is captured.
    for (const auto& [caption, how] : alignments)
        addAction(align, caption, {}, [this, how] { editor_->align(scene_->selectedRefs(), how); });
    addAction(arrange, u"Waagerecht &verteilen"_s, {},
              [this] { editor_->distribute(scene_->selectedRefs(), Qt::Horizontal); });
    addAction(arrange, u"Senkrecht v&erteilen"_s, {},
              [this] { editor_->distribute(scene_->selectedRefs(), Qt::Vertical); });
    arrange->addSeparator();
    // The lambda reads snapAction_ when it is triggered, by which time the assignment has taken
    // place.
    snapAction_ =
        addAction(arrange, u"Am &Raster ausrichten (1 mm)"_s, QKeySequence(Qt::CTRL | Qt::Key_G),
                  [this] { scene_->snapToGrid = snapAction_->isChecked(); });
    snapAction_->setCheckable(true);
    // setChecked() does not emit triggered, so this sets the mark alone; the scene's initial
    // snapToGrid has to agree with it.
    snapAction_->setChecked(true);
    if (editor_->project().type == ProjectType::List) {
        arrange->addSeparator();
        // The index that moveColumn() returns is selected afterwards, with no items, so the
        // selection follows the result of the move.
        addAction(arrange, u"Spalte nach links"_s, {}, [this] {
            const int column = editor_->moveColumn(scene_->selectedColumn(), -1);
            scene_->select({}, column);
        });
        addAction(arrange, u"Spalte nach rechts"_s, {}, [this] {
            const int column = editor_->moveColumn(scene_->selectedColumn(), 1);
            scene_->select({}, column);
        });

        QMenu* bands = bar->addMenu(u"B&änder"_s);
        for (BandId band : ListBands) {
            // Toggles by the project's state and not by the check mark. updateTitle() sets the
            // mark from the project, and since setChecked() does not emit triggered, that does not
            // toggle the band again.
            QAction* a = addAction(bands, bandTitle(band), {}, [this, band] {
                editor_->setBandPresent(band, !isPresent(editor_->project(), band));
            });
            a->setCheckable(true);
            bandActions_.append({band, a});
        }
    }

    QMenu* view = bar->addMenu(u"&Ansicht"_s);
    // Each step multiplies or divides by 1.25, so one step in and one out cancel: 1.0, 1.25, 1.0.
    // At the limits applyZoom() clamps, and a step back then starts from the clamped value.
    addAction(view, u"&Vergrößern"_s, QKeySequence(Qt::CTRL | Qt::Key_Plus),
              [this] { setZoom(zoom_ * 1.25); });
    addAction(view, u"Ver&kleinern"_s, QKeySequence(Qt::CTRL | Qt::Key_Minus),
              [this] { setZoom(zoom_ / 1.25); });
    addAction(view, u"&Originalgröße"_s, QKeySequence(Qt::CTRL | Qt::Key_0),
              [this] { setZoom(1.0); });
    addAction(view, u"&Seitenbreite"_s, QKeySequence(Qt::CTRL | Qt::Key_1),
              [this] { fitPageWidth(); });
    view->addSeparator();
    // Qt flips a checkable action before it emits triggered, so isChecked() already holds the
    // wanted state.
    previewAction_ = addAction(view, u"V&orschau"_s, QKeySequence(Qt::Key_F5),
                               [this] { setPreviewShown(previewAction_->isChecked()); });
    previewAction_->setCheckable(true);
}

void DesignerWindow::fillNames()
{
    names_->clear();
    auto group = [this](const QString& caption, const ValueTable& table, bool field) {
        auto* top = new QTreeWidgetItem(names_, {caption});
        // Enabled alone: a heading can be opened and closed, but neither selected nor dragged.
        top->setFlags(Qt::ItemIsEnabled);
        for (const auto& [name, value] : table.entries()) {
            auto* item = new QTreeWidgetItem(top, {name, value.left(200)});
            // This flag tells fields from variables; both the drag payload and the insertion on
            // activation read it.
            item->setData(0, Qt::UserRole, field);
            item->setToolTip(0, u"%1 = %2"_s.arg(name, value.left(200)));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
        top->setExpanded(true);
    };
    group(u"Variablen"_s, values_.variables, false);
    group(u"Felder"_s, values_.fields, true);
    names_->setColumnWidth(0, 170);
}

// Besides the title this sets the band check marks. Both are derived from the editor's state, so
// an undone band change also corrects its mark.
void DesignerWindow::updateTitle()
{
    const QString name = QFileInfo(request_.saveFile).fileName();
    setWindowTitle(u"Report-Designer – %1%2"_s.arg(
        name, editor_->undoStack()->isClean() ? QString() : u" *"_s));
    for (const auto& [band, a] : bandActions_)
        a->setChecked(isPresent(editor_->project(), band));
}

// The first case that applies wins: one item, several items, a column, a band, else the page.
// Panel and status text are chosen together so that they describe the same thing.
void DesignerWindow::updateFocus()
{
    const QList<ItemRef> refs = scene_->selectedRefs();
    const int column = scene_->selectedColumn();
    const Project& p = editor_->project();
    QString text;
    if (refs.size() == 1) {
        panel_->showItem(refs.first());
        // The index is used unchecked, so the scene's selection must refer to items of the current
        // project; the same holds for the column index below.
        text = describeItem(itemsOf(p, refs.first().band)[std::size_t(refs.first().index)],
                            refs.first().band);
    } else if (refs.size() > 1) {
        panel_->showSeveral(refs);
        text = u"%1 Elemente ausgewählt"_s.arg(refs.size());
    } else if (column >= 0) {
        panel_->showColumn(column);
        text = describeColumn(p.columns[std::size_t(column)], column);
    } else if (scene_->bandSelected()) {
        panel_->showBand(scene_->currentBand());
        text =
            u"Band „%1“, Höhe %2"_s.arg(bandTitle(scene_->currentBand()),
                                        millimetres(bandArea(p, scene_->currentBand()).height()));
    } else {
        panel_->showPage();
        text = u"Seite %1 × %2"_s.arg(millimetres(p.page.width), millimetres(p.page.height));
    }
    // Added to whatever is selected, since it concerns the whole table: a scale of 0.85 is
    // reported as 85 %.
    if (scene_->tableScale() < 1.0)
        text += u" – Die Spalten brauchen mehr Platz als die Tabelle breit ist: sie wird auf "
                u"%1 % verkleinert gedruckt."_s.arg(qRound(scene_->tableScale() * 100));
    status_->setText(text);
    // Screen readers hear what is selected on the page.
    view_->setAccessibleDescription(text);
}

// Entry point for a zoom the user chose. Clearing fitWidth_ first keeps later resizes from
// overriding it, even one whose fit is already queued.
void DesignerWindow::setZoom(double factor)
{
    fitWidth_ = false;
    applyZoom(factor);
}

void DesignerWindow::applyZoom(double factor)
{
    // Zoom stays between 0.25 and 8, whether it comes from a step or from fitting: a request for
    // 10 becomes 8.
    zoom_ = std::clamp(factor, 0.25, 8.0);
    // Replaces the view's transform instead of multiplying it, so repeated calls do not add up. At
    // zoom 1 a page 21000 units wide covers about 794 pixels.
    view_->setTransform(QTransform::fromScale(zoom_ * PixelsPerHmm, zoom_ * PixelsPerHmm));
    preview_->setZoom(zoom_);
}

void DesignerWindow::fitPageWidth()
{
    // The page with its band names in the margin, a little air on both sides.
    const double width = (editor_->project().page.width + 1000) * PixelsPerHmm;
    fitWidth_ = true;
    // A page of 21000 units plus 1000 for the margins is about 831 pixels at zoom 1, so a viewport
    // of 1000 pixels gives a zoom of about 1.2. setZoom() would clear the flag just set.
    applyZoom(view_->viewport()->width() / width);
    // Scrolls to the top left corner of the margin, half of the 1000 units lying on each side.
    view_->ensureVisible(QRectF(-500, -500, 1, 1), 0, 0);
}

void DesignerWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Fitting waits for the first show, when the view has its real size. Later shows leave a zoom
    // chosen in the meantime alone.
    if (!shownOnce_) {
        shownOnce_ = true;
        fitPageWidth();
    }
}

bool DesignerWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The view itself, not its viewport, whose width changes with the scroll bar that the
    // fit may bring or take away. Fitted once the view has laid out its viewport anew.
    if (watched == view_ && event->type() == QEvent::Resize && fitWidth_)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Asked again because the call is queued: the user may have zoomed between the
                // resize and now.
                if (fitWidth_)
                    fitPageWidth();
            },
            Qt::QueuedConnection);
    // The event is observed, not consumed, so the view still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

void DesignerWindow::setPreviewShown(bool shown)
{
    // Brings the preview up to date before it is shown, as edits made while it was hidden did not
    // reach it.
    if (shown)
        preview_->display(editor_->project(), values_);
    stack_->setCurrentIndex(shown ? 1 : 0);
    // Keeps the menu's mark right when the call did not come from the action; no triggered signal
    // results, so there is no recursion.
    previewAction_->setChecked(shown);
}

} // namespace reportengine::designer
