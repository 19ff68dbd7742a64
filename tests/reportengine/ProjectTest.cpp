// Report projects: reading, writing back with unknown keys, refusing what is not a sound
// project, and surviving any bytes.

#include "reportengine/Project.h"

#include "util/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <random>

// Saved projects show as their text in failure messages.
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << bytes.toStdString();
}

using namespace Qt::StringLiterals;
using namespace reportengine;

namespace {

// The macro has to expand to a string literal, since QStringLiteral builds its data at compile
// time.
const QString DataDir = QStringLiteral(REPORTENGINE_TEST_DATA);

// A file that cannot be opened is recorded as a failure and yields empty bytes, so the caller goes
// on with an empty project file.
QByteArray readData(const QString& relative)
{
    QFile file(DataDir + u'/' + relative);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
    return file.readAll();
}

// Bytes that are not JSON, or whose top level is not an object, give an empty object and no error.
// Callers notice that by the keys they miss.
QJsonObject jsonOf(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// A project with a value other than the default in every field the format knows.
Project everyFieldSet()
{
    // The values differ from each other as well as from the defaults where they can, so that two
    // fields swapped in saving or reading show up too.
    Project p;
    p.type = ProjectType::List;
    p.title = u"Stammdaten – alle Maschinen"_s;
    // Lengths are in hundredths of a millimetre, so this is A4 landscape, 297 by 210 mm. The four
    // margins all differ, which would reveal a mix-up between sides.
    p.page = {29700, 21000, 1000, 1100, 1200, 1300, {}, {}};
    p.font = {u"DejaVu Serif"_s, 10.5, true, true, {}};
    Item text;
    text.kind = Item::Kind::Text;
    // A negative position is allowed and has to survive, as an item may begin to the left of its
    // band.
    text.x = -100;
    text.y = 50;
    text.width = 5000;
    text.height = 600;
    text.text = u"{Hersteller/Typ} {{fest}}"_s;
    text.format = {ValueFormat::Kind::Number, 3, false, u" h"_s, {}};
    text.font = {u"DejaVu Sans Mono"_s, 7.0, false, true, {}};
    text.align = Align::Center;
    text.wrap = true;
    text.frame = true;
    text.lineWidth = 35;
    Item line;
    line.kind = Item::Kind::Line;
    // A line may run left and up, so both extents can be negative. For a rectangle a negative
    // width is refused, as rect-width-negative.lst shows below.
    line.width = -400;
    line.height = -300;
    Item rect;
    rect.kind = Item::Kind::Rect;
    rect.fill = true;
    // Zero is a value of its own and must not be read back as a missing line width.
    rect.lineWidth = 0;
    Item picture;
    picture.kind = Item::Kind::Picture;
    picture.text = u"Fuhrpks~.wmf"_s;
    Item value;
    value.kind = Item::Kind::Value;
    value.text = u"TÜVTermin"_s;
    value.format.kind = ValueFormat::Kind::Date;
    Band* bands[] = {&p.pageHeaderFirst, &p.pageHeader,  &p.tableHeader, &p.dataRow,
                     &p.carryOver,       &p.tableFooter, &p.pageFooter,  &p.reportEnd};
    Hmm height = 100;
    for (Band* band : bands) {
        band->present = true;
        // Every band gets a height of its own: 200 for the first, 300 for the next, up to 900 for
        // the eighth. A band stored under another's key would therefore be noticed.
        band->height = height += 100;
        band->items = {text, line};
    }
    // Replaces what the loop put there, so that the three kinds of item not used so far are
    // covered as well.
    p.pageHeader.items = {rect, picture, value};
    p.columnTitleHeight = 700;
    p.columnTitleFont = {u"DejaVu Sans"_s, 8.0, false, true, {}};
    p.gridLines = false;
    // The first column sets the non-default values; the second has width 0 and an empty format, so
    // both extremes go through the file.
    p.columns.push_back({u"{NameFreierTermin1}"_s,
                         u"{FreierTermin1:date}"_s,
                         2500,
                         Align::Right,
                         {ValueFormat::Kind::Money, 0, true, u" €"_s, {}},
                         true,
                         {}});
    p.columns.push_back({u"Text"_s, u"{Bemerkung}"_s, 0, Align::Left, {}, false, {}});
    p.items = {text};
    return p;
}

TEST(ProjectRoundTrip, EveryFieldSurvivesSavingAndReading)
{
    for (ProjectType type : {ProjectType::List, ProjectType::Card}) {
        Project original = everyFieldSet();
        // The project keeps its page, bands, columns and items whatever its type, so a card must
        // not lose the table in saving, nor a list its free items.
        original.type = type;
        QString error;
        const auto read = parseProject(saveProject(original), &error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_TRUE(*read == original);
        // Compares the saved bytes as well, which would show a difference in a field that
        // operator== leaves out.
        EXPECT_EQ(saveProject(*read), saveProject(original));
    }
}

TEST(ProjectRoundTrip, DefaultProjectsSurviveToo)
{
    for (ProjectType type : {ProjectType::List, ProjectType::Card}) {
        Project original;
        original.type = type;
        // The error argument is optional and left out here.
        const auto read = parseProject(saveProject(original));
        ASSERT_TRUE(read);
        EXPECT_TRUE(*read == original);
    }
}

TEST(ProjectRoundTrip, UnknownKeysAreKeptAtEveryLevel)
{
    const QByteArray file = readData(u"projects/unknown-keys.lst"_s);
    QString error;
    const auto project = parseProject(file, &error);
    ASSERT_TRUE(project) << error.toStdString();
    // The expected values here differ from those in everyFieldSet(), as they belong to the file
    // read above.
    EXPECT_EQ(project->columns.size(), 6u);
    EXPECT_EQ(project->page.width, 29700);
    EXPECT_EQ(project->font.pointSize, 9.5);

    const QByteArray saved = saveProject(*project);
    const QJsonObject out = jsonOf(saved);
    // Each object of the file, by its path, with a key of a newer program in it.
    const struct {
        // The steps from the top object, separated by slashes. A number picks an element of an
        // array, and the empty path is the top object itself.
        const char* path;
        const char* key;
    } unknown[] = {
        {"", "createdBy"},
        {"page", "paper"},
        {"page/margins", "gutter"},
        {"font", "weight"},
        {"bands", "groupHeader"},
        {"bands/pageHeaderFirst", "keepTogether"},
        {"bands/pageHeaderFirst/items/0", "rotation"},
        {"bands/pageHeaderFirst/items/0/font", "color"},
        {"bands/pageHeaderFirst/items/1", "opacity"},
        {"bands/pageHeaderFirst/items/2", "dash"},
        {"bands/pageHeader/items/0/format", "case"},
        {"table", "zebra"},
        {"table/titleFont", "underline"},
        {"table/columns/0/format", "pattern"},
        {"table/columns/2", "minWidth"},
    };
    // Follows a path step by step. A step that does not exist gives an undefined value, which ends
    // as an empty object, so a lost level shows as a missing key and does not crash.
    const auto at = [](QJsonValue value, const QString& path) {
        for (const QString& step : path.split(u'/', Qt::SkipEmptyParts))
            value = value.isArray() ? value.toArray().at(step.toInt()) : value.toObject()[step];
        return value.toObject();
    };
    const QJsonObject in = jsonOf(file);
    for (const auto& u : unknown) {
        const QString path = QString::fromUtf8(u.path);
        const QString key = QString::fromUtf8(u.key);
        // Without this check a key misspelt in the table would be undefined on both sides, and the
        // comparison below would pass for nothing.
        ASSERT_TRUE(at(in, path).contains(key)) << u.path << " " << u.key; // the fixture
        EXPECT_EQ(at(out, path).value(key), at(in, path).value(key)) << u.path << " " << u.key;
    }
    // Known keys are still read: the unknown ones did not push them aside.
    EXPECT_TRUE(project->pageHeaderFirst.items[0].font.bold);
    EXPECT_EQ(project->columns[0].format.kind, ValueFormat::Kind::Date);
    EXPECT_EQ(project->page.marginLeft, 2000);

    const auto again = parseProject(saved);
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again == *project);
    // Saving again gives the same bytes, so opening and saving a project repeatedly neither adds
    // nor reorders anything.
    EXPECT_EQ(saveProject(*again), saved);
}

TEST(ProjectReading, MissingKeysTakeTheirDefaults)
{
    // Format, version and type are the three keys a project cannot do without; the files that lack
    // one of them are refused further down.
    const auto project =
        parseProject(R"({"format": "kestrova-report", "version": 1, "type": "card"})");
    ASSERT_TRUE(project);
    Project expected;
    expected.type = ProjectType::Card;
    EXPECT_TRUE(*project == expected);
}

TEST(ProjectReading, BandsTallerThanThePrintableHeightAreCut)
{
    // A5 landscape: 148 mm high, 30 mm of margins leave 118 mm.
    const auto project = parseProject(R"({"format": "kestrova-report", "version": 1,
        "type": "list", "page": {"width": 21000, "height": 14800,
        "margins": {"left": 1000, "top": 1500, "right": 1000, "bottom": 1500}},
        "bands": {"dataRow": {"height": 90000}, "pageHeader": {"height": 11800}},
        "table": {"titleHeight": 50000}})");
    ASSERT_TRUE(project);
    // 14800 less two margins of 1500 leaves 11800, so the 90000 of the file is cut to that. The
    // page header has exactly this height and stays as it is: the limit itself is allowed.
    EXPECT_EQ(project->dataRow.height, 11800);
    EXPECT_EQ(project->pageHeader.height, 11800);
    // The title row of the table is cut like a band although it is not one.
    EXPECT_EQ(project->columnTitleHeight, 11800);
    // A band that the file names is present; the table footer, which it does not name, is not.
    EXPECT_TRUE(project->dataRow.present);
    EXPECT_FALSE(project->tableFooter.present);
}

TEST(ProjectReading, ReferencedNamesCoverTextsTitlesContentsValuesAndPictures)
{
    const auto project = parseProject(readData(u"projects/unknown-keys.lst"_s));
    ASSERT_TRUE(project);
    const QStringList expected = {
        u"Bemerkung"_s,     u"Betriebsstunden"_s, u"BelegDatum"_s, u"BelegNr"_s,
        u"Druckdatum"_s,    u"IdentNummer"_s,     u"Liter"_s,      u"Logo"_s,
        u"NameReparatur"_s, u"Reparatur"_s,       u"Seite"_s,      u"Seiten"_s};
    // The list above is written for reading and not in sort order. Sorting it with QStringList's
    // own comparison gives the order expected of referencedNames(), with each name listed once.
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(referencedNames(*project), sorted);
}

// Every file of bad-projects/ is refused, each for its own reason.
TEST(ProjectReading, BadProjectsAreRefused)
{
    struct Case {
        const char* file;
        // Mostly the path of the offending key, so a file refused for some other reason fails its
        // case. The comparison is case-sensitive, which is why "Kein" and "kein" both occur.
        const char* reason; // part of the reason given
    };
    const Case cases[] = {
        {"truncated.lst", "JSON"},
        {"not-json.lst", "JSON"},
        {"empty.lst", "JSON"},
        {"binary-garbage.lst", "JSON"},
        {"json-array.lst", "Kein Kestrova-Report"},
        {"deep-nesting.lst", "JSON"},
        {"wrong-format.lst", "kein Kestrova-Report"},
        {"format-missing.lst", "kein Kestrova-Report"},
        {"version-0.lst", "version"},
        {"version-99.lst", "version"},
        {"version-missing.lst", "Version fehlt"},
        {"version-text.lst", "Version fehlt"},
        {"type-x.lst", "type"},
        {"type-missing.lst", "type"},
        {"page-negative.lst", "page.width"},
        {"page-huge.lst", "page.height"},
        {"page-tiny.lst", "page.width"},
        {"page-not-object.lst", "page"},
        {"margins-eat-page.lst", "page.margins"},
        {"margin-negative.lst", "page.margins.top"},
        {"columns-not-array.lst", "table.columns"},
        {"column-not-object.lst", "table.columns[0]"},
        {"column-width-negative.lst", "table.columns[0].width"},
        {"too-many-columns.lst", "table.columns"},
        {"band-height-negative.lst", "bands.dataRow.height"},
        {"band-height-text.lst", "bands.dataRow.height"},
        {"band-not-object.lst", "bands.pageHeader"},
        {"items-not-array.lst", "bands.dataRow.items"},
        {"item-kind-unknown.lst", "bands.dataRow.items[0].kind"},
        {"item-kind-missing.lst", "bands.dataRow.items[0]"},
        {"item-position-huge.lst", "bands.dataRow.items[0].x"},
        {"item-size-infinite.lst", "JSON"},
        {"rect-width-negative.lst", "bands.dataRow.items[0].width"},
        {"too-many-items.lst", "bands.dataRow.items"},
        {"align-unknown.lst", "table.columns[0].align"},
        {"font-size-zero.lst", "font.size"},
        {"font-size-huge.lst", "font.size"},
        {"format-kind-unknown.lst", "table.columns[0].format.kind"},
        {"decimals-99.lst", "table.columns[0].format.decimals"},
        {"text-not-string.lst", "table.columns[0].content"},
        {"bool-as-number.lst", "table.columns[0].sum"},
        {"title-too-long.lst", "title"},
    };
    // Collects the files that have a case, to be compared with the folder afterwards. A case
    // without its file already fails in readData().
    QSet<QString> covered;
    for (const Case& c : cases) {
        const QString file = QString::fromUtf8(c.file);
        covered.insert(file);
        QString error;
        EXPECT_FALSE(parseProject(readData(u"bad-projects/"_s + file), &error)) << c.file;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason)))
            << c.file << ": " << error.toStdString();
    }
    const QStringList present = QDir(DataDir + u"/bad-projects"_s).entryList(QDir::Files);
    // An empty listing would let the loop below pass without checking anything.
    ASSERT_FALSE(present.isEmpty());
    for (const QString& file : present)
        EXPECT_TRUE(covered.contains(file)) << "no case for " << file.toStdString();
}

TEST(ProjectReading, FilesOverFourMegabytesAreRefusedUnread)
{
    QByteArray big = saveProject(Project{});
    // JSON allows spaces after the last brace, so the text stays valid and only its size can be
    // the reason for refusing it. The project in front takes it just past the limit.
    big.append(QByteArray(limits::MaxFileBytes, ' '));
    QString error;
    EXPECT_FALSE(parseProject(big, &error));
    EXPECT_TRUE(error.contains(u"4 MB"_s)) << error.toStdString();
}

// What a sound project guarantees the layout, whatever file it came from.
void expectSane(const Project& p)
{
    // The limits are not repeated as numbers but taken from the constants the program itself uses,
    // so a changed limit does not need a change here.
    EXPECT_GE(p.page.width, limits::MinPageSize);
    EXPECT_LE(p.page.height, limits::MaxPageSize);
    EXPECT_GE(p.page.printableWidth(), limits::MinPrintable);
    EXPECT_GE(p.page.printableHeight(), limits::MinPrintable);
    for (const Band* band : {&p.pageHeaderFirst, &p.pageHeader, &p.tableHeader, &p.dataRow,
                             &p.carryOver, &p.tableFooter, &p.pageFooter, &p.reportEnd}) {
        EXPECT_GE(band->height, 0);
        // Holds because parseProject() cuts tall bands to the printable height; a taller one could
        // never fit on a page.
        EXPECT_LE(band->height, p.page.printableHeight());
        EXPECT_LE(band->items.size(), std::size_t(limits::MaxItemsPerBand));
    }
    EXPECT_LE(p.columns.size(), std::size_t(limits::MaxColumns));
}

// Cut, flipped, doubled and dropped bytes of a good project: every result is either
// refused or a sane project that saves and reads back unchanged.
TEST(ProjectReading, MutatedProjectsAreRefusedOrSound)
{
    const QByteArray good = readData(u"projects/unknown-keys.lst"_s);
    ASSERT_FALSE(good.isEmpty());
    // The fixed seed repeats the same edits on every run, so a failing round can be found again by
    // its number. Another standard library may distribute the numbers differently and give other
    // rounds.
    std::mt19937 random(4711);
    // A random number from 0 to n - 1. For n of 0 or less the upper bound is held at 0, since the
    // distribution requires that it is not below the lower one.
    const auto below = [&random](qsizetype n) {
        return qsizetype(
            std::uniform_int_distribution<qsizetype>(0, std::max<qsizetype>(n - 1, 0))(random));
    };
    // Characters that matter to a JSON parser: brackets, quotes, signs, digits, the letters of
    // true, false and null, the backslash, and the bytes 0xff and 0 that no JSON text contains.
    const char interesting[] = "{}[]\":,-0123456789e.truefalsnul \\\xff\x00";
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray bytes = good;
        const int edits = 1 + int(below(4));
        // An edit can leave nothing, such as a cut at position 0. The loop then stops, because the
        // edits below index into the bytes.
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const qsizetype at = below(bytes.size());
            switch (below(5)) {
            case 0:
                bytes.truncate(at);
                break;
            case 1:
                // Flips a single bit: with bit 0 a '{' (0x7b) becomes a 'z' (0x7a).
                bytes[at] = char(bytes[at] ^ (1 << below(8)));
                break;
            case 2:
                // sizeof counts the zero that ends the literal. Taking one off leaves that out but
                // keeps the zero byte written in the list.
                bytes[at] = interesting[below(sizeof interesting - 1)];
                break;
            case 3:
                // Copies up to 63 bytes from one place to another, which doubles keys, brackets or
                // parts of values. mid() stops at the end of the data by itself.
                bytes.insert(at, bytes.mid(below(bytes.size()), below(64)));
                break;
            default:
                // Removes 1 to 16 bytes, or fewer near the end, where remove() takes only what is
                // there.
                bytes.remove(at, below(16) + 1);
                break;
            }
        }
        QString error;
        const auto project = parseProject(bytes, &error);
        if (!project) {
            // A refusal has to come with a reason, since that is what the user gets to see.
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ++accepted;
        expectSane(*project);
        // An accepted project may hold values that were cut or replaced by defaults in reading.
        // Saving and reading it once more must change nothing further.
        const auto again = parseProject(saveProject(*project));
        ASSERT_TRUE(again) << "round " << round;
        EXPECT_TRUE(*again == *project) << "round " << round;
    }
    // The loop must exercise both sides, or it shows nothing.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 4000);
}

} // namespace
