#include "util/PdfTools.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace testutil {

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString& file, int first, int last)
{
    QStringList arguments;
    if (first > 0)
        arguments << u"-f"_s << QString::number(first) << u"-l"_s << QString::number(last);
    arguments << u"-layout"_s << file << u"-"_s;
    return runTool(u"pdftotext"_s, arguments);
}

QString pdfInfo(const QString& file, const QString& field)
{
    const QStringList lines = runTool(u"pdfinfo"_s, {file}).split(u'\n');
    for (const QString& line : lines) {
        if (line.startsWith(field + u':'))
            return line.mid(field.size() + 1).trimmed();
    }
    return u"<no %1>"_s.arg(field);
}

} // namespace testutil
