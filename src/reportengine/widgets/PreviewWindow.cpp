/*
 * Shows a document one page at a time in a scroll area and sends it to a printer or a PDF file.
 * Page changes go through showPage() and zoom changes through applyZoom(); both finish in
 * updateControls(), which derives every button state and the page label from page_, zoom_ and
 * mode_. Painting reads page_ and pageSize_ and takes the picture from a small cache of rendered
 * pages where it can. Questions to the user and the printing itself run through replaceable
 * callbacks.
 */
#include "reportengine/widgets/PreviewWindow.h"

#include "reportengine/widgets/OptionsDialog.h"

#include "dbui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reportengine {

namespace {

constexpr int PageMargin = 12; // grey border around the page, pixels
constexpr double MinZoom = 0.1;
constexpr double MaxZoom = 4.0;
// Steps multiply, so zooming in and out again returns to the same factor unless a limit cut in:
// 3.2 goes to 4.0 and back to 3.2, but 3.8 is cut to 4.0 and comes back as 3.2.
constexpr double ZoomStep = 1.25;
// Rendered pages kept for going back and forth; a page larger than half the budget (a high
// zoom) is painted straight into the exposed area instead.
constexpr std::size_t CachedPages = 4;
constexpr qsizetype CacheBytes = qsizetype(96) << 20;
constexpr int WheelStepsPerPage = 120; // one notch of a common mouse wheel

// The widget inside the scroll area; the window paints it.
class PageView : public QWidget {
public:
    // May be empty; the widget then paints nothing of its own.
    std::function<void(QPainter&, const QRect&)> paint;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        if (paint)
            paint(painter, event->rect());
    }
};

// The page count for the options dialog's hint.
QString printHint(int pages)
{
    return u"Drucke\n%1 Seite(n)"_s.arg(pages);
}

// Shows the wait cursor while output is written, and restores it whatever happens.
struct WaitCursor {
    // Override cursors form a stack, so each set needs exactly one restore. Copying is disabled
    // because a copy would restore a second time.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

PreviewWindow::PreviewWindow(const Document& document, QWidget* parent)
    : QDialog(parent), document_(document)
{
    setObjectName(u"PreviewWindow"_s);
    const QString title = document.title();
    setWindowTitle(title.isEmpty() ? u"Vorschau"_s : u"Vorschau – "_s + title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    // Two rows of buttons: in one row the captions would need a window wider than many
    // screens offer, and the toolbar would hide the last ones in its overflow menu.
    auto* pagesBar = new QToolBar;
    auto* outputBar = new QToolBar;
    for (QToolBar* bar : {pagesBar, outputBar})
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    first_ = addAction(pagesBar, u"Erste Seite"_s, {QKeySequence(Qt::Key_Home)},
                       &PreviewWindow::firstPage);
    previous_ = addAction(pagesBar, u"Vorherige Seite"_s, {QKeySequence(Qt::Key_PageUp)},
                          &PreviewWindow::previousPage);
    pageLabel_ = new QLabel;
    pageLabel_->setObjectName(u"pageLabel"_s);
    pageLabel_->setContentsMargins(8, 0, 8, 0);
    pageLabel_->setAlignment(Qt::AlignCenter);
    // As wide as its widest text from the start: a toolbar does not make room for a label
    // that grows later, it cuts it off.
    const int count = document_.pageCount();
    // The count stands in both places because the last page gives the longest text, such as "Seite
    // 120 von 120". The 16 pixels are the two side margins of 8.
    pageLabel_->setMinimumWidth(
        pageLabel_->fontMetrics().horizontalAdvance(u"Seite %1 von %1"_s.arg(count)) + 16);
    pagesBar->addWidget(pageLabel_);
    next_ = addAction(pagesBar, u"Nächste Seite"_s, {QKeySequence(Qt::Key_PageDown)},
                      &PreviewWindow::nextPage);
    last_ = addAction(pagesBar, u"Letzte Seite"_s, {QKeySequence(Qt::Key_End)},
                      &PreviewWindow::lastPage);
    pagesBar->addSeparator();
    addAction(pagesBar, u"Schließen"_s, {}, &PreviewWindow::accept);

    // The second shortcut reaches the plus key without Shift on keyboards where plus and equals
    // share a key.
    zoomIn_ = addAction(outputBar, u"Vergrößern"_s,
                        {QKeySequence(QKeySequence::ZoomIn), QKeySequence(u"Ctrl+="_s)},
                        &PreviewWindow::zoomIn);
    zoomOut_ = addAction(outputBar, u"Verkleinern"_s, {QKeySequence(QKeySequence::ZoomOut)},
                         &PreviewWindow::zoomOut);
    pageWidth_ = addAction(outputBar, u"Seitenbreite"_s, {}, &PreviewWindow::fitPageWidth);
    wholePage_ = addAction(outputBar, u"Ganze Seite"_s, {}, &PreviewWindow::fitWholePage);
    // A click toggles a checkable action, even one already checked. updateControls() runs after
    // each click and sets the mark from mode_ again, so the active mode cannot be unchecked by
    // clicking it.
    pageWidth_->setCheckable(true);
    wholePage_->setCheckable(true);
    outputBar->addSeparator();
    print_ = addAction(outputBar, u"Drucken…"_s, {QKeySequence(QKeySequence::Print)},
                       &PreviewWindow::print);
    savePdf_ = addAction(outputBar, u"Als PDF speichern…"_s, {}, &PreviewWindow::saveAsPdf);

    auto* view = new PageView;
    view->setObjectName(u"page"_s);
    view->paint = [this](QPainter& painter, const QRect& exposed) { paintView(painter, exposed); };
    view_ = view;
    scroll_ = new QScrollArea;
    scroll_->setObjectName(u"pages"_s);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setWidget(view_);
    scroll_->setFocusPolicy(Qt::StrongFocus);
    // Both filters are needed: eventFilter() watches the scroll area for resizes and its viewport
    // for the wheel.
    scroll_->installEventFilter(this);
    scroll_->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pagesBar);
    layout->addWidget(outputBar);
    layout->addWidget(scroll_, 1);
    // Keeps both toolbars wide enough to show all their buttons.
    setMinimumWidth(std::max(pagesBar->sizeHint().width(), outputBar->sizeHint().width()));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // At most 900 pixels wide and nine tenths of the usable height: an area of 1920 x 1040
        // gives 900 x 936.
        resize(std::min(900, area.width() * 9 / 10), area.height() * 9 / 10);
    }

    // The default question. It changes the caller's options only on OK; after a cancel they are
    // untouched.
    askOptions = [this](QWidget* parent, PrintOptions& options) {
        OptionsDialog dialog(printHint(document_.pageCount()), options, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        options = dialog.options();
        return true;
    };

    // Page numbers count from 1, and 0 means there is no page. This must be set before
    // applyZoom(), which sizes the view by it.
    page_ = document_.isEmpty() ? 0 : 1;
    applyZoom();
    scroll_->setFocus();
}

PreviewWindow::~PreviewWindow() = default;

// The caption doubles as accessible name and object name of the tool button, and button() searches
// by it, so changing a caption also changes how its button is found.
QAction* PreviewWindow::addAction(QToolBar* bar, const QString& caption,
                                  const QList<QKeySequence>& keys, void (PreviewWindow::*slot)())
{
    QAction* action = bar->addAction(caption);
    // Tool buttons show the icon text, which Qt otherwise derives from the caption by its own
    // rules.
    action->setIconText(caption);
    action->setShortcuts(keys);
    connect(action, &QAction::triggered, this, slot);
    if (QWidget* button = bar->widgetForAction(action)) {
        button->setAccessibleName(caption);
        button->setObjectName(caption);
    }
    return action;
}

QAbstractButton* PreviewWindow::button(const QString& caption) const
{
    // Searches all tool buttons below the window and returns the first match, or null when no
    // caption fits exactly.
    const QList<QToolButton*> buttons = findChildren<QToolButton*>();
    for (QToolButton* candidate : buttons) {
        if (candidate->accessibleName() == caption)
            return candidate;
    }
    return nullptr;
}

// --- pages ---------------------------------------------------------------------------

void PreviewWindow::showPage(int number)
{
    // Also protects the clamp below, which is undefined when its upper limit, here a page count of
    // 0, is less than its lower one.
    if (document_.isEmpty())
        return;
    number = std::clamp(number, 1, document_.pageCount());
    if (number != page_) {
        page_ = number;
        view_->update();
    }
    // Done even when the page stays the same. wheel() relies on this having happened before it
    // moves to the bottom of the previous page.
    scroll_->verticalScrollBar()->setValue(0);
    updateControls();
}

void PreviewWindow::firstPage()
{
    showPage(1);
}

void PreviewWindow::previousPage()
{
    showPage(page_ - 1);
}

void PreviewWindow::nextPage()
{
    showPage(page_ + 1);
}

void PreviewWindow::lastPage()
{
    showPage(document_.pageCount());
}

// --- zoom ----------------------------------------------------------------------------

void PreviewWindow::zoomIn()
{
    setFactor(zoom_ * ZoomStep);
}

void PreviewWindow::zoomOut()
{
    setFactor(zoom_ / ZoomStep);
}

void PreviewWindow::setFactor(double zoom)
{
    // Leaves the fit modes, so later window resizes keep this factor. Steps start from the zoom
    // last fitted: 0.8 becomes 1.0.
    mode_ = ZoomMode::Factor;
    zoom_ = std::clamp(zoom, MinZoom, MaxZoom);
    applyZoom();
}

void PreviewWindow::fitPageWidth()
{
    // Only the mode is stored; applyZoom() computes the factor now and again on each resize.
    mode_ = ZoomMode::PageWidth;
    applyZoom();
}

void PreviewWindow::fitWholePage()
{
    mode_ = ZoomMode::WholePage;
    applyZoom();
}

double PreviewWindow::fitZoom(ZoomMode mode) const
{
    // The page's pixels at zoom 1.0 against the room the scroll area offers without bars.
    const double width = document_.pageWidth() / 2540.0 * logicalDpiX();
    const double height = document_.pageHeight() / 2540.0 * logicalDpiY();
    // The size without scroll bars does not depend on whether one is showing, so the result cannot
    // flip back and forth as a bar comes and goes.
    const QSize area = scroll_->maximumViewportSize();
    const double roomX = area.width() - 2 * PageMargin;
    const double roomY = area.height() - 2 * PageMargin;
    // For that page, 29700 high, in an area of 824 x 600 the room is 800 x 576. Width alone gives
    // 1.008; the whole page needs min(1.008, 0.513). Page width would be 1131 pixels high, so a
    // bar of 16 pixels is deducted and 784 / 794 gives about 0.99.
    double zoom = roomX / width;
    if (mode == ZoomMode::WholePage) {
        zoom = std::min(zoom, roomY / height);
    } else if (height * zoom > roomY) {
        // Taller than the window: the vertical scroll bar takes its share of the width.
        zoom = (roomX - style()->pixelMetric(QStyle::PM_ScrollBarExtent)) / width;
    }
    // An area smaller than the margins makes the room negative; the clamp turns that into MinZoom.
    return std::clamp(zoom, MinZoom, MaxZoom);
}

void PreviewWindow::applyZoom()
{
    if (mode_ != ZoomMode::Factor)
        zoom_ = fitZoom(mode_);
    // Rounded once here, and then used for the view's size, the cache key and the painting, so the
    // three agree to the pixel.
    pageSize_ = QSize(qRound(document_.pageWidth() / 2540.0 * logicalDpiX() * zoom_),
                      qRound(document_.pageHeight() / 2540.0 * logicalDpiY() * zoom_));
    if (page_ > 0)
        view_->setFixedSize(pageSize_ + QSize(2 * PageMargin, 2 * PageMargin));
    else
        view_->setFixedSize(0, 0);
    view_->update();
    updateControls();
}

void PreviewWindow::updateControls()
{
    const int count = document_.pageCount();
    pageLabel_->setText(u"Seite %1 von %2"_s.arg(page_).arg(count));
    const bool any = count > 0;
    // With an empty document page_ and count are both 0, so all four comparisons come out false
    // and the buttons are off.
    first_->setEnabled(page_ > 1);
    previous_->setEnabled(page_ > 1);
    next_->setEnabled(page_ < count);
    last_->setEnabled(page_ < count);
    // Compared with a little slack: repeated steps do not land on the limits exactly.
    zoomIn_->setEnabled(any && zoom_ < MaxZoom * 0.999);
    zoomOut_->setEnabled(any && zoom_ > MinZoom * 1.001);
    pageWidth_->setEnabled(any);
    wholePage_->setEnabled(any);
    pageWidth_->setChecked(mode_ == ZoomMode::PageWidth);
    wholePage_->setChecked(mode_ == ZoomMode::WholePage);
    print_->setEnabled(any);
    savePdf_->setEnabled(any);
}

// --- painting ------------------------------------------------------------------------

const QImage* PreviewWindow::renderedPage(int index, QSize size, qreal ratio)
{
    // The index counts from 0, unlike page_. The returned pointer leads into the cache and holds
    // only until the next call, which may reorder or drop entries. Null means the page is too
    // large to keep and the caller must paint it directly.
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->index == index && it->size == size && it->ratio == ratio) {
            // Moves the hit to the front and keeps the others in order: A B C with a hit on C
            // becomes C A B.
            std::rotate(cache_.begin(), it, it + 1); // most recent first
            return &cache_.front().image;
        }
    }
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    // Four bytes per pixel. An A4 page at 96 dpi and zoom 4.0 has 3175 x 4490 pixels, about 57
    // million bytes, which exceeds half the budget of about 50 million; on a screen of ratio 2 the
    // limit is reached at half that zoom.
    const qsizetype bytes = qsizetype(pixels.width()) * pixels.height() * 4;
    if (bytes > CacheBytes / 2)
        return nullptr;

    QImage image(pixels, QImage::Format_RGB32);
    // Set before painting, so the painter works in logical units and the page can be drawn into
    // the unscaled size.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is moved into the cache.
        QPainter painter(&image);
        document_.paintPage(index, painter, QRectF(QPointF(), QSizeF(size)));
    }
    cache_.push_front({index, size, ratio, std::move(image)});
    auto cachedBytes = [this] {
        qsizetype total = 0;
        for (const CachedPage& cached : cache_)
            total += cached.image.sizeInBytes();
        return total;
    };
    // Drops the least recently used pages first. The newest stays in any case, because the pointer
    // returned below refers to it.
    while (cache_.size() > CachedPages || (cache_.size() > 1 && cachedBytes() > CacheBytes))
        cache_.pop_back();
    return &cache_.front().image;
}

void PreviewWindow::paintView(QPainter& painter, const QRect& exposed)
{
    if (page_ < 1)
        return;
    const QRect paper(QPoint(PageMargin, PageMargin), pageSize_);
    painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 70)); // shadow
    if (const QImage* image = renderedPage(page_ - 1, pageSize_, view_->devicePixelRatioF())) {
        painter.drawImage(paper.topLeft(), *image);
    } else {
        // At a high zoom most of the page lies outside the view, so drawing is limited to the part
        // that needs repainting.
        painter.setClipRect(exposed & paper);
        document_.paintPage(page_ - 1, painter, paper);
        painter.setClipping(false);
    }
    painter.setPen(QColor(0x70, 0x70, 0x70));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height. Moving only
    // the top left corner out therefore puts the frame just outside the paper on all four sides.
    painter.drawRect(paper.adjusted(-1, -1, 0, 0));
}

// --- events --------------------------------------------------------------------------

void PreviewWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The layout may have given the scroll area a different size since the constructor, so a
    // fitted zoom is computed again.
    applyZoom();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The scroll area is watched rather than its viewport, because the viewport also changes size
    // when a scroll bar appears, which would trigger another fit.
    if (watched == scroll_ && event->type() == QEvent::Resize && mode_ != ZoomMode::Factor)
        applyZoom();
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel)
        return wheel(static_cast<QWheelEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

// True when the wheel event was used here; false leaves it to the scroll area.
bool PreviewWindow::wheel(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0 || page_ < 1)
        return false;
    if (event->modifiers() & Qt::ControlModifier) {
        // One zoom step per event, however large the delta is.
        delta > 0 ? zoomIn() : zoomOut();
        return true;
    }
    // Past the page's end (or start) the wheel turns the page, a notch at a time.
    const QScrollBar* bar = scroll_->verticalScrollBar();
    // A page that fits completely has equal minimum and maximum, so it counts as being at its end
    // in both directions.
    const bool atEnd = delta < 0 ? bar->value() >= bar->maximum() : bar->value() <= bar->minimum();
    if (!atEnd) {
        // Normal scrolling discards a partly collected turn, so it cannot add to a later one.
        wheelTurn_ = 0;
        return false;
    }
    // Fine-grained devices send small deltas: four events of 30 turn one page. Movement the other
    // way is subtracted.
    wheelTurn_ += delta;
    if (std::abs(wheelTurn_) < WheelStepsPerPage)
        return true;
    // Any excess is dropped, so a single delta of 240 still turns only one page.
    wheelTurn_ = 0;
    if (delta < 0 && page_ < document_.pageCount()) {
        nextPage();
    } else if (delta > 0 && page_ > 1) {
        previousPage();
        // Turning back continues at the bottom of the previous page, as if the pages were joined.
        scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum());
    }
    // Used up even on the first or last page, where there is nothing to turn to.
    return true;
}

// --- output --------------------------------------------------------------------------

void PreviewWindow::print()
{
    if (document_.isEmpty())
        return;
    PrintOptions options;
    options.printer.clear(); // no choice yet: the dialog offers the default printer
    options.title = document_.title();
    // Cancelling ends quietly, without a message.
    if (!askOptions || !askOptions(this, options))
        return;
    QString error;
    bool ok;
    {
        // The block restores the normal cursor before a message box can open.
        WaitCursor wait;
        ok = output && output(document_, options, &error);
    }
    if (!ok)
        dbui::dialogs().message(dbui::MessageKind::Error, error, {dbui::Button::Ok});
}

void PreviewWindow::saveAsPdf()
{
    if (document_.isEmpty() || !askFileName)
        return;
    // Skips the options dialog: only the file name is asked, and the whole document is written.
    const QString fileName = askFileName(this, proposedPdfFileName(document_.title()));
    if (fileName.isEmpty())
        return;
    QString error;
    bool ok;
    {
        WaitCursor wait;
        ok = document_.writePdf(fileName, 1, AllPages, &error);
    }
    if (!ok)
        dbui::dialogs().message(dbui::MessageKind::Error, error, {dbui::Button::Ok});
}

} // namespace reportengine
