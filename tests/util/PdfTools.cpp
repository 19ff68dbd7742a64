/*
 * Runs the pdftotext and pdfinfo command line programs and turns their output into plain text,
 * word boxes or single values for tests to compare. Each call goes through runTool, which records
 * a non-fatal test failure and returns an empty string, so the callers carry on with empty input.
 */
#include "util/PdfTools.h"

#include <QProcess>
#include <QXmlStreamReader>

#include <cmath>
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

QList<PdfWord> pdfWords(const QString& file)
{
    QList<PdfWord> words;
    QXmlStreamReader xml(runTool(u"pdftotext"_s, {u"-bbox"_s, file, u"-"_s}));
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"page") {
            ++page;
        } else if (xml.name() == u"word") {
            // The attributes are taken before readElementText, which moves the reader on to the
            // closing tag of the word.
            const QXmlStreamAttributes a = xml.attributes();
            PdfWord word;
            word.page = page;
            word.xMin = a.value(u"xMin"_s).toDouble();
            word.yMin = a.value(u"yMin"_s).toDouble();
            word.xMax = a.value(u"xMax"_s).toDouble();
            word.yMax = a.value(u"yMax"_s).toDouble();
            word.text = xml.readElementText();
            words.append(word);
        }
    }
    if (xml.hasError())
        ADD_FAILURE() << "pdftotext -bbox: " << xml.errorString().toStdString();
    return words;
}

bool wholeOnOneLine(const QList<PdfWord>& words, const QString& value, int page)
{
    // Runs of spaces count as one separator, and a value that is empty or only spaces is never
    // found.
    const QStringList parts = value.split(u' ', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    // With 10 words and 3 parts, i runs from 0 to 7; with fewer words than parts the loop does not
    // run at all.
    for (qsizetype i = 0; i + parts.size() <= words.size(); ++i) {
        if (page > 0 && words[i].page != page)
            continue;
        bool all = true;
        for (qsizetype k = 0; k < parts.size() && all; ++k) {
            const PdfWord& w = words[i + k];
            // Each height is compared with the first word of the run, not with the neighbour, so
            // small offsets cannot add up: against a first yMin of 100.0, 100.9 still fits and
            // 101.0 does not.
            all = w.text == parts[k] && w.page == words[i].page &&
                  std::abs(w.yMin - words[i].yMin) < 1.0;
        }
        if (all)
            return true;
    }
    return false;
}

QString pdfInfo(const QString& file, const QString& field)
{
    const QStringList lines = runTool(u"pdfinfo"_s, {file}).split(u'\n');
    for (const QString& line : lines) {
        // The colon keeps a field from matching a longer one: "Page" does not match the line
        // "Pages: 3".
        if (line.startsWith(field + u':'))
            return line.mid(field.size() + 1).trimmed();
    }
    return u"<no %1>"_s.arg(field);
}

} // namespace testutil
