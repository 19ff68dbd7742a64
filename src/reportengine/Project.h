#pragma once

#include "reportengine/ReportEngine.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace reportengine {

/// Lengths in hundredths of a millimetre: integers, so nothing drifts when a project is
/// loaded, moved and saved again. 2100 = 21 mm.
using Hmm = int;

struct FontSpec {
    QString family;         ///< empty: the project's default family
    double pointSize = 0.0; ///< 0: the project's default size
    bool bold = false;
    bool italic = false;
    QJsonObject extra; ///< keys this program does not know, written back unchanged

    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

enum class Align { Left, Center, Right };

/// How a value's text is shown. The engine gets plain text ("15.03.2004", "1234,5" or
/// "1234.5"); a format reads it back and prints it the German way. Text that does not read
/// as the format's kind is printed as it came.
struct ValueFormat {
    enum class Kind { Text, Date, Number, Money, Hours };
    Kind kind = Kind::Text;
    int decimals = 0;     ///< Number only; Money always 2, Hours 0
    bool grouping = true; ///< thousands separator for Number/Money/Hours ("1.234,56")
    QString suffix;       ///< appended when the value is not empty, e.g. " L" or " €"
    QJsonObject extra;

    friend bool operator==(const ValueFormat&, const ValueFormat&) = default;
};

/// One thing on a band or a card page. Geometry is relative to the band's top left corner
/// (for cards: the printable area's top left corner).
///
/// kind  Text    `text` with references "{Name}" or "{Name:format}", may wrap
///               (references: docs/report-projects.md)
///       Value   the value of the variable/field `text` (a bare name) through `format`
///       Line    from (x, y) to (x + width, y + height)
///       Rect    a frame around (x, y, width, height), filled when `fill` is set
///       Picture the image file named by `text` (a name, or a reference "{Var}" to a
///               variable holding one); SVG, PNG or JPEG, told apart by the content
///               (the fleet chart "Fuhrpks~.wmf" is SVG); unreadable: an empty frame
struct Item {
    enum class Kind { Text, Value, Line, Rect, Picture };
    Kind kind = Kind::Text;
    Hmm x = 0, y = 0, width = 0, height = 0;
    QString text;
    ValueFormat format;
    FontSpec font;
    Align align = Align::Left;
    bool wrap = false;  ///< Text/Value: break into lines and let the band grow
    bool frame = false; ///< Text/Value: a thin frame around the item
    Hmm lineWidth = 20; ///< Line/Rect/frame: pen width (0.2 mm)
    bool fill = false;  ///< Rect: filled light grey
    QJsonObject extra;

    friend bool operator==(const Item&, const Item&) = default;
};

/// A table column of a list project: its title in the table header, its cell in the data
/// row, its total in the footer and the carry-over lines.
struct Column {
    QString title;   ///< may hold references ("{NameFreierTermin1}")
    QString content; ///< a reference text like Item::text, usually "{BelegDatum}"
    /// The width as designed. Unless `fixedWidth`, the print fits the widths to the rows and
    /// titles and shares out the sum of these widths (the table's width) among the columns.
    Hmm width = 2000;
    Align align = Align::Left;
    ValueFormat format; ///< applied to each reference of content without its own format
    bool sum = false;   ///< running total in the carry-over lines, total in the footer
    QJsonObject extra;
    bool fixedWidth = false; ///< set by hand in the designer: printed exactly `width` wide

    friend bool operator==(const Column&, const Column&) = default;
};

struct Band {
    bool present = false; ///< an absent band takes no space
    Hmm height = 0;       ///< minimum height; a data row grows with wrapping text
    std::vector<Item> items;
    QJsonObject extra;

    friend bool operator==(const Band&, const Band&) = default;
};

struct PageSetup {
    Hmm width = 21000; ///< A4 portrait
    Hmm height = 29700;
    Hmm marginLeft = 2000, marginTop = 1500, marginRight = 1500, marginBottom = 1500;
    QJsonObject extra;
    QJsonObject marginsExtra; ///< unknown keys of "margins"

    Hmm printableWidth() const { return width - marginLeft - marginRight; }
    Hmm printableHeight() const { return height - marginTop - marginBottom; }

    friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

/// A report project: what a report looks like, without its data. Loaded from and saved to
/// the versioned JSON format described in docs/report-projects.md ("format": "kestrova-report").
struct Project {
    static constexpr int CurrentVersion = 1;

    int version = CurrentVersion;
    ProjectType type = ProjectType::List;
    QString title; ///< the report's name, shown in the preview's caption
    PageSetup page;
    FontSpec font{QStringLiteral("DejaVu Sans"), 9.0, false, false, {}};

    // list projects
    Band pageHeaderFirst;        ///< first page; absent: pageHeader on the first page too
    Band pageHeader;             ///< every page (other pages when pageHeaderFirst is present)
    Band tableHeader;            ///< above the column titles, repeated on every page
    Hmm columnTitleHeight = 600; ///< "table": "titleHeight"
    FontSpec columnTitleFont{{}, 0.0, true, false, {}}; ///< "table": "titleFont"
    Band dataRow;     ///< one per record; the columns' cells are drawn on it
    Band carryOver;   ///< "Übertrag": foot of a full page and head of the next
    Band tableFooter; ///< totals of the sum columns
    Band pageFooter;  ///< bottom of every page
    Band reportEnd;   ///< once, after the table's footer
    std::vector<Column> columns;
    bool gridLines = true; ///< thin lines between rows and around the table

    // card projects: one free page
    std::vector<Item> items;

    QJsonObject extra;
    QJsonObject bandsExtra; ///< unknown keys of "bands" (bands of a newer program)
    QJsonObject tableExtra; ///< unknown keys of "table"

    friend bool operator==(const Project&, const Project&) = default;
};

/// What parseProject() accepts. Anything beyond is not a sound project (or not one of
/// ours) and is refused, so the layout never meets absurd numbers.
namespace limits {
inline constexpr qsizetype MaxFileBytes = 4 * 1024 * 1024;
inline constexpr Hmm MinPageSize = 5000;     ///< 50 mm
inline constexpr Hmm MaxPageSize = 100000;   ///< 1 m
inline constexpr Hmm MinPrintable = 2000;    ///< 20 mm of printable width and height
inline constexpr Hmm MaxCoordinate = 100000; ///< positions and sizes within ±1 m
inline constexpr int MaxItemsPerBand = 500;
inline constexpr int MaxCardItems = 2000;
inline constexpr int MaxColumns = 64;
inline constexpr qsizetype MaxTextLength = 64000;
inline constexpr double MinFontSize = 1.0; ///< points
inline constexpr double MaxFontSize = 200.0;
inline constexpr int MaxDecimals = 6;
} // namespace limits

/// Reads a project; nullopt with a reason for anything that is not a sound project of a
/// version this program knows. Never throws, never hangs, for any bytes. Missing keys take
/// their defaults; a known key of the wrong type, a value outside `limits` or an unknown
/// kind/align name refuse the file; band heights beyond the printable height are cut to it.
std::optional<Project> parseProject(const QByteArray& bytes, QString* error = nullptr);
/// The JSON text of a project; parseProject(saveProject(p)) gives p back, unknown keys
/// included.
QByteArray saveProject(const Project& project);

/// The names a project shows: every reference in texts, titles, contents and pictures and
/// every Value item's name, plus the built-in ones it uses.
QStringList referencedNames(const Project& project);

/// Built-in names every project may use besides the defined variables and fields.
inline const QString PageNumberName = QStringLiteral("Seite");     ///< the current page
inline const QString PageCountName = QStringLiteral("Seiten");     ///< the number of pages
inline const QString PrintDateName = QStringLiteral("Druckdatum"); ///< today, "15.12.2026"

} // namespace reportengine
