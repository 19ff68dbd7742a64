#pragma once

#include "reportengine/Project.h"

#include <QByteArray>
#include <QChar>
#include <QFont>
#include <QImage>
#include <QString>

#include <vector>

namespace reportengine {

/// In a Text primitive flagged PageCount, this character stands for the number of pages,
/// which is known only once the layout has finished.
inline constexpr QChar PageCountMarker = QChar(0xE000);

/// One drawing instruction on a page, in 0.01 mm from the paper's top left corner.
///   Text   one line of texts[index] in fonts[font]; its box is (x, y, w, h), drawn at the
///          baseline y + the font's ascent, placed inside the box by `align`. The layout
///          already broke long texts into lines and sized the box.
///   Line   from (x, y) to (x + w, y + h), pen width `pen`
///   Rect   the frame (x, y, w, h), pen width `pen` (0: no frame), filled light grey with Fill
///   Image  pictures[index] scaled into (x, y, w, h), keeping its aspect ratio
struct Primitive {
    enum class Kind : quint8 { Text, Line, Rect, Image };
    enum Flag : quint8 { Fill = 1, PageCount = 2 };
    Kind kind = Kind::Text;
    Align align = Align::Left;
    quint8 flags = 0;
    quint16 font = 0;
    Hmm x = 0, y = 0, w = 0, h = 0;
    Hmm pen = 0;
    int index = -1;
};

struct Picture {
    QByteArray svg; ///< SVG source, drawn as vectors; empty for raster pictures
    QImage image;   ///< PNG/JPEG; null for SVG
};

/// The finished pages of one run. Fonts have their pixel size in 0.01 mm
/// (1 pt = 2540 / 72) and no hinting, so the layout's measurements hold on every device.
struct DocumentData {
    QString title;
    Hmm pageWidth = 21000;
    Hmm pageHeight = 29700;
    std::vector<QFont> fonts;
    std::vector<QString> texts;
    std::vector<Picture> pictures;
    std::vector<std::vector<Primitive>> pages;
};

} // namespace reportengine
