// The designer's page and the print agree: the texts the page shows are those of the
// first printed page, and an edit lays out again only the parts it touched.

#include "DesignerFixture.h"

#include "reportengine/DocumentData.h"
#include "reportengine/designer/PageContent.h"
#include "reportengine/designer/PagePreview.h"
#include "reportengine/designer/PageScene.h"

#include <algorithm>
#include <compare>
#include <functional>
#include <map>
#include <ostream>

using namespace designertest;

namespace {

// One line of text as a document draws it, at its place on the page.
struct ShownText {
    QString text;
    QString family;
    int pixelSize = 0;
    bool bold = false;
    bool italic = false;
    Align align = Align::Left;
    Hmm x = 0, y = 0, w = 0, h = 0;
    friend std::weak_ordering operator<=>(const ShownText&, const ShownText&) = default;
    friend bool operator==(const ShownText&, const ShownText&) = default;
};

std::ostream& operator<<(std::ostream& out, const ShownText& t)
{
    return out << '"' << t.text.toStdString() << "\" " << t.pixelSize << (t.bold ? " bold" : "")
               << " at " << t.x << ',' << t.y << ' ' << t.w << 'x' << t.h;
}

// The texts of a document's page moved down by `dy`, those whose top `keep` accepts.
std::vector<ShownText> shownTexts(
    const Document& document, int page, Hmm dy,
    const std::function<bool(Hmm)>& keep = [](Hmm) { return true; })
{
    std::vector<ShownText> out;
    const DocumentData* data = document.data();
    if (!data || page >= int(data->pages.size()))
        return out;
    for (const Primitive& p : data->pages[std::size_t(page)]) {
        if (p.kind != Primitive::Kind::Text || !keep(p.y + dy))
            continue;
        const QFont& font = data->fonts[p.font];
        out.push_back({data->texts[std::size_t(p.index)], font.family(), font.pixelSize(),
                       font.bold(), font.italic(), p.align, p.x, p.y + dy, p.w, p.h});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The first text that starts with `start`.
const ShownText* findText(const std::vector<ShownText>& texts, const QString& start)
{
    const auto it = std::find_if(texts.begin(), texts.end(),
                                 [&](const ShownText& t) { return t.text.startsWith(start); });
    return it == texts.end() ? nullptr : &*it;
}

struct PrintCase {
    const char* name;
    std::function<void(ProjectEditor&)> edit;
};

class ThePageShowsThePrint : public DesignerWindowTest,
                             public ::testing::WithParamInterface<PrintCase> {};

// The page header, the column titles, the data row and the page footer stand on the
// designer's page where the first printed page has them; every text in the same font, at
// the same place, with the same values.
TEST_P(ThePageShowsThePrint, TextsOfTheFirstPage)
{
    // Titles as the driver names them: too wide for their money columns.
    request.fields = {{u"BelegDatum"_s, u"15.03.2004"_s},
                      {u"BelegNummer"_s, u"R-17"_s},
                      {u"ReparaturKosten"_s, u"1234.5"_s},
                      {u"Titel.ReparaturKosten"_s, u"Reparaturkosten"_s},
                      {u"Titel.Untersuchungskosten"_s, u"Untersuchungskosten"_s},
                      {u"Bemerkung"_s, u"Hydraulikschlauch vorne links getauscht"_s}};
    DesignerWindow window(request);
    GetParam().edit(window.editor());
    PageScene& scene = window.scene();
    window.setPreviewShown(true);
    const Document& print = window.preview()->document();

    const BandGraphic* row = scene.bandGraphic(BandId::DataRow);
    ASSERT_NE(row, nullptr);
    const Hmm rowBottom = Hmm(std::lround(row->area().bottom()));
    const Hmm footerTop = Hmm(std::lround(scene.bandOrigin(BandId::PageFooter).y()));
    std::vector<ShownText> shown;
    for (LayoutPart part : {LayoutPart::PageHeader, LayoutPart::ColumnTitles, LayoutPart::DataRow,
                            LayoutPart::PageFooter}) {
        const PartGraphic* graphic = scene.partGraphic(part);
        ASSERT_NE(graphic, nullptr) << int(part);
        const std::vector<ShownText> texts =
            shownTexts(graphic->document(), 0, Hmm(std::lround(graphic->y())));
        shown.insert(shown.end(), texts.begin(), texts.end());
    }
    std::sort(shown.begin(), shown.end());
    const std::vector<ShownText> printed =
        shownTexts(print, 0, 0, [&](Hmm y) { return y < rowBottom || y >= footerTop; });
    EXPECT_EQ(shown, printed);

    // The case this is about: a long title is neither cut off nor set smaller than the
    // others; its column is as wide as the title needs.
    const ShownText* wide = findText(shown, u"Reparatur"_s);
    const ShownText* narrow = findText(shown, u"Datum"_s);
    ASSERT_TRUE(wide && narrow);
    EXPECT_EQ(wide->pixelSize, narrow->pixelSize);
}

INSTANTIATE_TEST_SUITE_P(
    AfterEdits, ThePageShowsThePrint,
    ::testing::Values(PrintCase{"AsLoaded", [](ProjectEditor&) {}},
                      PrintCase{"NarrowerColumn",
                                [](ProjectEditor& e) {
                                    Column c = e.project().columns[4];
                                    c.width = 1300;
                                    e.setColumn(4, c);
                                }},
                      PrintCase{"TallerBands",
                                [](ProjectEditor& e) {
                                    e.setBandHeight(BandId::PageHeader, 3000);
                                    e.setBandHeight(BandId::DataRow, 900);
                                }},
                      PrintCase{"HeaderTextWrapsOverItsBand",
                                [](ProjectEditor& e) {
                                    Item item = e.project().pageHeader.items[3];
                                    item.text = u"{IdentNummer} "_s.repeated(40);
                                    e.setItem({BandId::PageHeader, 3}, item);
                                }},
                      PrintCase{"LargerTitleFont",
                                [](ProjectEditor& e) {
                                    e.change(u"Schrift"_s,
                                             [](Project& p) { p.columnTitleFont.pointSize = 11; });
                                }},
                      PrintCase{"MovedFooterText",
                                [](ProjectEditor& e) {
                                    e.moveItems({{BandId::PageFooter, 1}}, 1000, 100);
                                }}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

struct RelayoutCase {
    const char* name;
    std::function<void(ProjectEditor&)> edit;
    std::vector<LayoutPart> touched;
};

class OnlyTouchedParts : public DesignerWindowTest,
                         public ::testing::WithParamInterface<RelayoutCase> {};

// An edit lays out again what it touched and keeps the other parts as they were laid out.
TEST_P(OnlyTouchedParts, AreLaidOutAgain)
{
    DesignerWindow window(request);
    const LayoutPart parts[] = {LayoutPart::PageHeader,  LayoutPart::ColumnTitles,
                                LayoutPart::DataRow,     LayoutPart::CarryOver,
                                LayoutPart::TableFooter, LayoutPart::PageFooter};
    const auto laidOut = [&](LayoutPart part) {
        const PartGraphic* graphic = window.scene().partGraphic(part);
        return graphic ? graphic->document().data() : nullptr;
    };
    std::map<LayoutPart, const DocumentData*> before;
    for (LayoutPart part : parts)
        before[part] = laidOut(part);
    GetParam().edit(window.editor());
    for (LayoutPart part : parts) {
        SCOPED_TRACE(int(part));
        ASSERT_NE(laidOut(part), nullptr);
        const bool touched =
            std::ranges::find(GetParam().touched, part) != GetParam().touched.end();
        EXPECT_EQ(laidOut(part) != before[part], touched);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, OnlyTouchedParts,
    ::testing::Values(RelayoutCase{"HeaderItem",
                                   [](ProjectEditor& e) { e.moveItems({Title}, 0, 100); },
                                   {LayoutPart::PageHeader}},
                      RelayoutCase{"Column",
                                   [](ProjectEditor& e) {
                                       Column c = e.project().columns[0];
                                       c.width += 500;
                                       e.setColumn(0, c);
                                   },
                                   {LayoutPart::ColumnTitles, LayoutPart::DataRow,
                                    LayoutPart::CarryOver, LayoutPart::TableFooter}},
                      RelayoutCase{
                          "FooterHeight",
                          [](ProjectEditor& e) { e.setBandHeight(BandId::PageFooter, 900); },
                          {LayoutPart::PageFooter}}),
    [](const ::testing::TestParamInfo<RelayoutCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
