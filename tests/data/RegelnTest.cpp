// The record rules on machines and cost lines, with a recording stand-in for the main window.

#include "DataFixture.h"

#include "data/Regeln.h"
#include "engine/Errors.h"

using dbui::Button;
using dbui::MessageKind;

namespace {

// Void calls add a short tag to one shared list, so a test can check both which window actions the
// rules asked for and their order. A call with an argument appends it to the tag:
// fokusKostenSpalte with BelegDatum leaves "Spalte BelegDatum". The text getters answer from the
// public members below and leave no trace in the list.
class FensterAttrappe : public THauptFormularSchnittstelle {
public:
    void zeigeStammdaten() override { calls << u"Stammdaten"_s; }
    void fokusIdentNr() override { calls << u"IdentNr"_s; }
    void fokusKostenSpalte(const QString& field) override { calls << u"Spalte "_s + field; }
    QString gruppeText() const override { return gruppe; }
    QString standortText() const override { return standort; }
    void kostenSichtAlle() override { calls << u"Alle"_s; }
    // Numbers count from 1 while the list counts from 0. QList::value returns an empty string for
    // an index outside the list, so with frei left unset any n yields an empty name.
    QString freierTerminName(int n) const override { return frei.value(n - 1); }
    void terminFortschreiben(const QString& code) override { calls << u"Termin "_s + code; }

    QStringList calls;
    // Both start empty, which is the state of a user who typed nothing into the two boxes; tests
    // fill them to make the rules see a new name.
    QString gruppe, standort;
    QStringList frei;
};

const QString keineStunden =
    u"Möchten Sie bei diesem Kostendatensatz keine Betriebsstunden eingeben"_s;

} // namespace

class RegelnTest : public DataTest {
protected:
    // The base class has to set up first, because module() is used right after it. The window is
    // attached before M1 is added, so whatever that step reports to the window is dropped by the
    // clear at the end, and each test body starts with an empty call list.
    void SetUp() override
    {
        DataTest::SetUp();
        module().setHauptFormular(&fenster_);
        addMachine(u"M1"_s);
        fenster_.calls.clear();
    }
    engine::Table& kosten() { return *module().TTblVarKosten; }
    engine::Table& maschine() { return *module().TTblMain; }
    // Writes into the current cost line, so the table must already be in Insert or Edit state.
    // Values go in as text, dates in the form 15.03.2004.
    void set(const QString& field, const QString& text)
    {
        kosten().fieldByName(field)->setAsString(text);
    }
    // Reduces the recorded boxes to their texts, in the order they were shown; tests that care
    // about kind or buttons read dialogs_.messages directly.
    QStringList texte() const
    {
        QStringList out;
        for (const auto& m : dialogs_.messages)
            out << m.text;
        return out;
    }
    // Appends a line with the given fields and posts it; false when a rule refused.
    bool buche(const QList<std::pair<QString, QString>>& values)
    {
        kosten().append();
        for (const auto& [field, text] : values)
            set(field, text);
        // A refusal by a rule arrives as SilentAbort and becomes false; another exception, such as
        // a DatabaseError, passes through and fails the test. After false the line is still open
        // in Insert with its values, so the caller has to post it again or cancel it.
        try {
            kosten().post();
            return true;
        } catch (const engine::SilentAbort&) {
            return false;
        }
    }
    FensterAttrappe fenster_;
};

// A refused line must show one error, move the focus to a column and stay open; an accepted one
// must be stored without a box. The second case also lacks operating hours, yet its single message
// is about the cost kinds, so that check runs before the question about missing hours.
TEST_F(RegelnTest, CostLinesAreCheckedInOrder)
{
    struct Case {
        const char* name;
        QList<std::pair<QString, QString>> values;
        QString message; // empty: stored without a message
        // Field that receives the focus after a refusal; left empty and not checked for the stored
        // case.
        QString column;
    };
    const QString datum = u"15.03.2004"_s;
    // An amount counts as entered once its field holds text, even a zero. ReifenKosten 0 together
    // with SonstigeKosten3 7 therefore makes two kinds and is refused, while Benzinkosten 0 alone
    // satisfies the rule and is stored. Hours are no cost kind: Betriebsstunden 3 without an
    // amount is still refused.
    const QList<Case> cases{
        {"no date",
         {{u"Betriebsstunden"_s, u"10"_s}, {u"ReparaturKosten"_s, u"5"_s}},
         u"Bitte geben Sie ein Datum ein, da sonst eine zeiltliche Zuordnung der Kosten nicht möglich ist"_s,
         u"BelegDatum"_s},
        {"zero counts as a second kind",
         {{u"BelegDatum"_s, datum}, {u"ReifenKosten"_s, u"0"_s}, {u"SonstigeKosten3"_s, u"7"_s}},
         u"Bitte geben Sie nur eine Kostenart pro Zeile ein."_s,
         u"ReparaturKosten"_s},
        {"no amount",
         {{u"BelegDatum"_s, datum}, {u"Betriebsstunden"_s, u"3"_s}},
         u"Bitte geben Sie noch die Kosten in die entsprechende Spalte ein."_s,
         u"ReparaturKosten"_s},
        {"one kind",
         {{u"BelegDatum"_s, datum}, {u"Betriebsstunden"_s, u"3"_s}, {u"Benzinkosten"_s, u"0"_s}},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so boxes and window calls of the previous case must go
        // before the counts below can mean anything.
        dialogs_.messages.clear();
        fenster_.calls.clear();
        const int vorher = kosten().recordCount();
        const bool gespeichert = buche(c.values);
        EXPECT_EQ(gespeichert, c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs_.messages.isEmpty());
            EXPECT_EQ(kosten().recordCount(), vorher + 1);
            EXPECT_EQ(kosten().state(), engine::TableState::Browse);
        } else {
            ASSERT_EQ(dialogs_.messages.size(), 1);
            EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
            EXPECT_EQ(dialogs_.messages[0].text, c.message);
            // Looks at the last call because append has already recorded "Alle" ahead of the focus
            // change.
            EXPECT_EQ(fenster_.calls.last(), u"Spalte "_s + c.column);
            EXPECT_EQ(kosten().state(), engine::TableState::Insert);
            for (const auto& [field, text] : c.values) // the typed values stay
                EXPECT_EQ(kosten().fieldByName(field)->asString(), text) << qPrintable(field);
            // The refused line is still open; cancelling it lets the next case append from a clean
            // state, and the unchanged count proves that nothing was stored.
            kosten().cancel();
            EXPECT_EQ(kosten().recordCount(), vorher);
        }
    }
}

// With an amount but no hours the rule asks instead of failing. Yes refuses the post and puts the
// focus on the hours column; No stores the line with the hours left empty.
TEST_F(RegelnTest, MissingHoursAskAndYesRefuses)
{
    dialogs_.queueAnswer(Button::Yes);
    EXPECT_FALSE(buche({{u"BelegDatum"_s, u"01.02.2005"_s}, {u"ReparaturKosten"_s, u"9"_s}}));
    EXPECT_EQ(texte(), QStringList{keineStunden});
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(dialogs_.messages[0].buttons, (QList<Button>{Button::Yes, Button::No}));
    EXPECT_EQ(fenster_.calls.last(), u"Spalte Betriebsstunden"_s);
    EXPECT_EQ(kosten().state(), engine::TableState::Insert);

    // No new append here: the line refused above is still in Insert, so the same record is posted
    // a second time and the final count is 1.
    dialogs_.queueAnswer(Button::No);
    kosten().post();
    EXPECT_EQ(kosten().state(), engine::TableState::Browse);
    EXPECT_EQ(kosten().recordCount(), 1);
    EXPECT_TRUE(kosten().fieldByName(u"Betriebsstunden"_s)->asString().isEmpty());
}

// Jahr and Monat are not typed by the test; they are filled from BelegDatum on posting, the month
// as its German name. 15.03.2004 gives 2004 and März. The edit changes just the date, so 1999 and
// Dezember show that both are derived again on a later post.
TEST_F(RegelnTest, YearAndMonthFollowTheVoucherDate)
{
    ASSERT_TRUE(buche({{u"BelegDatum"_s, u"15.03.2004"_s},
                       {u"Betriebsstunden"_s, u"1"_s},
                       {u"ReparaturKosten"_s, u"5"_s}}));
    EXPECT_EQ(kosten().fieldByName(u"Jahr"_s)->asString(), u"2004"_s);
    EXPECT_EQ(kosten().fieldByName(u"Monat"_s)->asString(), u"März"_s);
    kosten().edit();
    set(u"BelegDatum"_s, u"31.12.1999"_s);
    kosten().post();
    EXPECT_EQ(kosten().fieldByName(u"Jahr"_s)->asString(), u"1999"_s);
    EXPECT_EQ(kosten().fieldByName(u"Monat"_s)->asString(), u"Dezember"_s);
}

TEST_F(RegelnTest, HoursAreCarriedOverOnlyUpwards)
{
    maschine().edit();
    maschine().fieldByName(u"Betriebsstunden"_s)->setAsFloat(100);
    maschine().post();
    // The cases build on each other, so their order matters. Starting from 100, a line with 80 or
    // 100 changes nothing and 130 raises the machine to 130; the last line, 110, is then compared
    // with 130 and no longer with 100, so 130 remains.
    const QList<std::pair<QString, double>> cases{
        {u"80"_s, 100}, {u"100"_s, 100}, {u"130"_s, 130}, {u"110"_s, 130}};
    for (const auto& [stunden, erwartet] : cases) {
        SCOPED_TRACE(qPrintable(stunden));
        ASSERT_TRUE(buche({{u"BelegDatum"_s, u"01.01.2006"_s},
                           {u"Betriebsstunden"_s, stunden},
                           {u"Wartungskosten"_s, u"1"_s}}));
        // The carry-over edits the machine record from within the cost line's post; Browse shows
        // that this edit was completed and not left open.
        EXPECT_EQ(maschine().state(), engine::TableState::Browse);
        EXPECT_DOUBLE_EQ(maschine().fieldByName(u"Betriebsstunden"_s)->asFloat(), erwartet);
    }
}

// There is no post here: starting a line is enough to switch the view, and it does so exactly
// once.
TEST_F(RegelnTest, NewLineSwitchesTheViewToAll)
{
    kosten().append();
    EXPECT_EQ(fenster_.calls, QStringList{u"Alle"_s});
}

// The group box holds a new name while the number is missing. The refusal has to come before that
// name is stored, otherwise an abandoned machine would leave Bagger behind in the group list. The
// window first shows the master data page and then gets the focus request, in that order.
TEST_F(RegelnTest, MissingIdentNumberRefusesBeforeTheListsGrow)
{
    fenster_.gruppe = u"Bagger"_s;
    maschine().append();
    EXPECT_THROW(maschine().post(), engine::SilentAbort);
    EXPECT_EQ(texte(),
              QStringList{u"Bitte geben Sie unbedingt eine Indentifikationsnummer ein oder "
                          "brechen Sie die Eingabe ab (X-Symboltaste)"_s});
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(fenster_.calls, (QStringList{u"Stammdaten"_s, u"IdentNr"_s}));
    EXPECT_EQ(maschine().state(), engine::TableState::Insert);
    EXPECT_FALSE(module().TTblGruppe->findKey({u"Bagger"_s}));
}

TEST_F(RegelnTest, NewGroupsAndLocationsAreStoredEvenWhenTheMachineFails)
{
    engine::Table& gruppen = *module().TTblGruppe;
    engine::Table& orte = *module().TblStandort;
    const int gruppenVorher = gruppen.recordCount(), orteVorher = orte.recordCount();

    // empty boxes add nothing
    maschine().edit();
    maschine().post();
    EXPECT_EQ(gruppen.recordCount(), gruppenVorher);
    EXPECT_EQ(orte.recordCount(), orteVorher);

    fenster_.gruppe = u"Kran"_s;
    fenster_.standort = u"Hafen"_s;
    maschine().append();
    maschine().fieldByName(u"IdentNummer"_s)->setAsString(u"M1"_s); // duplicate
    // The duplicate key surfaces as a DatabaseError, not as the SilentAbort of a refusing rule. By
    // then both names are already in their lists, and the failed post does not take them back.
    EXPECT_THROW(maschine().post(), engine::DatabaseError);
    EXPECT_EQ(maschine().state(), engine::TableState::Insert);
    EXPECT_TRUE(gruppen.findKey({u"Kran"_s}));
    EXPECT_TRUE(orte.findKey({u"Hafen"_s}));

    // letter case counts; a known name is not added twice
    fenster_.gruppe = u"kran"_s;
    // Continues with the record that failed above, still in Insert, now under a free number.
    maschine().fieldByName(u"IdentNummer"_s)->setAsString(u"M2"_s);
    maschine().post();
    // Kran from the failed post and kran from this one make two new groups. Hafen was offered both
    // times but stored once, hence plus one.
    EXPECT_EQ(gruppen.recordCount(), gruppenVorher + 2);
    EXPECT_EQ(orte.recordCount(), orteVorher + 1);
}

TEST_F(RegelnTest, WithoutAWindowTheRulesStillRefuse)
{
    module().setHauptFormular(nullptr);
    EXPECT_FALSE(buche({{u"BelegDatum"_s, u"01.01.2006"_s}}));
    EXPECT_EQ(texte(),
              QStringList{u"Bitte geben Sie noch die Kosten in die entsprechende Spalte ein."_s});
    kosten().cancel();
    maschine().append();
    EXPECT_THROW(maschine().post(), engine::SilentAbort);
    EXPECT_TRUE(fenster_.calls.isEmpty());
}

TEST_F(RegelnTest, ABookingThatRaisesTheHoursAsksForItsOwnCodeAndStaysOnIt)
{
    // earlier lines of the machine with other codes, the first one sorted first
    dialogs_.queueAnswer(Button::No);
    // The No queued above is meant for the question this UVV line raises. Were it left unused, it
    // would be answered ahead of the later Yes, and the expected "Termin TUV" call would be
    // missing.
    ASSERT_TRUE(buche({{u"BelegDatum"_s, u"01.01.2006"_s},
                       {u"Betriebsstunden"_s, u"50"_s},
                       {u"TerminKz"_s, u"UVV"_s},
                       {u"ReparaturKosten"_s, u"1"_s}}));
    ASSERT_TRUE(buche({{u"BelegDatum"_s, u"02.01.2006"_s},
                       {u"Betriebsstunden"_s, u"60"_s},
                       {u"ReparaturKosten"_s, u"2"_s}}));
    // Drops what the two earlier lines caused, so the checks below see the third booking alone.
    dialogs_.messages.clear();
    fenster_.calls.clear();

    dialogs_.queueAnswer(Button::Yes);
    ASSERT_TRUE(buche({{u"BelegDatum"_s, u"01.02.2006"_s},
                       {u"Betriebsstunden"_s, u"150"_s},
                       {u"TerminKz"_s, u"TUV"_s},
                       {u"Wartungskosten"_s, u"3"_s}}));
    EXPECT_EQ(texte(), QStringList{u"Möchten Sie den TÜV-Termin fortschreiben"_s});
    // "Alle" comes from the append, "Termin TUV" from the Yes. The code is that of the line being
    // saved, not the UVV of the first line, although the machine's hours are updated during the
    // same post.
    EXPECT_EQ(fenster_.calls, (QStringList{u"Alle"_s, u"Termin TUV"_s}));
    EXPECT_DOUBLE_EQ(maschine().fieldByName(u"Betriebsstunden"_s)->asFloat(), 150);
    // the cursor stands on the line just saved, so a delete right after removes that one
    EXPECT_EQ(kosten().fieldByName(u"BelegDatum"_s)->asDate(), QDate(2006, 2, 1));
    kosten().remove();
    EXPECT_EQ(kosten().recordCount(), 2);
    kosten().first();
    EXPECT_EQ(kosten().fieldByName(u"TerminKz"_s)->asString(), u"UVV"_s);
}
