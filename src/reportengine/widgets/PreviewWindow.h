#pragma once

#include "reportengine/Document.h"
#include "reportengine/Frontend.h"
#include "reportengine/widgets/Output.h"

#include <QDialog>
#include <QImage>

#include <deque>
#include <functional>

class QAbstractButton;
class QAction;
class QLabel;
class QPainter;
class QScrollArea;
class QToolBar;

namespace reportengine {

/// The preview of a finished document: one page at a time in a scroll area, with page
/// navigation, zoom, printing and saving as PDF. Titled "Vorschau – <report title>".
///
/// Pages are rendered when they are shown, at the size shown, and the last few are kept;
/// a document of a thousand pages opens as fast as one of a single page.
///
/// Keys: PgUp/PgDn previous/next page, Home/End first/last page, Ctrl++/Ctrl+- zoom,
/// Ctrl+wheel zooms; the wheel scrolls, and turns the page at the page's top or bottom.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    enum class ZoomMode { Factor, PageWidth, WholePage };

    explicit PreviewWindow(const Document& document, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    /// 1-based; 0 for an empty document.
    int pageNumber() const { return page_; }
    /// Shows page `number`, kept within the document.
    void showPage(int number);
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();

    void zoomIn();
    void zoomOut();
    void fitPageWidth();
    void fitWholePage();
    ZoomMode zoomMode() const { return mode_; }
    /// 1.0 shows the paper at its real size.
    double zoom() const { return zoom_; }
    /// The page as shown, in pixels; empty for an empty document.
    QSize displayedPageSize() const { return page_ > 0 ? pageSize_ : QSize(); }

    /// "Drucken…": the options dialog, then paper or a PDF file.
    void print();
    /// "Als PDF speichern…": every page into a file the user names.
    void saveAsPdf();

    /// The toolbar button with that caption ("Nächste Seite"), or nullptr.
    QAbstractButton* button(const QString& caption) const;
    QLabel* pageLabel() const { return pageLabel_; }
    QWidget* pageView() const { return view_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // Seams, so that tests need no modal file, options or printer dialogs.
    PdfFileQuestion askFileName = askPdfFileName;
    /// The options dialog of "Drucken…"; false when cancelled.
    std::function<bool(QWidget* parent, PrintOptions& options)> askOptions;
    std::function<bool(const Document&, const PrintOptions&, QString* error)> output =
        printOrWritePdf;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct CachedPage {
        int index;
        QSize size;
        qreal ratio;
        QImage image;
    };

    QAction* addAction(QToolBar* bar, const QString& caption, const QList<QKeySequence>& keys,
                       void (PreviewWindow::*slot)());
    void applyZoom();
    double fitZoom(ZoomMode mode) const;
    void setFactor(double zoom);
    void updateControls();
    void paintView(QPainter& painter, const QRect& exposed);
    const QImage* renderedPage(int index, QSize size, qreal ratio);
    bool wheel(QWheelEvent* event);

    Document document_;
    int page_ = 0;
    ZoomMode mode_ = ZoomMode::WholePage;
    double zoom_ = 1.0;
    QSize pageSize_;
    int wheelTurn_ = 0;
    std::deque<CachedPage> cache_;

    QLabel* pageLabel_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* view_ = nullptr;
    QAction* first_ = nullptr;
    QAction* previous_ = nullptr;
    QAction* next_ = nullptr;
    QAction* last_ = nullptr;
    QAction* zoomIn_ = nullptr;
    QAction* zoomOut_ = nullptr;
    QAction* pageWidth_ = nullptr;
    QAction* wholePage_ = nullptr;
    QAction* print_ = nullptr;
    QAction* savePdf_ = nullptr;
};

} // namespace reportengine
