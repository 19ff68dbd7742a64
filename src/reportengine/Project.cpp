/*
 * Turns the JSON text of a report project into a Project and back, and lists the names a project's
 * texts refer to. parseProject() checks size and syntax, then a Reader walks the object tree,
 * taking known keys out of each object and keeping the rest in that object's extra. saveProject()
 * starts each object from that extra and puts the known keys on top, so unknown keys survive
 * loading and saving. Both directions share the name tables and the band table, so a value is
 * spelled the same when read and when written. The page has to be read before the bands and the
 * table, because their heights are cut to its printable height.
 */
#include "reportengine/Project.h"

#include "reportengine/Format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace reportengine {

namespace {

// Written as the top-level "format" and demanded there on reading; a file with another value or
// none is refused.
const QString FormatTag = u"kestrova-report"_s;

// The names of the bands in the file, in the order they are written.
struct BandSlot {
    QString key;
    // A pointer to member lets reading, writing and the search for names loop over the same table,
    // so a band added here takes part in all three.
    Band Project::*band;
};
const BandSlot BandSlots[] = {
    {u"pageHeaderFirst"_s, &Project::pageHeaderFirst},
    {u"pageHeader"_s, &Project::pageHeader},
    {u"tableHeader"_s, &Project::tableHeader},
    {u"dataRow"_s, &Project::dataRow},
    {u"carryOver"_s, &Project::carryOver},
    {u"tableFooter"_s, &Project::tableFooter},
    {u"pageFooter"_s, &Project::pageFooter},
    {u"reportEnd"_s, &Project::reportEnd},
};

// The position in each of these arrays is the enum's numeric value: writing indexes by it and
// enumFromName() casts the position back. Reordering the enum or the array alone would silently
// change what existing files mean.
const QString AlignNames[] = {u"left"_s, u"center"_s, u"right"_s};
const QString ItemKindNames[] = {u"text"_s, u"value"_s, u"line"_s, u"rect"_s, u"picture"_s};
const QString FormatKindNames[] = {u"text"_s, u"date"_s, u"number"_s, u"money"_s, u"hours"_s};

// Compares exactly, including case, so "Left" does not match "left". N comes from the array
// itself, which keeps the search inside its bounds.
template <typename Enum, std::size_t N>
std::optional<Enum> enumFromName(const QString& name, const QString (&names)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return Enum(i);
    return std::nullopt;
}

// Reads one project, taking the known keys out of each object so that what remains is
// kept as that object's extra. The first failure is kept as the reason; reading stops.
class Reader {
public:
    // Empty until the first failure; parseProject() hands it to the caller when project() returns
    // false.
    QString error;

    // Returns false in each case so that a reader can write "return fail(...)". An earlier reason
    // is not overwritten, and an empty path, used for the top level, leaves out the "path: "
    // prefix.
    bool fail(const QString& path, const QString& what)
    {
        if (error.isEmpty())
            error = path.isEmpty() ? what : u"%1: %2"_s.arg(path, what);
        return false;
    }

    // A missing value counts as success and leaves `out` as it was: the callers pass an empty
    // object, find no keys in it and so keep their defaults. A JSON null is not missing; it is
    // refused like any other wrong type.
    bool object(const QJsonValue& value, const QString& path, QJsonObject& out)
    {
        if (value.isUndefined())
            return true;
        if (!value.isObject())
            return fail(path, u"ein Objekt erwartet"_s);
        out = value.toObject();
        return true;
    }

    // Reads through real() and rounds, so 12.5 becomes 13 and -12.5 becomes -13. The range is
    // checked before rounding: with a maximum of 1000, 1000.4 is refused rather than rounded down.
    // As both limits are whole numbers, rounding cannot leave the range.
    bool integer(QJsonObject& obj, const QString& key, const QString& path, int& out, int min,
                 int max)
    {
        // Starting from the current value makes a missing key return the default unchanged, since
        // real() then leaves it alone.
        double value = out;
        if (!real(obj, key, path, value, min, max))
            return false;
        out = int(std::lround(value));
        return true;
    }

    bool real(QJsonObject& obj, const QString& key, const QString& path, double& out, double min,
              double max)
    {
        // take() removes the key even when its value is refused, so a known key does not end up in
        // an extra.
        const QJsonValue v = obj.take(key);
        if (v.isUndefined())
            return true;
        const QString at = join(path, key);
        if (!v.isDouble())
            return fail(at, u"eine Zahl erwartet"_s);
        const double d = v.toDouble();
        // Written as a negated "inside the range" so that a NaN, for which both comparisons are
        // false, would be refused too.
        if (!(d >= min && d <= max))
            return fail(at, u"%1 liegt nicht zwischen %2 und %3"_s.arg(d).arg(min).arg(max));
        out = d;
        return true;
    }

    bool boolean(QJsonObject& obj, const QString& key, const QString& path, bool& out)
    {
        const QJsonValue v = obj.take(key);
        if (v.isUndefined())
            return true;
        if (!v.isBool())
            return fail(join(path, key), u"true oder false erwartet"_s);
        out = v.toBool();
        return true;
    }

    // The length limit counts UTF-16 units, as QString::size() does. `out` already holds the text
    // when it is found too long, which does no harm as the whole project is dropped on failure.
    bool string(QJsonObject& obj, const QString& key, const QString& path, QString& out)
    {
        const QJsonValue v = obj.take(key);
        if (v.isUndefined())
            return true;
        if (!v.isString())
            return fail(join(path, key), u"ein Text erwartet"_s);
        out = v.toString();
        if (out.size() > limits::MaxTextLength)
            return fail(join(path, key), u"Text zu lang"_s);
        return true;
    }

    // Reads an enum by its name. A missing key keeps the default, but an empty text is a present
    // value that matches no name and is refused.
    template <typename Enum, std::size_t N>
    bool name(QJsonObject& obj, const QString& key, const QString& path, Enum& out,
              const QString (&names)[N])
    {
        QString text;
        // Has to be asked before string() takes the key out; afterwards a missing key and an empty
        // text would look the same.
        const bool present = obj.contains(key);
        if (!string(obj, key, path, text))
            return false;
        if (!present)
            return true;
        const auto value = enumFromName<Enum>(text, names);
        // The message quotes at most 40 characters, so a long wrong value does not flood it.
        if (!value)
            return fail(join(path, key), u"unbekannter Wert „%1“"_s.arg(text.left(40)));
        out = *value;
        return true;
    }

    // Properties missing in the file keep what `font` holds on entry, so the caller's defaults
    // decide them. fontObject() has to be given those same defaults when writing.
    bool font(const QJsonValue& value, const QString& path, FontSpec& font)
    {
        QJsonObject obj;
        if (!object(value, path, obj))
            return false;
        if (!string(obj, u"family"_s, path, font.family))
            return false;
        if (obj.contains(u"size"_s) &&
            !real(obj, u"size"_s, path, font.pointSize, limits::MinFontSize, limits::MaxFontSize))
            return false;
        if (!boolean(obj, u"bold"_s, path, font.bold) ||
            !boolean(obj, u"italic"_s, path, font.italic))
            return false;
        // All known keys have been taken by now, so what is left is what this code does not know.
        // The other readers fill their extra at the same point.
        font.extra = obj;
        return true;
    }

    bool format(const QJsonValue& value, const QString& path, ValueFormat& format)
    {
        QJsonObject obj;
        if (!object(value, path, obj))
            return false;
        if (!name(obj, u"kind"_s, path, format.kind, FormatKindNames) ||
            !integer(obj, u"decimals"_s, path, format.decimals, 0, limits::MaxDecimals) ||
            !boolean(obj, u"grouping"_s, path, format.grouping) ||
            !string(obj, u"suffix"_s, path, format.suffix))
            return false;
        format.extra = obj;
        return true;
    }

    // "kind" is the one key an item must have; the others fall back on the defaults of Item.
    bool item(const QJsonValue& value, const QString& path, Item& item)
    {
        if (!value.isObject())
            return fail(path, u"ein Objekt erwartet"_s);
        QJsonObject obj = value.toObject();
        if (!obj.contains(u"kind"_s))
            return fail(path, u"„kind“ fehlt"_s);
        constexpr Hmm M = limits::MaxCoordinate;
        // The kind is read first because the smallest allowed width and height depend on it.
        if (!name(obj, u"kind"_s, path, item.kind, ItemKindNames) ||
            !integer(obj, u"x"_s, path, item.x, -M, M) ||
            !integer(obj, u"y"_s, path, item.y, -M, M))
            return false;
        // A line may run up or to the left; every other item has a box.
        const Hmm minSize = item.kind == Item::Kind::Line ? -M : 0;
        // With the lower limit chosen above, a width of -500 is accepted for a line and refused
        // for a rectangle. The chain of || stops at the first failure, so nothing after it is
        // read.
        if (!integer(obj, u"width"_s, path, item.width, minSize, M) ||
            !integer(obj, u"height"_s, path, item.height, minSize, M) ||
            !string(obj, u"text"_s, path, item.text) ||
            !format(obj.take(u"format"_s), join(path, u"format"_s), item.format) ||
            !font(obj.take(u"font"_s), join(path, u"font"_s), item.font) ||
            !name(obj, u"align"_s, path, item.align, AlignNames) ||
            !boolean(obj, u"wrap"_s, path, item.wrap) ||
            !boolean(obj, u"frame"_s, path, item.frame) ||
            !integer(obj, u"lineWidth"_s, path, item.lineWidth, 0, 1000) ||
            !boolean(obj, u"fill"_s, path, item.fill))
            return false;
        item.extra = obj;
        return true;
    }

    // Reads the items of a band or of a card; `max` is the limit for the place they stand in. A
    // missing list leaves `out` unchanged.
    bool items(const QJsonValue& value, const QString& path, std::vector<Item>& out, int max)
    {
        if (value.isUndefined())
            return true;
        if (!value.isArray())
            return fail(path, u"eine Liste erwartet"_s);
        const QJsonArray array = value.toArray();
        // Checked before the resize, so an overlong list costs no memory for its items.
        if (array.size() > max)
            return fail(path, u"mehr als %1 Einträge"_s.arg(max));
        out.resize(std::size_t(array.size()));
        // The index goes into the path, so a message names the exact entry, such as
        // "bands.pageHeader.items[2].width".
        for (qsizetype i = 0; i < array.size(); ++i)
            if (!item(array[i], u"%1[%2]"_s.arg(path).arg(i), out[std::size_t(i)]))
                return false;
        return true;
    }

    // `maxHeight` is the page's printable height. A band that is too high is cut to it instead of
    // being refused, as long as its height is within the coordinate limit.
    bool band(const QJsonValue& value, const QString& path, Band& band, Hmm maxHeight)
    {
        // A missing band must return here: object() would accept it as well, and the band would
        // then be marked present. An empty object {} does make the band present, with its default
        // height and no items.
        if (value.isUndefined())
            return true;
        QJsonObject obj;
        if (!object(value, path, obj))
            return false;
        band.present = true;
        if (!integer(obj, u"height"_s, path, band.height, 0, limits::MaxCoordinate) ||
            !items(obj.take(u"items"_s), join(path, u"items"_s), band.items,
                   limits::MaxItemsPerBand))
            return false;
        // A band never needs more than a page; cutting it keeps the layout's arithmetic sane
        // after the paper was made smaller.
        band.height = std::min(band.height, maxHeight);
        band.extra = obj;
        return true;
    }

    // No key is required, but the entry itself has to be an object; an empty one gives a column
    // with the defaults.
    bool column(const QJsonValue& value, const QString& path, Column& column)
    {
        if (!value.isObject())
            return fail(path, u"ein Objekt erwartet"_s);
        QJsonObject obj = value.toObject();
        if (!string(obj, u"title"_s, path, column.title) ||
            !string(obj, u"content"_s, path, column.content) ||
            !integer(obj, u"width"_s, path, column.width, 0, limits::MaxCoordinate) ||
            !boolean(obj, u"fixedWidth"_s, path, column.fixedWidth) ||
            !name(obj, u"align"_s, path, column.align, AlignNames) ||
            !format(obj.take(u"format"_s), join(path, u"format"_s), column.format) ||
            !boolean(obj, u"sum"_s, path, column.sum))
            return false;
        column.extra = obj;
        return true;
    }

    // Fills the table's fields directly in the project and needs p.page already read, because the
    // title height is cut to the printable height.
    bool table(const QJsonValue& value, Project& p)
    {
        const QString path = u"table"_s;
        QJsonObject obj;
        if (!object(value, path, obj))
            return false;
        if (!integer(obj, u"titleHeight"_s, path, p.columnTitleHeight, 0, limits::MaxCoordinate) ||
            !font(obj.take(u"titleFont"_s), join(path, u"titleFont"_s), p.columnTitleFont) ||
            !boolean(obj, u"gridLines"_s, path, p.gridLines))
            return false;
        const QJsonValue columns = obj.take(u"columns"_s);
        if (!columns.isUndefined()) {
            const QString at = join(path, u"columns"_s);
            if (!columns.isArray())
                return fail(at, u"eine Liste erwartet"_s);
            const QJsonArray array = columns.toArray();
            if (array.size() > limits::MaxColumns)
                return fail(at, u"mehr als %1 Spalten"_s.arg(limits::MaxColumns));
            p.columns.resize(std::size_t(array.size()));
            for (qsizetype i = 0; i < array.size(); ++i)
                if (!column(array[i], u"%1[%2]"_s.arg(at).arg(i), p.columns[std::size_t(i)]))
                    return false;
        }
        // Also applies when the file has no table at all, so the default title height is cut on a
        // very low page too.
        p.columnTitleHeight = std::min(p.columnTitleHeight, p.page.printableHeight());
        p.tableExtra = obj;
        return true;
    }

    // Reads size and margins and makes sure that enough printable area is left for what is laid
    // out on it.
    bool page(const QJsonValue& value, PageSetup& page)
    {
        const QString path = u"page"_s;
        QJsonObject obj;
        if (!object(value, path, obj))
            return false;
        if (!integer(obj, u"width"_s, path, page.width, limits::MinPageSize, limits::MaxPageSize) ||
            !integer(obj, u"height"_s, path, page.height, limits::MinPageSize, limits::MaxPageSize))
            return false;
        QJsonObject margins;
        const QString at = join(path, u"margins"_s);
        if (!object(obj.take(u"margins"_s), at, margins))
            return false;
        constexpr Hmm M = limits::MaxPageSize;
        // Each margin may be as large as the largest page on its own; whether they fit together is
        // decided below. On a page 10000 wide, margins of 6000 left and right both pass here.
        if (!integer(margins, u"left"_s, at, page.marginLeft, 0, M) ||
            !integer(margins, u"top"_s, at, page.marginTop, 0, M) ||
            !integer(margins, u"right"_s, at, page.marginRight, 0, M) ||
            !integer(margins, u"bottom"_s, at, page.marginBottom, 0, M))
            return false;
        // Runs even when the file names no margins, so a small page with the default margins can
        // be refused here. The message then still points at "page.margins".
        if (page.printableWidth() < limits::MinPrintable ||
            page.printableHeight() < limits::MinPrintable)
            return fail(at, u"es bleiben keine 20 mm zum Drucken"_s);
        page.marginsExtra = margins;
        page.extra = obj;
        return true;
    }

    // Takes the object by value, because reading empties it key by key and the remainder becomes
    // the project's extra.
    bool project(QJsonObject obj, Project& p)
    {
        if (obj.take(u"format"_s) != QJsonValue(FormatTag))
            return fail({}, u"kein Kestrova-Report (format ist nicht „kestrova-report“)"_s);
        // value() instead of take() leaves the key for integer() below. The check is needed
        // because integer() accepts a missing key, which would pass a file without a version as
        // one with the default version.
        const QJsonValue version = obj.value(u"version"_s);
        if (!version.isDouble())
            return fail({}, u"die Version fehlt"_s);
        // A version above CurrentVersion is refused, so a file in a newer format is not half
        // understood and then saved over.
        if (!integer(obj, u"version"_s, {}, p.version, 1, Project::CurrentVersion))
            return false;
        QString type;
        if (!string(obj, u"type"_s, {}, type))
            return false;
        // There is no default type: a missing key leaves `type` empty and ends in the refusal
        // below.
        if (type == u"list"_s)
            p.type = ProjectType::List;
        else if (type == u"card"_s)
            p.type = ProjectType::Card;
        else
            return fail(u"type"_s, u"„list“ oder „card“ erwartet"_s);
        // The page comes before the bands and the table, which need its printable height.
        if (!string(obj, u"title"_s, {}, p.title) || !page(obj.take(u"page"_s), p.page) ||
            !font(obj.take(u"font"_s), u"font"_s, p.font))
            return false;
        QJsonObject bands;
        if (!object(obj.take(u"bands"_s), u"bands"_s, bands))
            return false;
        for (const BandSlot& slot : BandSlots)
            if (!band(bands.take(slot.key), join(u"bands"_s, slot.key), p.*slot.band,
                      p.page.printableHeight()))
                return false;
        // Bands with a name not in BandSlots stay here and are written back by saveProject().
        p.bandsExtra = bands;
        // Table and items are read for both project types, so a list may carry card items and a
        // card a table.
        if (!table(obj.take(u"table"_s), p) ||
            !items(obj.take(u"items"_s), u"items"_s, p.items, limits::MaxCardItems))
            return false;
        p.extra = obj;
        return true;
    }

private:
    // Builds the dotted path for messages: "table" and "columns" give "table.columns", and with
    // the index added by the caller a wrong width reads "table.columns[3].width".
    static QString join(const QString& path, const QString& key)
    {
        return path.isEmpty() ? key : path + u'.' + key;
    }
};

// Writing: every object starts from the keys the file had and we did not know; known keys
// with their default value are left out, so a saved file stays as small as a written one.

// `defaults`: what the reader takes for a missing key at this place.
QJsonObject fontObject(const FontSpec& font, const FontSpec& defaults)
{
    // Writes just the properties that differ from `defaults`. These must be the values the reader
    // starts from at this place, or a property left out here would come back changed.
    QJsonObject obj = font.extra;
    if (font.family != defaults.family)
        obj.insert(u"family"_s, font.family);
    if (font.pointSize != defaults.pointSize)
        obj.insert(u"size"_s, font.pointSize);
    if (font.bold != defaults.bold)
        obj.insert(u"bold"_s, font.bold);
    if (font.italic != defaults.italic)
        obj.insert(u"italic"_s, font.italic);
    return obj;
}

// The kind is written in any case; decimals of 0, grouping switched on and an empty suffix are
// left out. The conditions have to agree with the defaults of ValueFormat, which the reader keeps
// for missing keys.
QJsonObject formatObject(const ValueFormat& format)
{
    QJsonObject obj = format.extra;
    obj.insert(u"kind"_s, FormatKindNames[int(format.kind)]);
    if (format.decimals != 0)
        obj.insert(u"decimals"_s, format.decimals);
    if (!format.grouping)
        obj.insert(u"grouping"_s, false);
    if (!format.suffix.isEmpty())
        obj.insert(u"suffix"_s, format.suffix);
    return obj;
}

QJsonObject itemObject(const Item& item)
{
    // Made once and shared by all calls, for comparing the fields whose default is set in Item
    // itself.
    static const Item defaults;
    QJsonObject obj = item.extra;
    // Kind, position and size are written even at their defaults; the reader refuses an item
    // without a kind.
    obj.insert(u"kind"_s, ItemKindNames[int(item.kind)]);
    obj.insert(u"x"_s, item.x);
    obj.insert(u"y"_s, item.y);
    obj.insert(u"width"_s, item.width);
    obj.insert(u"height"_s, item.height);
    if (!item.text.isEmpty())
        obj.insert(u"text"_s, item.text);
    if (item.format != defaults.format)
        obj.insert(u"format"_s, formatObject(item.format));
    if (item.font != defaults.font)
        obj.insert(u"font"_s, fontObject(item.font, defaults.font));
    if (item.align != Align::Left)
        obj.insert(u"align"_s, AlignNames[int(item.align)]);
    if (item.wrap)
        obj.insert(u"wrap"_s, true);
    if (item.frame)
        obj.insert(u"frame"_s, true);
    if (item.lineWidth != defaults.lineWidth)
        obj.insert(u"lineWidth"_s, item.lineWidth);
    if (item.fill)
        obj.insert(u"fill"_s, true);
    return obj;
}

QJsonArray itemArray(const std::vector<Item>& items)
{
    QJsonArray array;
    for (const Item& item : items)
        array.append(itemObject(item));
    return array;
}

// Title, content and width are written in any case, the other keys when they differ from the plain
// column.
QJsonObject columnObject(const Column& column)
{
    QJsonObject obj = column.extra;
    obj.insert(u"title"_s, column.title);
    obj.insert(u"content"_s, column.content);
    obj.insert(u"width"_s, column.width);
    if (column.fixedWidth)
        obj.insert(u"fixedWidth"_s, true);
    if (column.align != Align::Left)
        obj.insert(u"align"_s, AlignNames[int(column.align)]);
    if (column.format != ValueFormat{})
        obj.insert(u"format"_s, formatObject(column.format));
    if (column.sum)
        obj.insert(u"sum"_s, true);
    return obj;
}

QJsonObject tableObject(const Project& p)
{
    QJsonObject obj = p.tableExtra;
    obj.insert(u"titleHeight"_s, p.columnTitleHeight);
    // The title font has defaults of its own, set in Project, so it is compared with those and not
    // with a plain FontSpec. If nothing differs, an empty object is written, which reads back as
    // the same font.
    obj.insert(u"titleFont"_s, fontObject(p.columnTitleFont, Project().columnTitleFont));
    obj.insert(u"gridLines"_s, p.gridLines);
    QJsonArray columns;
    for (const Column& column : p.columns)
        columns.append(columnObject(column));
    obj.insert(u"columns"_s, columns);
    return obj;
}

// All sizes and margins are written, even at their defaults, so the file's geometry does not shift
// if the defaults change.
QJsonObject pageObject(const PageSetup& page)
{
    QJsonObject margins = page.marginsExtra;
    margins.insert(u"left"_s, page.marginLeft);
    margins.insert(u"top"_s, page.marginTop);
    margins.insert(u"right"_s, page.marginRight);
    margins.insert(u"bottom"_s, page.marginBottom);
    QJsonObject obj = page.extra;
    obj.insert(u"width"_s, page.width);
    obj.insert(u"height"_s, page.height);
    obj.insert(u"margins"_s, margins);
    return obj;
}

// Adds the names a template text refers to; its literal segments are skipped.
void collectNames(const QString& text, QSet<QString>& names)
{
    const TextTemplate parsed(text);
    for (const TextTemplate::Segment& segment : parsed.segments())
        if (segment.isReference())
            names.insert(segment.name());
}

void collectItemNames(const std::vector<Item>& items, QSet<QString>& names)
{
    for (const Item& item : items) {
        // A value item's text is itself the name of a value, not a template, so it goes in whole;
        // an empty one names nothing.
        if (item.kind == Item::Kind::Value) {
            if (!item.text.isEmpty())
                names.insert(item.text);
        } else if (item.kind != Item::Kind::Line && item.kind != Item::Kind::Rect) {
            // Texts and pictures remain here: a picture's text may contain references just as a
            // printed text may. Lines and rectangles are left out even if they carry a text.
            collectNames(item.text, names);
        }
    }
}

} // namespace

// Returns a complete project or nothing; a project filled halfway before a failure is thrown away.
// `error` may be null and is written on failure alone, so it keeps its old content on success.
std::optional<Project> parseProject(const QByteArray& bytes, QString* error)
{
    const auto refuse = [error](const QString& reason) -> std::optional<Project> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // Tested before parsing, so an oversized file costs no parsing time or memory.
    if (bytes.size() > limits::MaxFileBytes)
        return refuse(u"Die Datei ist größer als 4 MB."_s);
    QJsonParseError jsonError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &jsonError);
    if (jsonError.error != QJsonParseError::NoError)
        return refuse(u"Kein gültiges JSON (Zeichen %1: %2)."_s.arg(jsonError.offset)
                          .arg(jsonError.errorString()));
    // A JSON list at the top level is valid JSON but no project.
    if (!document.isObject())
        return refuse(u"Kein Kestrova-Report."_s);
    Project project;
    Reader reader;
    if (!reader.project(document.object(), project))
        return refuse(reader.error);
    return project;
}

// Performs no checks of its own: values outside the reader's limits are written as they are, and
// parseProject() would refuse the result or, for heights, cut it.
QByteArray saveProject(const Project& p)
{
    QJsonObject obj = p.extra;
    obj.insert(u"format"_s, FormatTag);
    obj.insert(u"version"_s, p.version);
    obj.insert(u"type"_s, p.type == ProjectType::Card ? u"card"_s : u"list"_s);
    obj.insert(u"title"_s, p.title);
    obj.insert(u"page"_s, pageObject(p.page));
    // The project's font is written with family and size: every other font falls back on it.
    QJsonObject font = fontObject(p.font, Project().font);
    font.insert(u"family"_s, p.font.family);
    font.insert(u"size"_s, p.font.pointSize);
    obj.insert(u"font"_s, font);

    QJsonObject bands = p.bandsExtra;
    for (const BandSlot& slot : BandSlots) {
        const Band& band = p.*slot.band;
        // An absent band leaves no key, since the reader takes the mere key as present. Height or
        // items still set in such a band are not saved.
        if (!band.present)
            continue;
        QJsonObject b = band.extra;
        b.insert(u"height"_s, band.height);
        b.insert(u"items"_s, itemArray(band.items));
        bands.insert(slot.key, b);
    }
    if (!bands.isEmpty())
        obj.insert(u"bands"_s, bands);

    const Project defaults;
    // A card normally has no table, so it is written for one just when something in it differs
    // from a new project; otherwise those settings would be lost on saving.
    const bool tableIsDefault = p.columns.empty() && p.tableExtra.isEmpty() &&
                                p.columnTitleHeight == defaults.columnTitleHeight &&
                                p.columnTitleFont == defaults.columnTitleFont &&
                                p.gridLines == defaults.gridLines;
    if (p.type == ProjectType::List || !tableIsDefault)
        obj.insert(u"table"_s, tableObject(p));
    // The counterpart for items: a card has the key even when empty, a list when it holds items.
    if (p.type == ProjectType::Card || !p.items.empty())
        obj.insert(u"items"_s, itemArray(p.items));
    return QJsonDocument(obj).toJson(QJsonDocument::Indented);
}

// Covers the items of the bands, the column titles and contents, and the card items. The project's
// title and the format suffixes are not searched.
QStringList referencedNames(const Project& project)
{
    QSet<QString> names;
    for (const BandSlot& slot : BandSlots)
        collectItemNames((project.*slot.band).items, names);
    for (const Column& column : project.columns) {
        collectNames(column.title, names);
        collectNames(column.content, names);
    }
    collectItemNames(project.items, names);
    // The set drops duplicates but has no dependable order; sorting gives the same list for the
    // same project each time.
    QStringList list(names.begin(), names.end());
    list.sort();
    return list;
}

} // namespace reportengine
