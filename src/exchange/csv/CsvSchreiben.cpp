#include "exchange/csv/Csv.h"

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

// True when a spreadsheet would take `text` as a formula once one leading run of apostrophes
// is removed: what follows the apostrophes is a formula start.
bool formelstart(const QString& text)
{
    static const QString zeichen = u"=+-@\t\r"_s;
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'\'')
        ++i;
    return i < text.size() && zeichen.contains(text[i]);
}

} // namespace

QString csvFormelschutz(const QString& text)
{
    return formelstart(text) ? u'\'' + text : text;
}

QString csvFormelschutzAufheben(const QString& text)
{
    return text.startsWith(u'\'') && formelstart(text) ? text.mid(1) : text;
}

QString csvFeldSchreiben(const QString& wert)
{
    // "," and Tab are quoted too: the reader tells the separator from the header line.
    static const QString besondere = u";,\t\"\r\n"_s;
    bool quoten = !wert.isEmpty() && (wert.front().isSpace() || wert.back().isSpace());
    for (qsizetype i = 0; i < wert.size() && !quoten; ++i)
        quoten = besondere.contains(wert[i]);
    if (!quoten)
        return wert;
    QString text = wert;
    text.replace(u"\""_s, u"\"\""_s);
    return u'"' + text + u'"';
}

QByteArray csvZeileSchreiben(const QStringList& werte)
{
    QStringList felder;
    felder.reserve(werte.size());
    for (const QString& wert : werte)
        felder << csvFeldSchreiben(wert);
    return (felder.join(u';') + u"\r\n"_s).toUtf8();
}

} // namespace exchange
