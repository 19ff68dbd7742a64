#pragma once

#include "reportengine/Document.h"
#include "reportengine/DocumentData.h"
#include "util/PdfTools.h"

#include <QString>

#include <memory>

namespace reportengine::testing {

// Builds DocumentData by hand, the way the layout would: fonts with pixel sizes in 0.01 mm,
// one text per line, boxes in 0.01 mm.
class DocumentBuilder {
public:
    explicit DocumentBuilder(const QString& title = QStringLiteral("Testbericht"),
                             Hmm width = 21000, Hmm height = 29700);

    // A font of `points` points; returns its index.
    quint16 font(double points, bool bold = false);
    DocumentBuilder& newPage();
    DocumentBuilder& text(const QString& text, Hmm x, Hmm y, Hmm w, Hmm h, quint16 font = 0,
                          Align align = Align::Left, quint8 flags = 0);
    DocumentBuilder& line(Hmm x, Hmm y, Hmm w, Hmm h, Hmm pen = 20);
    DocumentBuilder& rect(Hmm x, Hmm y, Hmm w, Hmm h, Hmm pen, bool fill);
    DocumentBuilder& svg(const QByteArray& source, Hmm x, Hmm y, Hmm w, Hmm h);
    DocumentBuilder& image(const QImage& image, Hmm x, Hmm y, Hmm w, Hmm h);

    Document build() const { return Document(std::make_shared<DocumentData>(data_)); }
    DocumentData& data() { return data_; }

private:
    DocumentBuilder& add(const Primitive& primitive);
    DocumentData data_;
};

// A small list report of `pages` pages: a title, a grey header bar, rows of text and a
// footer "Seite n von <count>" on each page.
Document sampleReport(int pages, const QString& title = QStringLiteral("Var. Kosten"));

// Reading PDFs back: pdftotext and pdfinfo.
using testutil::pdfInfo;
using testutil::pdfText;

} // namespace reportengine::testing
