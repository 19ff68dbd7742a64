// The rights password: checking against the clear-text values of older installations and
// against the salted stored form, the replacement of clear text, storing a new password.

#include "DataFixture.h"
#include "util/TestServer.h"

#include "data/Passwort.h"
#include "engine/Database.h"
#include "engine/Errors.h"

#include <QRegularExpression>

namespace {

// Tests the password kept in the MitHeader field of the general settings, either as clear text or
// as a salted hash. PasswortPruefen checks an entry against both forms; when it matches clear text
// or a hash with fewer iterations, it puts a current hash into the record and leaves the record in
// edit state, so the caller has to post it. PasswortSpeichern posts by itself. The tests follow
// that edit state and reset module_ to read the files afresh, which drops whatever was not posted.
class PasswortTest : public DataTest {
protected:
    engine::Table& einstellungen() { return *module().TTblEinstellungenAllgem; }
    QString gespeichert() { return einstellungen().fieldByName(u"MitHeader"_s)->asString(); }
    // Writes the field as given, past PasswortSpeichern, so that clear text and damaged values can
    // be stored too.
    void speichereWert(const QString& wert)
    {
        engine::Table& t = einstellungen();
        t.edit();
        t.fieldByName(u"MitHeader"_s)->setAsString(wert);
        t.post();
    }
    // A data module of its own on the same files, as the next program start sees them.
    bool pruefenNachNeustart(const QString& eingabe)
    {
        // Also drops pending edits. References to the old module's table are no longer valid after
        // this, so callers go through einstellungen() again.
        module_.reset();
        return PasswortPruefen(einstellungen(), eingabe);
    }
};

// Salt and digest are Base64 without padding: 16 bytes are 128 bits and need 22 characters of 6
// bits, 32 bytes are 256 bits and need 43.
const QRegularExpression
    gespeicherteForm(u"^\\$pbkdf2-sha256\\$600000\\$[A-Za-z0-9+/]{22}\\$[A-Za-z0-9+/]{43}$"_s);

TEST_F(PasswortTest, FoldsOnlyTheLettersAToZ)
{
    EXPECT_EQ(PasswortFalten(u"abc xyz ABC 09"_s), u"ABC XYZ ABC 09"_s);
    EXPECT_EQ(PasswortFalten(u"äöüß éñ"_s), u"äöüß éñ"_s);
    EXPECT_EQ(PasswortFalten(QString()), QString());
}

// The older installations' clear text, and the stored form of a password set here: which
// entries pass, and what the record holds afterwards.
TEST_F(PasswortTest, ChecksClearTextAndStoredFormAlike)
{
    enum class Vorher { Klartext, Gesetzt };
    struct Fall {
        const char* name;
        Vorher vorher;
        QString passwort; // in the field (clear text), or set through PasswortSpeichern
        QString eingabe;
        bool passt;
    };
    // Both sides are folded before they are compared, and only a to z change: kran and kRaN both
    // become KRAN, but bär becomes BäR while BÄR stays as it is, so those two do not match.
    const QList<Fall> faelle{
        {"empty stored, empty entry", Vorher::Klartext, u""_s, u""_s, true},
        {"empty stored, any entry", Vorher::Klartext, u""_s, u"x"_s, false},
        {"small letters typed in capitals", Vorher::Klartext, u"kran"_s, u"KRAN"_s, true},
        {"small letters typed in mixed case", Vorher::Klartext, u"kran"_s, u"kRaN"_s, true},
        {"capitals stored, small typed", Vorher::Klartext, u"KRAN"_s, u"kran"_s, true},
        {"small umlaut typed as capital", Vorher::Klartext, u"bär"_s, u"BÄR"_s, false},
        {"small umlaut typed small", Vorher::Klartext, u"bär"_s, u"BäR"_s, true},
        {"wrong clear text", Vorher::Klartext, u"kran"_s, u"kranich"_s, false},
        {"set in mixed case, typed in capitals", Vorher::Gesetzt, u"KranFahrer7"_s,
         u"KRANFAHRER7"_s, true},
        {"set in mixed case, typed small", Vorher::Gesetzt, u"KranFahrer7"_s, u"kranfahrer7"_s,
         true},
        {"set with umlaut, umlaut typed as capital", Vorher::Gesetzt, u"Bär"_s, u"BÄR"_s, false},
        {"set, wrong entry", Vorher::Gesetzt, u"KranFahrer7"_s, u"KranFahrer"_s, false},
        {"set empty, empty entry", Vorher::Gesetzt, u""_s, u""_s, true},
        {"set empty, any entry", Vorher::Gesetzt, u""_s, u" "_s, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        if (f.vorher == Vorher::Klartext)
            speichereWert(f.passwort);
        else
            PasswortSpeichern(einstellungen(), f.passwort);
        const QString vorher = gespeichert();
        ASSERT_EQ(IstPasswortHash(vorher), f.vorher == Vorher::Gesetzt);

        EXPECT_EQ(PasswortPruefen(einstellungen(), f.eingabe), f.passt);
        // clear text that passed is replaced, pending in the record; nothing else changes
        const bool ersetzt = f.passt && f.vorher == Vorher::Klartext;
        EXPECT_EQ(einstellungen().isEditing(), ersetzt);
        if (ersetzt) {
            EXPECT_TRUE(gespeicherteForm.match(gespeichert()).hasMatch())
                << qPrintable(gespeichert());
            einstellungen().post();
            // The same entry has to pass against the hash now on file, which shows that the
            // replacement was made from the right password.
            EXPECT_TRUE(pruefenNachNeustart(f.eingabe));
            EXPECT_TRUE(IstPasswortHash(gespeichert()));
        } else {
            EXPECT_EQ(gespeichert(), vorher);
        }
        // Leaves no edit pending for the next case.
        einstellungen().cancel();
    }
}

TEST_F(PasswortTest, ClearTextStaysUntilTheRecordIsPosted)
{
    speichereWert(u"kran"_s);
    ASSERT_TRUE(PasswortPruefen(einstellungen(), u"KRAN"_s));
    // never posted: the next start finds the clear text and still accepts it
    module_.reset();
    EXPECT_EQ(gespeichert(), u"kran"_s);
    EXPECT_TRUE(PasswortPruefen(einstellungen(), u"kran"_s));
}

TEST_F(PasswortTest, StoredFormFitsItsFieldAndCarriesMarkerAndCount)
{
    PasswortSpeichern(einstellungen(), u"0123456789"_s);
    const QString wert = gespeichert();
    EXPECT_TRUE(gespeicherteForm.match(wert).hasMatch()) << qPrintable(wert);
    EXPECT_TRUE(wert.startsWith(PasswortMarke()));
    // The form takes 88 characters: 15 for the marker with its dollar signs, 7 for the count and
    // its separator, 23 for the salt and its separator, 43 for the digest.
    EXPECT_LE(wert.size(), einstellungen().fieldByName(u"MitHeader"_s)->size());
    EXPECT_FALSE(wert.contains(u"0123456789"_s));
    // read back from the file as written
    module_.reset();
    EXPECT_EQ(gespeichert(), wert);
    EXPECT_TRUE(PasswortPruefen(einstellungen(), u"0123456789"_s));
    EXPECT_FALSE(PasswortPruefen(einstellungen(), u"012345678"_s));
}

TEST_F(PasswortTest, EachStoredFormHasItsOwnSalt)
{
    const QString a = PasswortHashen(u"gleich"_s, 1000);
    const QString b = PasswortHashen(u"gleich"_s, 1000);
    EXPECT_NE(a, b);
    // The value begins with a dollar sign, so section 0 is empty; 1 is the method, 2 the count, 3
    // the salt and 4 the digest.
    EXPECT_NE(a.section(u'$', 3, 3), b.section(u'$', 3, 3));
    EXPECT_NE(a.section(u'$', 4, 4), b.section(u'$', 4, 4));
}

TEST_F(PasswortTest, ReadsAStoredFormMadeElsewhere)
{
    // PBKDF2-HMAC-SHA256 of "GEHEIMÄ" (UTF-8), salt 00 01 .. 0f, 1000 iterations, as an
    // independent implementation (Python's hashlib) computes it
    const QString fremd =
        u"$pbkdf2-sha256$1000$AAECAwQFBgcICQoLDA0ODw$9czxAZp0uIaYx1nkDBTLxt0zeVHKNW71DwbPqHE2Kd0"_s;
    speichereWert(fremd);
    // Folds to GEHEIMä with the small umlaut kept, which is not the text that was hashed. A failed
    // check must not start a replacement, even though the count is low.
    EXPECT_FALSE(PasswortPruefen(einstellungen(), u"geheimä"_s));
    EXPECT_FALSE(einstellungen().isEditing());
    EXPECT_TRUE(PasswortPruefen(einstellungen(), u"GeHeimÄ"_s));
    // fewer iterations than a password stored now: replaced by the current form, pending
    EXPECT_TRUE(einstellungen().isEditing());
    EXPECT_TRUE(gespeicherteForm.match(gespeichert()).hasMatch()) << qPrintable(gespeichert());
    einstellungen().post();
    EXPECT_TRUE(pruefenNachNeustart(u"GEHEIMÄ"_s));
}

TEST_F(PasswortTest, AMarkedValueThatCannotBeReadMatchesNothing)
{
    const QString gut = PasswortHashen(u"x"_s, 1000);
    const QString salz = gut.section(u'$', 3, 3);
    const QString digest = gut.section(u'$', 4, 4);
    // Each value keeps the marker and spoils what follows: a missing or unusable count, a short
    // salt, a digest that is too long, or an extra section. The one ending in exclamation marks
    // keeps the digest's 43 characters, so only the characters themselves are wrong.
    const QStringList kaputt{
        PasswortMarke(),
        PasswortMarke() + u"x"_s,
        PasswortMarke() + u"abc$"_s + salz + u'$' + digest,
        PasswortMarke() + u"0$"_s + salz + u'$' + digest,
        PasswortMarke() + u"99999999999$"_s + salz + u'$' + digest,
        PasswortMarke() + u"1000$"_s + salz.left(10) + u'$' + digest,
        PasswortMarke() + u"1000$"_s + salz + u'$' + digest + u"AAAA"_s,
        PasswortMarke() + u"1000$"_s + salz + u'$' + digest.left(40) + u"!!!"_s,
        PasswortMarke() + u"1000$"_s + salz + u'$' + digest + u"$"_s,
    };
    speichereWert(gut);
    // The intact value has to pass first, so that the refusals below come from the damage. Its
    // 1000 iterations make this check start a replacement, which is cancelled before the next
    // write.
    ASSERT_TRUE(PasswortPruefen(einstellungen(), u"X"_s));
    einstellungen().cancel();
    for (const QString& wert : kaputt) {
        SCOPED_TRACE(qPrintable(wert));
        speichereWert(wert);
        EXPECT_FALSE(PasswortPruefen(einstellungen(), u"x"_s));
        EXPECT_FALSE(PasswortPruefen(einstellungen(), wert)); // never read as clear text
        EXPECT_FALSE(einstellungen().isEditing());
    }
}

TEST_F(PasswortTest, StoringCreatesTheRecordAndPostsPendingEdits)
{
    engine::Table& t = einstellungen();
    t.emptyTable();
    t.refresh();
    ASSERT_TRUE(t.isEmpty());
    // With no record to edit, saving has to append one.
    PasswortSpeichern(t, u"neu"_s);
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_TRUE(IstPasswortHash(gespeichert()));

    t.edit();
    t.fieldByName(u"NameFreitermin2"_s)->setAsString(u"Abgasuntersuchung"_s);
    // The record is already in edit state with another field changed; saving must keep that change
    // and store it in the same post.
    PasswortSpeichern(t, u"neuer"_s);
    EXPECT_FALSE(t.isEditing());
    EXPECT_TRUE(pruefenNachNeustart(u"NEUER"_s));
    EXPECT_FALSE(PasswortPruefen(einstellungen(), u"neu"_s));
    EXPECT_EQ(einstellungen().fieldByName(u"NameFreitermin2"_s)->asString(),
              u"Abgasuntersuchung"_s);
}

TEST_F(PasswortTest, ARefusedPostKeepsTheOldPasswordStored)
{
    PasswortSpeichern(einstellungen(), u"alt"_s);
    // Set up only after the first password is saved, because from here on an UPDATE of kfzsyste
    // fails.
    testutil::refuseWrites(*einstellungen().database(), u"gesperrt"_s, u"UPDATE"_s, u"kfzsyste"_s,
                           u"gesperrt"_s);
    EXPECT_THROW(PasswortSpeichern(einstellungen(), u"neu"_s), engine::DatabaseError);
    // After the failed post the new hash is still pending, so a check against this record accepts
    // the new password while the file holds the old one. Only a cancel or a fresh module brings
    // the old one back.
    EXPECT_TRUE(einstellungen().isEditing());
    EXPECT_TRUE(PasswortPruefen(einstellungen(), u"neu"_s)); // the value pending in the record
    einstellungen().cancel();
    EXPECT_TRUE(pruefenNachNeustart(u"alt"_s));
    EXPECT_FALSE(PasswortPruefen(einstellungen(), u"neu"_s));
}

} // namespace
