#pragma once

#include "reportengine/Project.h"

#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QRectF;

namespace reportengine {

struct DocumentData; // the pages' drawing primitives, private to the engine's core

/// The laid-out pages of one run: a compact list of drawing primitives per page, made by
/// one layout pass. The same document feeds the preview, the printer and the PDF writer,
/// so the three never differ. Cheap to copy (shared, immutable once finished).
class Document {
public:
    Document();
    explicit Document(std::shared_ptr<const DocumentData> data);

    bool isEmpty() const { return pageCount() == 0; }
    int pageCount() const;
    /// The paper size in 0.01 mm (width, height), landscape when wider than high.
    Hmm pageWidth() const;
    Hmm pageHeight() const;
    QString title() const;

    /// Draws page `index` (0-based) scaled into `target` (device coordinates of the
    /// painter), white paper included. Out-of-range indexes draw nothing.
    void paintPage(int index, QPainter& painter, const QRectF& target) const;
    /// Draws the primitives of page `index` in page coordinates (0.01 mm) through the
    /// painter's transform as it is, without the paper: the designer lays it over its own.
    void paintContent(int index, QPainter& painter) const;
    /// Pages first..last (1-based, AllPages or beyond the end: to the last) `copies` times on
    /// a paged device (a QPrinter, a QPdfWriter): one device page per document page.
    bool paint(QPagedPaintDevice& device, int first, int last, int copies) const;
    /// The pages as a PDF file; false with a German reason when it cannot be written.
    bool writePdf(const QString& fileName, int first, int last, QString* error) const;

    const DocumentData* data() const { return data_.get(); }

private:
    std::shared_ptr<const DocumentData> data_;
};

} // namespace reportengine
