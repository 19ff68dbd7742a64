// The table of the cost and appointment kinds against the table layouts.

#include "DataFixture.h"

#include "data/Kinds.h"
#include "data/Layouts.h"

namespace {

// Checks the field names held by the cost kinds and the appointment kinds against the table
// layouts, so that a misspelt or renamed field fails here. hasField searches data::tableDefs()
// with exact case, for the table as well as the field. The appointment codes must also be unique
// and lead back to their own entry.
bool hasField(const QString& table, const QString& field)
{
    for (const engine::TableDef& def : data::tableDefs())
        if (def.name == table)
            for (const engine::FieldDef& f : def.fields)
                if (f.name == field)
                    return true;
    return false;
}

} // namespace

TEST_F(DataTest, EveryKindNamesFieldsTheTablesHave)
{
    for (const data::Kostenart& art : data::Kostenarten()) {
        SCOPED_TRACE(qPrintable(art.kostenzeilenFeld));
        EXPECT_TRUE(hasField(u"KfzVar.DB"_s, art.kostenzeilenFeld));
        EXPECT_TRUE(hasField(u"KfzMonat.DB"_s, art.monatsFeld));
        EXPECT_TRUE(hasField(u"KfzFuKst.db"_s, art.fuhrparkFeld));
        EXPECT_TRUE(hasField(u"Kfzsyste.DB"_s, art.namensEinstellung));
    }
    QStringList codes;
    for (const data::Terminart& art : data::Terminarten()) {
        SCOPED_TRACE(qPrintable(art.feld));
        EXPECT_TRUE(hasField(u"KfzStamm.db"_s, art.feld));
        EXPECT_TRUE(hasField(u"Termine.DB"_s, art.feld));
        EXPECT_TRUE(hasField(u"Kfzsyste.DB"_s, art.intervallFeld));
        EXPECT_EQ(art.code.size(), 3);
        EXPECT_FALSE(codes.contains(art.code));
        codes << art.code;
        // Addresses are compared: the lookup has to return the entry of the shared table itself,
        // not a copy of it.
        EXPECT_EQ(data::TerminartZumCode(art.code), &art);
    }
    EXPECT_EQ(data::TerminartZumCode(u"XYZ"_s), nullptr);
}
