// The program's own month arithmetic for rolling an appointment forward.

#include "main/TerminDatumRechnung.h"
#include "engine/Errors.h"

#include <gtest/gtest.h>

// Runs a table of start dates and month counts through naechsterTermin and checks either the new
// date or the exception. The day of the month is kept as it is and not cut down to a shorter
// month, so a row with an invalid third date expects an engine::DatabaseError carrying
// datumsFehlerText(). Negative counts go back: from March, 3 - 14 = -11 becomes January of the
// year before, 2003, while a count that lands exactly on month 0 is refused.
TEST(Terminfortschreibung, MovesTheDateOnByWholeYearsAndMonths)
{
    struct Case {
        QDate alt;
        int monate;
        QDate neu; // invalid: the date cannot be built
    };
    const QList<Case> cases{
        {QDate(2004, 3, 15), 24, QDate(2006, 3, 15)},
        {QDate(2004, 11, 15), 3, QDate(2005, 2, 15)}, // month 14 wraps once
        {QDate(2004, 12, 31), 12, QDate(2005, 12, 31)},
        {QDate(2004, 12, 1), 23, QDate(2006, 11, 1)},
        {QDate(2004, 2, 29), 48, QDate(2008, 2, 29)},
        {QDate(2004, 5, 20), 0, QDate(2004, 5, 20)},
        {QDate(2004, 1, 31), 1, QDate()},  // 31 February
        {QDate(2004, 2, 29), 12, QDate()}, // 2005 has no 29 February
        {QDate(2004, 8, 31), 1, QDate()},  // 31 September
        {QDate(2004, 3, 15), -1, QDate(2004, 2, 15)},
        {QDate(2004, 1, 15), -1, QDate()}, // month 0
        {QDate(2004, 3, 15), -14, QDate(2003, 1, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            qPrintable(c.alt.toString(Qt::ISODate) + QStringLiteral(" + %1").arg(c.monate)));
        if (c.neu.isValid()) {
            EXPECT_EQ(naechsterTermin(c.alt, c.monate), c.neu);
        } else {
            try {
                naechsterTermin(c.alt, c.monate);
                ADD_FAILURE() << "an impossible date was built";
            } catch (const engine::DatabaseError& e) {
                EXPECT_EQ(e.message(), datumsFehlerText());
            }
        }
    }
}
