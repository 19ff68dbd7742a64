// Master links, lookup fields and what data sources pass on to controls.

#include "EngineFixture.h"

#include "engine/DataSource.h"
#include "engine/Errors.h"

#include <QSignalSpy>

class LinkTest : public MasterDetailTest {
protected:
    void SetUp() override
    {
        MasterDetailTest::SetUp();
        // numbers agreeing in their first 5 characters, the width of Pos.Nr
        openLinked({u"AB-12-1"_s, u"AB-12-2"_s, u"C"_s});
    }
    void book(const QDate& date, double amount)
    {
        detail_->append();
        detail_->fieldByName(u"Datum"_s)->setAsDate(date);
        detail_->fieldByName(u"Betrag"_s)->setAsFloat(amount);
        detail_->post();
    }
};

TEST_F(LinkTest, DetailFollowsTheMasterWithValuesCutToItsWidth)
{
    master_->findKey({u"C"_s});
    book(QDate(2004, 5, 1), 1);
    master_->findKey({u"AB-12-1"_s});
    EXPECT_EQ(detail_->recordCount(), 0);
    book(QDate(2004, 2, 1), 2);
    book(QDate(2004, 1, 1), 3);
    EXPECT_EQ(detail_->fieldByName(u"Nr"_s)->asString(), u"AB-12"_s);
    EXPECT_EQ(column(*detail_, u"Betrag"_s), (QStringList{u"3"_s, u"2"_s})); // index order by date
    // the second machine shares the first 5 characters, so it sees the same rows
    master_->next();
    EXPECT_EQ(detail_->recordCount(), 2);
    master_->last();
    EXPECT_EQ(column(*detail_, u"Betrag"_s), QStringList{u"1"_s});
    // a master being inserted has no rows yet
    master_->append();
    EXPECT_EQ(detail_->recordCount(), 0);
    master_->cancel();
    EXPECT_EQ(detail_->recordCount(), 1);
}

TEST_F(LinkTest, AMasterPostThatKeepsTheLinkKeepsTheDetailsRow)
{
    master_->findKey({u"C"_s});
    ASSERT_EQ(detail_->recordCount(), 0); // shown, as a grid shows it
    book(QDate(2004, 1, 1), 1);
    book(QDate(2004, 3, 1), 3);
    book(QDate(2004, 2, 1), 2); // posted last, sorted in the middle
    EXPECT_EQ(detail_->fieldByName(u"Betrag"_s)->asString(), u"2"_s);
    // posted from the detail's after-post event, as a booking raises a machine's hours
    detail_->afterPost = [this](engine::Table&) {
        master_->edit();
        master_->fieldByName(u"Name"_s)->setAsString(u"geändert"_s);
        master_->post();
    };
    book(QDate(2004, 2, 15), 4);
    EXPECT_EQ(detail_->fieldByName(u"Betrag"_s)->asString(), u"4"_s);
    detail_->afterPost = {};
    master_->edit();
    master_->fieldByName(u"Name"_s)->setAsString(u"noch einmal"_s);
    master_->post();
    EXPECT_EQ(detail_->fieldByName(u"Betrag"_s)->asString(), u"4"_s);
    // a change of the link value is another master: the detail starts at its first row
    master_->edit();
    master_->fieldByName(u"Nr"_s)->setAsString(u"D"_s);
    master_->post();
    EXPECT_EQ(detail_->recordCount(), 0);
}

TEST_F(LinkTest, ARowPostedBeforeTheDetailReadTheNewMastersRowsStaysCurrent)
{
    master_->findKey({u"C"_s});
    book(QDate(2004, 1, 1), 1);
    master_->findKey({u"AB-12-1"_s});
    ASSERT_EQ(detail_->recordCount(), 0); // the detail has read another master's rows
    master_->findKey({u"C"_s});           // and posts before it reads C's again
    book(QDate(2004, 3, 1), 3);
    // what an after-post event reads of the posted row, as a booking's hours
    EXPECT_EQ(detail_->fieldByName(u"Betrag"_s)->asString(), u"3"_s);
    EXPECT_EQ(detail_->recNo(), 2);
}

TEST_F(LinkTest, DetailFollowsWhileTheMastersControlsAreDisabled)
{
    master_->findKey({u"C"_s});
    book(QDate(2004, 5, 1), 1);
    QSignalSpy moved(source_.get(), &engine::DataSource::recordMoved);
    master_->disableControls();
    QStringList counts;
    for (master_->first(); !master_->eof(); master_->next())
        counts << QString::number(detail_->recordCount());
    EXPECT_EQ(counts, (QStringList{u"0"_s, u"0"_s, u"1"_s}));
    EXPECT_EQ(moved.count(), 0);
    QSignalSpy reset(source_.get(), &engine::DataSource::dataSetChanged);
    master_->enableControls();
    EXPECT_EQ(reset.count(), 1);
}

TEST_F(LinkTest, DetailFilterAndLinkTogether)
{
    master_->findKey({u"C"_s});
    book(QDate(2004, 5, 1), 1);
    book(QDate(2005, 5, 1), 2);
    detail_->setFilter(u"Datum >= '01.01.2005'"_s);
    detail_->setFiltered(true);
    EXPECT_EQ(column(*detail_, u"Betrag"_s), QStringList{u"2"_s});
    master_->first();
    EXPECT_EQ(detail_->recordCount(), 0);
    master_->last();
    EXPECT_EQ(detail_->recordCount(), 1);
}

TEST_F(LinkTest, LookupFieldReadsTheCodeOrNothing)
{
    engine::Table& codes = open(u"Codes.db"_s);
    codes.insertRecord({u"TUV"_s, u"TÜV"_s});
    codes.insertRecord({u"UVV"_s, u"UVV"_s});
    engine::Table& lines = make(u"Pos.db"_s, u"TTblLines"_s);
    engine::FieldDecl code{u"TerminKz"_s, engine::FieldType::Text, 3};
    code.keyField = u"Code"_s;
    code.lookupTable = &codes;
    code.lookupKeyField = u"Code"_s;
    code.lookupResultField = u"Text"_s;
    lines.setFieldDecls(
        {{u"Nr"_s, engine::FieldType::Text, 5}, {u"Code"_s, engine::FieldType::Text, 3}, code});
    lines.open();
    lines.append();
    lines.fieldByName(u"Code"_s)->setAsString(u"TUV"_s);
    EXPECT_EQ(lines.fieldByName(u"TerminKz"_s)->asString(), u"TÜV"_s);
    lines.fieldByName(u"Code"_s)->setAsString(u"XYZ"_s);
    EXPECT_EQ(lines.fieldByName(u"TerminKz"_s)->asString(), u""_s);
    lines.post();
    // the code list changes: the lookup follows
    codes.insertRecord({u"XYZ"_s, u"neu"_s});
    EXPECT_EQ(lines.fieldByName(u"TerminKz"_s)->asString(), u"neu"_s);
    // only the declared fields exist for the component
    EXPECT_EQ(lines.findField(u"Betrag"_s), nullptr);
    EXPECT_EQ(lines.fieldCount(), 3);
}

TEST_F(LinkTest, DeclaredFieldsMustMatchTheFile)
{
    engine::Table& t = make(u"Codes.db"_s, u"TTblCodes"_s);
    t.setFieldDecls({{u"Code"_s, engine::FieldType::Text, 5}});
    EXPECT_THROW(t.open(), engine::DatabaseError);
    EXPECT_FALSE(t.isActive());
    t.setFieldDecls({{u"Gibtsnicht"_s, engine::FieldType::Text, 3}});
    try {
        t.open();
        FAIL();
    } catch (const engine::DatabaseError& e) {
        EXPECT_EQ(e.message(), u"TTblCodes: Das Feld 'Gibtsnicht' wurde nicht gefunden"_s);
    }
}

TEST_F(LinkTest, ControlsHearOfChangesMadeThroughAnotherCursor)
{
    engine::Table& other = open(u"masch.db"_s);
    QSignalSpy changed(source_.get(), &engine::DataSource::dataSetChanged);
    addMachines(other, {u"Z"_s});
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(master_->recordCount(), 4);
}
