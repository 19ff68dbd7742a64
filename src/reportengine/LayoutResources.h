#pragma once

#include "reportengine/DocumentData.h"
#include "reportengine/Project.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <array>
#include <deque>
#include <vector>

namespace reportengine {

/// A font as the layout and the renderer use it: pixel size in 0.01 mm, no hinting, so
/// the widths measured here hold on every device.
QFont layoutFont(const QString& family, double points, bool bold, bool italic);

/// The fonts of one run, each made and measured once; they are numbered in the order of
/// their first use, which is their index in DocumentData::fonts.
class FontCache {
public:
    struct Entry {
        QFont font;
        QFontMetricsF metrics;
        quint16 index = 0;
        Hmm lineHeight = 0; ///< distance of two lines' baselines
        /// Each Latin character's advance on its own, for the quick test whether a text
        /// fits (surelyFits) before it is measured as a whole.
        std::array<float, 0x180> advances{};
    };

    /// `fonts` receives each new font; `base` fills what a FontSpec leaves open.
    FontCache(std::vector<QFont>& fonts, const FontSpec& base);

    const Entry& get(const FontSpec& spec);
    /// The project's font size, for specs that leave theirs at 0.
    double basePoints() const { return base_.pointSize; }

private:
    std::vector<QFont>& fonts_;
    FontSpec base_;
    std::deque<Entry> entries_;
    QHash<QString, std::size_t> byKey_;
};

/// Appends the lines of `text` to `lines`: one per paragraph ("\n"), and with `wrap`
/// paragraphs wider than `width` broken at word boundaries (inside a word when it alone is
/// too wide). Single lines are measured with the font's metrics; only text that needs
/// breaking goes through a QTextLayout.
void breakLines(const QString& text, const FontCache::Entry& font, Hmm width, bool wrap,
                std::vector<QString>& lines);

/// The pictures of one run, each file read once: SVG (told by its content, whatever the
/// file is called) or a raster image Qt reads (PNG, JPEG).
class PictureCache {
public:
    explicit PictureCache(std::vector<Picture>& pictures) : pictures_(pictures) {}
    /// The picture's index in DocumentData::pictures; -1 when the file cannot be read, with
    /// the German reason in `reason` ("keine gewöhnliche Datei", …). Only regular files are
    /// read, up to 32 MB, and opening never waits: a FIFO or a device named by a project
    /// prints as the placeholder instead of hanging the print.
    int get(const QString& fileName, QString* reason = nullptr);

private:
    std::vector<Picture>& pictures_;
    QHash<QString, int> byName_;
    QHash<QString, QString> reasons_;
};

} // namespace reportengine
