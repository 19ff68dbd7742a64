#pragma once

#include "reportengine/Document.h"
#include "reportengine/designer/PageItems.h"

#include <QWidget>

namespace reportengine::designer {

/// The project printed with the report's current values by the engine's own layout, page
/// under page: what the printer will get, without leaving the designer.
class PagePreview : public QWidget {
    Q_OBJECT
public:
    explicit PagePreview(QWidget* parent = nullptr);

    /// Lays the project out again: the header, one row of the current fields, the table's
    /// end (a card: its page).
    void display(const Project& project, const DesignValues& values);
    const Document& document() const { return document_; }
    void setZoom(double zoom);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Document document_;
    double zoom_ = 1.0;
};

/// The document the preview shows: the project laid out with `values` as one run.
Document previewDocument(const Project& project, const DesignValues& values);

} // namespace reportengine::designer
