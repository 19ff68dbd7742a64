#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace testutil {

/// What `program arguments` writes to its standard output. A program that cannot be started,
/// runs longer than a minute or fails is a test failure (with its error output), and the
/// text is empty.
QString runTool(const QString& program, const QStringList& arguments);

/// The text of a PDF as `pdftotext -layout` reads it; `first`..`last` (1-based) limit it to
/// those pages, 0 reads them all.
QString pdfText(const QString& file, int first = 0, int last = 0);

/// A word of a PDF page and its box in points, as `pdftotext -bbox` finds it.
struct PdfWord {
    int page = 0; ///< 1-based
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

/// Every word of a PDF, page by page in reading order.
QList<PdfWord> pdfWords(const QString& file);

/// Whether `value` stands whole on one line of `page`: its words one after the other, at
/// one height.
bool wholeOnOneLine(const QList<PdfWord>& words, const QString& value, int page = 0);

/// One entry of `pdfinfo` ("Pages", "Title", "Page size"); "<no Pages>" when it is missing.
QString pdfInfo(const QString& file, const QString& field);

} // namespace testutil
