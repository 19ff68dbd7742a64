#pragma once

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

/// One entry of `pdfinfo` ("Pages", "Title", "Page size"); "<no Pages>" when it is missing.
QString pdfInfo(const QString& file, const QString& field);

} // namespace testutil
