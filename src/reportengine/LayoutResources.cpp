#include "reportengine/LayoutResources.h"

#include <QFile>
#include <QSvgRenderer>
#include <QTextLayout>

#include <cmath>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
#endif

using namespace Qt::StringLiterals;

namespace reportengine {

namespace {

// A picture file larger than this is no logo or chart; it is not read.
constexpr qint64 MaxPictureBytes = 32 * 1024 * 1024;

bool looksLikeSvg(const QByteArray& bytes)
{
    // An SVG file opens with an XML declaration, a comment or the <svg> element itself;
    // its root element shows within the first few kilobytes.
    const QByteArray head = bytes.left(4096);
    const QByteArray trimmed = head.trimmed();
    const bool xml = trimmed.startsWith("<?xml") || trimmed.startsWith("<svg") ||
                     trimmed.startsWith("<!--") || trimmed.startsWith("\xEF\xBB\xBF<");
    return xml && head.contains("<svg");
}

// Whether the text is narrower than `room` for sure, told from its characters' own
// advances: shaping and kerning make a Latin text narrower than their sum, hardly ever
// wider, and the margin covers that. Most cells pass here without being shaped.
bool surelyFits(QStringView text, const FontCache::Entry& font, qreal room)
{
    float sum = 0;
    for (const QChar c : text) {
        // Tabs and other control characters take their width from where they stand.
        if (c.unicode() >= font.advances.size() || c.unicode() < 0x20 ||
            (c.unicode() >= 0x7f && c.unicode() < 0xa0))
            return false;
        sum += font.advances[c.unicode()];
    }
    return sum * 1.02f + float(font.lineHeight) * 0.1f <= room;
}

void trimTrailingSpaces(QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line[end - 1].isSpace())
        --end;
    line.truncate(end);
}

// The bytes of a picture file, or empty with the reason. The file is opened without
// waiting (a FIFO would block an open for reading until a writer comes) and read only when
// it is a regular file of at most MaxPictureBytes.
QByteArray readPictureFile(const QString& fileName, QString& reason)
{
    QFile file;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = errno == ENOENT ? u"Datei nicht gefunden"_s : u"Datei nicht lesbar"_s;
        return {};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        reason = u"keine gewöhnliche Datei"_s;
        return {};
    }
    if (info.st_size > MaxPictureBytes) {
        ::close(fd);
        reason = u"größer als 32 MB"_s;
        return {};
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        reason = u"Datei nicht lesbar"_s;
        return {};
    }
#else
    const QFileInfo info(fileName);
    if (!info.exists()) {
        reason = u"Datei nicht gefunden"_s;
        return {};
    }
    if (!info.isFile()) {
        reason = u"keine gewöhnliche Datei"_s;
        return {};
    }
    if (info.size() > MaxPictureBytes) {
        reason = u"größer als 32 MB"_s;
        return {};
    }
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = u"Datei nicht lesbar"_s;
        return {};
    }
#endif
    // a file that grew after the check is still read no further than the limit
    QByteArray bytes = file.read(MaxPictureBytes + 1);
    if (bytes.size() > MaxPictureBytes) {
        reason = u"größer als 32 MB"_s;
        return {};
    }
    return bytes;
}

} // namespace

QFont layoutFont(const QString& family, double points, bool bold, bool italic)
{
    QFont font(family);
    font.setPixelSize(std::max(1, int(std::lround(points * 2540.0 / 72.0))));
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

FontCache::FontCache(std::vector<QFont>& fonts, const FontSpec& base) : fonts_(fonts), base_(base)
{
    if (base_.family.isEmpty())
        base_.family = u"DejaVu Sans"_s;
    if (base_.pointSize <= 0)
        base_.pointSize = 9.0;
}

const FontCache::Entry& FontCache::get(const FontSpec& spec)
{
    const QString& family = spec.family.isEmpty() ? base_.family : spec.family;
    const double points = spec.pointSize > 0 ? spec.pointSize : base_.pointSize;
    const bool bold = spec.bold || base_.bold;
    const bool italic = spec.italic || base_.italic;
    const QString key = u"%1|%2|%3%4"_s.arg(family).arg(points).arg(int(bold)).arg(int(italic));
    const auto it = byKey_.constFind(key);
    if (it != byKey_.constEnd())
        return entries_[*it];

    QFont font = layoutFont(family, points, bold, italic);
    QFontMetricsF metrics(font);
    const auto index = quint16(fonts_.size());
    fonts_.push_back(font);
    const Hmm lineHeight = std::max<Hmm>(1, Hmm(std::ceil(metrics.lineSpacing())));
    entries_.push_back({std::move(font), metrics, index, lineHeight, {}});
    Entry& entry = entries_.back();
    for (char16_t c = 0; c < entry.advances.size(); ++c)
        entry.advances[c] = float(metrics.horizontalAdvance(QChar(c)));
    byKey_.insert(key, entries_.size() - 1);
    return entry;
}

namespace {

bool fits(QStringView text, const FontCache::Entry& font, qreal room)
{
    return surelyFits(text, font, room) || font.metrics.horizontalAdvance(text.toString()) <= room;
}

// Breaks one paragraph with a QTextLayout. Its line widths and the metrics the renderer
// aligns by differ a little (overhangs, the kerning of a word broken inside), so each line
// is checked; one that came out too wide is shortened and the rest laid out anew.
void wrapParagraph(const QString& paragraph, const FontCache::Entry& font, qreal room,
                   std::vector<QString>& lines)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qsizetype from = 0;
    while (from < paragraph.size()) {
        const QString rest = from == 0 ? paragraph : paragraph.mid(from);
        QTextLayout layout(rest, font.font);
        layout.setTextOption(option);
        layout.beginLayout();
        bool shortened = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            QString part = rest.mid(line.textStart(), line.textLength());
            trimTrailingSpaces(part);
            while (!fits(part, font, room)) {
                const qsizetype step = part.back().isLowSurrogate() ? 2 : 1;
                if (part.size() <= step)
                    break; // one character wider than the column: it stays alone
                part.chop(step);
                shortened = true;
            }
            if (shortened) {
                from += line.textStart() + part.size();
                lines.push_back(std::move(part));
                break;
            }
            lines.push_back(std::move(part));
        }
        layout.endLayout();
        if (!shortened)
            break;
    }
}

} // namespace

void breakLines(const QString& text, const FontCache::Entry& font, Hmm width, bool wrap,
                std::vector<QString>& lines)
{
    const qreal room = std::max<Hmm>(width, 1);
    qsizetype start = 0;
    for (;;) {
        qsizetype end = text.indexOf(u'\n', start);
        const bool last = end < 0;
        if (last)
            end = text.size();
        qsizetype length = end - start;
        if (length > 0 && text[end - 1] == u'\r')
            --length;
        QString paragraph = start == 0 && last ? text : text.mid(start, length);
        if (!wrap || fits(paragraph, font, room))
            lines.push_back(std::move(paragraph));
        else
            wrapParagraph(paragraph, font, room, lines);
        if (last)
            break;
        start = end + 1;
    }
}

int PictureCache::get(const QString& fileName, QString* reason)
{
    const auto it = byName_.constFind(fileName);
    if (it != byName_.constEnd()) {
        if (reason)
            *reason = reasons_.value(fileName);
        return *it;
    }
    int index = -1;
    QString why;
    const QByteArray bytes = fileName.isEmpty() ? QByteArray() : readPictureFile(fileName, why);
    if (!bytes.isEmpty()) {
        Picture picture;
        if (looksLikeSvg(bytes)) {
            if (QSvgRenderer(bytes).isValid())
                picture.svg = bytes;
        } else {
            picture.image = QImage::fromData(bytes);
        }
        if (!picture.svg.isEmpty() || !picture.image.isNull()) {
            index = int(pictures_.size());
            pictures_.push_back(std::move(picture));
        } else {
            why = u"kein lesbares Bild"_s;
        }
    } else if (why.isEmpty() && !fileName.isEmpty()) {
        why = u"Datei ist leer"_s;
    }
    byName_.insert(fileName, index);
    reasons_.insert(fileName, why);
    if (reason)
        *reason = why;
    return index;
}

} // namespace reportengine
