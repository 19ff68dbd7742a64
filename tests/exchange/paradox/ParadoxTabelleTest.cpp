// The old program's tables as kestrova-pxread delivers them: fixtures written with pxlib,
// read back through paradoxTabelleOeffnen().

#include "PxBau.h"
#include "engine/Errors.h"
#include "exchange/paradox/HelferGrenzen.h"
#include "exchange/paradox/Paradox.h"
#include "util/ParadoxSchreiber.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

extern "C" {
#include <paradox.h>
}

using namespace Qt::StringLiterals;
using engine::FieldType;
using testutil::ParadoxFeld;
namespace pxgrenzen = exchange::pxgrenzen;

namespace {

// 37 characters nine times, 333 in all: too long for the 20 bytes a record keeps of its memo, so
// the rest has to come from the .MB file.
const QString langesMemo = QString(u"Hydraulik geprüft, Ölwechsel fällig. "_s).repeated(9);
// 32 characters 160 times, 5120 in all. The dash exists in Windows-1252 but not in Latin-1, so a
// reader that mixes up the two shows here.
const QString riesenMemo = QString(u"Schaufel 2 m³ – Zähne erneuert. "_s).repeated(160);

// The values a row must arrive with: type and value, empty as an invalid QVariant.
void erwarteZeile(const QVariantList& ist, const QVariantList& soll, qint64 zeile)
{
    // Ends only this function, not the test that called it; it keeps the loop from reading past
    // the shorter list.
    ASSERT_EQ(ist.size(), soll.size()) << "Zeile " << zeile;
    for (qsizetype i = 0; i < soll.size(); ++i) {
        // Comparing two QVariants converts between number types, so an integer 0 would equal a
        // 0.0. The type is therefore compared separately.
        EXPECT_EQ(ist[i].typeId(), soll[i].typeId()) << "Zeile " << zeile << ", Feld " << i;
        EXPECT_EQ(ist[i], soll[i])
            << "Zeile " << zeile << ", Feld " << i << ": " << ist[i].toString().toStdString();
    }
}

// Reads from wherever the table stands to its end, so a test can use it after a few rows or after
// zurueck(). The row numbers are collected only if a list is passed.
QList<QVariantList> alleZeilen(exchange::QuellTabelle& t, QList<qint64>* nummern = nullptr)
{
    QList<QVariantList> zeilen;
    QVariantList werte;
    while (t.naechsteZeile(werte)) {
        zeilen.append(werte);
        if (nummern)
            nummern->append(t.zeilenNummer());
    }
    return zeilen;
}

// GoogleTest builds a new fixture for each test, so each has its own empty folder and may damage
// its files freely.
class ParadoxTabelleTest : public ::testing::Test {
protected:
    QString pfad(const QString& name) const { return dir.filePath(name); }

    // A small KfzStamm with every type the program uses.
    QString stammSchreiben(const QString& name = u"KfzStamm.db"_s)
    {
        testutil::paradoxSchreiben(pfad(name), stammFelder, stammZeilen);
        return pfad(name);
    }

    // Deletes the folder with the tables, memo files and scripts when the test is over.
    QTemporaryDir dir;
    // Only Text and Memo are given a size. For the memo it is the number of bytes kept in the
    // record itself.
    const QList<ParadoxFeld> stammFelder{{u"Hersteller/Typ"_s, FieldType::Text, 30},
                                         {u"TÜVTermin"_s, FieldType::Date},
                                         {u"Anschaffungspreis"_s, FieldType::Money},
                                         {u"Betriebsstunden"_s, FieldType::Number},
                                         {u"Intervall"_s, FieldType::Integer},
                                         {u"Schreibschutz"_s, FieldType::Logical},
                                         {u"Memo"_s, FieldType::Memo, 20}};
    // The second row is empty except for a false, the third has an empty Logical among zeros:
    // false, 0 and 0.0 must stay distinct from "no value". The first and last memo need the .MB
    // file, and the damage tests count on these being records 1 and 4.
    const QList<QVariantList> stammZeilen{
        {u"Bagger Größe Ä/ß"_s, QDate(2004, 2, 29), -1234.56, 12.5, qlonglong(42), true,
         langesMemo},
        {u"Radlader"_s, QVariant(), QVariant(), QVariant(), QVariant(), false, QVariant()},
        // zero is a value, not empty; a memo that fits the record's leader
        {QVariant(), QDate(1999, 12, 31), 0.0, 0.0, qlonglong(0), QVariant(), u"Kurz"_s},
        {u"Kran"_s, QDate(2031, 1, 1), 99999.99, -0.5, qlonglong(-7), true, riesenMemo},
    };
};

// The whole way once through: write with pxlib, open through the helper, then compare columns,
// hints, values and row numbers.
TEST_F(ParadoxTabelleTest, LiefertFelderUndWerteMitTypUndLeerwerten)
{
    const auto t = exchange::paradoxTabelleOeffnen(stammSchreiben());
    EXPECT_EQ(t->tabellenName(), u"KfzStamm.db"_s);
    EXPECT_EQ(t->datei(), pfad(u"KfzStamm.db"_s));

    // Only Text reports a size. The memo was written with 20, but that is a matter of its storage
    // and arrives as 0.
    const QList<std::tuple<QString, FieldType, int>> felder{
        {u"Hersteller/Typ"_s, FieldType::Text, 30},
        {u"TÜVTermin"_s, FieldType::Date, 0},
        {u"Anschaffungspreis"_s, FieldType::Money, 0},
        {u"Betriebsstunden"_s, FieldType::Number, 0},
        {u"Intervall"_s, FieldType::Integer, 0},
        {u"Schreibschutz"_s, FieldType::Logical, 0},
        {u"Memo"_s, FieldType::Memo, 0}};
    // The loop below uses the same index for both lists, so their sizes have to agree first.
    ASSERT_EQ(t->felder().size(), felder.size());
    for (qsizetype i = 0; i < felder.size(); ++i) {
        EXPECT_EQ(t->felder()[i].name, std::get<0>(felder[i]));
        EXPECT_EQ(t->felder()[i].typ, std::get<1>(felder[i])) << i;
        EXPECT_EQ(t->felder()[i].groesse, std::get<2>(felder[i])) << i;
        EXPECT_TRUE(t->felder()[i].typisiert);
    }
    // The table was written without naming a code page; the hint tells which one its texts were
    // read in.
    EXPECT_TRUE(t->hinweise().join(u'\n').contains(u"Windows-1252"_s))
        << t->hinweise().join(u'\n').toStdString();

    QList<qint64> nummern;
    const QList<QVariantList> zeilen = alleZeilen(*t, &nummern);
    ASSERT_EQ(zeilen.size(), stammZeilen.size());
    for (qsizetype z = 0; z < zeilen.size(); ++z)
        erwarteZeile(zeilen[z], stammZeilen[z], z + 1);
    // Row numbers count from 1, like the "Datensatz" in the error messages.
    EXPECT_EQ(nummern, (QList<qint64>{1, 2, 3, 4}));
    QVariantList werte;
    // Asking again after the last row must give the same "no more rows" and not an error.
    EXPECT_FALSE(t->naechsteZeile(werte));
}

TEST_F(ParadoxTabelleTest, VieleMemosUeberMehrereBloeckeDerMemodatei)
{
    // Lengths around the record's leader, the 16-byte units and the single-blob limit.
    QList<QVariantList> zeilen;
    // The lengths run from 15, which fits the record, up to 3012, in steps of 37 that start over
    // near 3000. Each text begins with its own row number, so a memo given to the wrong row is
    // noticed.
    for (int i = 0; i < 300; ++i)
        zeilen.append({QString(u"%1 Ä "_s.arg(i)).leftJustified(15 + (i * 37) % 3000, u'x')});
    testutil::paradoxSchreiben(pfad(u"HILFE.DB"_s), {{u"Hilfe"_s, FieldType::Memo, 20}}, zeilen);
    const auto t = exchange::paradoxTabelleOeffnen(pfad(u"HILFE.DB"_s));
    EXPECT_EQ(alleZeilen(*t), zeilen);
}

TEST_F(ParadoxTabelleTest, ZurueckLiestDieselbenZeilenNochEinmal)
{
    const auto t = exchange::paradoxTabelleOeffnen(stammSchreiben());
    QVariantList erste;
    // Two rows are read so that the table stands in the middle; a zurueck() without effect would
    // then deliver only the other two.
    ASSERT_TRUE(t->naechsteZeile(erste));
    ASSERT_TRUE(t->naechsteZeile(erste));
    t->zurueck(); // in the middle of the table
    const QList<QVariantList> einmal = alleZeilen(*t);
    t->zurueck(); // after its end
    EXPECT_EQ(alleZeilen(*t), einmal);
    // Two passes could agree and both be wrong, so the first is also held against what was
    // written.
    ASSERT_EQ(einmal.size(), stammZeilen.size());
    erwarteZeile(einmal[0], stammZeilen[0], 1);
}

TEST_F(ParadoxTabelleTest, TexteUndFeldnamenInDerCodeseiteDerTabelle)
{
    struct Fall {
        int codepage;
        QString hinweis;
    };
    // 437 and 850 store these letters under the same bytes, so the values alone cannot tell the
    // two apart; the hint with the code page's number does.
    const QList<Fall> faelle{{1252, u"Windows-1252"_s}, {850, u"850"_s}, {437, u"437"_s}};
    const QString text = u"Öl Ä Ü ß é"_s;
    for (const Fall& f : faelle) {
        const QString db = pfad(u"Cp%1.DB"_s.arg(f.codepage));
        // The code page applies to the column names as well as to the text, hence umlauts in both.
        testutil::paradoxSchreiben(
            db, {{u"TÜVTermin"_s, FieldType::Date}, {u"Größe"_s, FieldType::Text, 20}},
            {{QDate(2004, 2, 29), text}}, f.codepage);
        const auto t = exchange::paradoxTabelleOeffnen(db);
        ASSERT_EQ(t->felder().size(), 2);
        EXPECT_EQ(t->felder()[0].name, u"TÜVTermin"_s) << f.codepage;
        EXPECT_EQ(t->felder()[1].name, u"Größe"_s) << f.codepage;
        EXPECT_TRUE(t->hinweise().join(u'\n').contains(f.hinweis)) << f.codepage;
        const QList<QVariantList> zeilen = alleZeilen(*t);
        ASSERT_EQ(zeilen.size(), 1);
        EXPECT_EQ(zeilen[0][1].toString(), text) << f.codepage;
    }
}

// Short, autoincrement and time arrive as integers or text, while the Bytes column has no
// counterpart and is dropped with a hint that names it.
TEST_F(ParadoxTabelleTest, UngenutzteTypenAlsTextOderMitHinweisAusgelassen)
{
    testutil::paradoxSchreiben(pfad(u"Typen.db"_s),
                               {{u"Kurz"_s, FieldType::Integer, 0, pxfShort},
                                {u"Lfd"_s, FieldType::Integer, 0, pxfAutoInc},
                                {u"Roh"_s, FieldType::Text, 4, pxfBytes},
                                {u"Uhrzeit"_s, FieldType::Text, 0, pxfTime}},
                               {{qlonglong(-3), qlonglong(70000), QByteArray("\x01\x02\x03\x04"),
                                 qlonglong((13 * 3600 + 5 * 60 + 9) * 1000)}});
    const auto t = exchange::paradoxTabelleOeffnen(pfad(u"Typen.db"_s));
    // Four columns were written. Without "Roh" the time moves from index 3 to index 2, and the
    // row's values must move with it.
    ASSERT_EQ(t->felder().size(), 3);
    EXPECT_EQ(t->felder()[2].name, u"Uhrzeit"_s);
    EXPECT_TRUE(t->hinweise().join(u'\n').contains(u"„Roh“"_s));
    const QList<QVariantList> zeilen = alleZeilen(*t);
    ASSERT_EQ(zeilen.size(), 1);
    // The time was written in milliseconds since midnight: 47109000 is 13:05:09. The 70000 would
    // not fit into 16 bits, so the autoincrement has to be read as a Long.
    erwarteZeile(zeilen[0], {qlonglong(-3), qlonglong(70000), u"13:05:09"_s}, 1);
}

TEST_F(ParadoxTabelleTest, OrdnerListetDbDateienJederSchreibweiseSortiert)
{
    // The files are created empty: the listing goes by name alone. The .MB file, the text file and
    // a file called just "db" must not appear.
    for (const QString& name :
         {u"KfzVar.DB"_s, u"kfzstamm.db"_s, u"HILFE.Db"_s, u"KfzVar.MB"_s, u"notiz.txt"_s, u"db"_s})
        QFile(pfad(name)).open(QIODevice::WriteOnly);
    // A folder may end in .db too, and it is no table.
    QDir(dir.path()).mkdir(u"Ordner.db"_s);
    // Sorted without regard to case: otherwise the capital K would put KfzVar.DB before
    // kfzstamm.db.
    EXPECT_EQ(exchange::paradoxTabellenImOrdner(dir.path()),
              (QStringList{pfad(u"HILFE.Db"_s), pfad(u"kfzstamm.db"_s), pfad(u"KfzVar.DB"_s)}));
}

// What a damaged file or a failing helper must come to: a German DatabaseError naming the
// file, thrown while opening or reading; never a crash of the program. `zeilen` counts the
// rows that came before it.
QString fehlerBeimLesen(const QString& datei, const QString& helfer = {}, int* zeilen = nullptr)
{
    // Opening and reading share one try block because a failure may show at either point. Only
    // DatabaseError is caught; any other exception leaves the function and fails the test.
    try {
        const auto t = helfer.isEmpty() ? exchange::paradoxTabelleOeffnen(datei)
                                        : exchange::paradoxTabelleMitHelfer(datei, helfer);
        QVariantList werte;
        while (t->naechsteZeile(werte))
            if (zeilen)
                ++*zeilen;
    } catch (const engine::DatabaseError& e) {
        return e.message();
    }
    // An empty result means the table was read to its end without an error.
    return {};
}

// Cuts the file to the given size; an assertion that fails in here does not stop the calling test.
void kuerzen(const QString& datei, qint64 groesse)
{
    QFile f(datei);
    ASSERT_TRUE(f.resize(groesse));
}

void ueberschreiben(const QString& datei, const QByteArray& inhalt)
{
    // The file is closed when the function returns, so its content is complete before a helper
    // opens it or the system runs it as a script.
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
}

// Damages the table or its memo file in different ways and expects each time a message that starts
// with the file's name and, where the case gives one, contains the reason.
TEST_F(ParadoxTabelleTest, BeschaedigteDateienGebenDeutscheFehler)
{
    struct Fall {
        const char* name;
        std::function<void(const QString& db, const QString& mb)> schaden;
        QString grund;
    };
    // With the .MB file gone, record 1 fails, as it is the first whose memo does not fit the
    // record. With only its last 500 bytes cut off, record 1 still reads and the long memo of
    // record 4 is the one to fail.
    const QList<Fall> faelle{
        {"DB abgeschnitten",
         [](const QString& db, const QString&) { kuerzen(db, QFileInfo(db).size() - 3000); },
         u"abgeschnitten"_s},
        {"DB nur Kopf", [](const QString& db, const QString&) { kuerzen(db, 100); }, u""_s},
        {"DB Zufall",
         [](const QString& db, const QString&) {
             // A small generator with a fixed start value: the bytes look random but are the same
             // in each run, so a failure can be repeated. The unsigned arithmetic may overflow,
             // and the top byte of each step is used.
             QByteArray b(8192, '\0');
             quint32 x = 12345;
             for (char& c : b)
                 c = char((x = x * 1103515245u + 12345u) >> 24);
             ueberschreiben(db, b);
         },
         u""_s},
        {"MB fehlt", [](const QString&, const QString& mb) { QFile::remove(mb); },
         u"Datensatz 1: Die Memodatei (.MB) fehlt."_s},
        {"MB abgeschnitten",
         [](const QString&, const QString& mb) { kuerzen(mb, QFileInfo(mb).size() - 500); },
         u"Datensatz 4"_s},
        {"Memoverweis hinter dem Ende",
         [](const QString& db, const QString&) {
             QFile f(db);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             QByteArray b = f.readAll();
             // the first record's memo: 20 leader bytes, then the pointer
             const qsizetype leader = b.indexOf(langesMemo.left(20).toLatin1());
             ASSERT_GT(leader, 0);
             // Least significant byte first this is 0x700000FF, a position far beyond any memo
             // file this fixture writes.
             const char weit[4] = {'\xff', '\0', '\0', '\x70'};
             // readAll() left the position at the end of the file, so it must be set before
             // writing.
             f.seek(leader + 20);
             f.write(weit, 4);
         },
         u"Datensatz 1: Der Memoverweis zeigt hinter das Ende der Memodatei."_s},
    };
    for (const Fall& f : faelle) {
        // Written anew for each case, memo file included, so neither a cut table nor a deleted .MB
        // file is left over from the case before.
        const QString db = stammSchreiben(u"KfzStamm.DB"_s);
        const QString mb = pfad(u"KfzStamm.MB"_s);
        f.schaden(db, mb);
        const QString meldung = fehlerBeimLesen(db);
        EXPECT_TRUE(
            meldung.startsWith(u"Die Tabelle „KfzStamm.DB“ konnte nicht gelesen werden: "_s))
            << f.name << ": " << meldung.toStdString();
        EXPECT_TRUE(meldung.contains(f.grund)) << f.name << ": " << meldung.toStdString();
    }
}

// Puts shell scripts in the helper's place, so that crashes, exit codes, broken output and silence
// can be produced at will, without a damaged table.
class HelferTest : public ParadoxTabelleTest {
protected:
    // A stand-in helper: a shell script with this body.
    QString helferMit(const QByteArray& skript)
    {
        // The running number keeps the scripts of one test apart; a test may need more than one.
        const QString helfer = pfad(u"helfer%1.sh"_s.arg(++nummer_));
        ueberschreiben(helfer, "#!/bin/sh\n" + skript + "\n");
        // A newly written file is not executable, and the script could not be started without
        // this.
        QFile::setPermissions(helfer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return helfer;
    }

private:
    int nummer_ = 0;
};

// A helper that fails must lead to an error the user can read, with the reason taken from the way
// it ended or from what it sent.
TEST_F(HelferTest, VersagenDesHelfersWirdZumDeutschenFehler)
{
    // Death by signal before and after the first output, exit codes with and without a message of
    // their own, and lastly output that is wrong or stops early although the script ends normally.
    // In those last cases only the content can reveal the failure.
    const QList<std::pair<QByteArray, QString>> faelle{
        {"kill -9 $$", u"abgestürzt"_s},
        {"printf 'KPX1'; kill -SEGV $$", u"abgestürzt"_s},
        {"exit 7", u"Fehlercode 7"_s},
        {"exit 4", u"hat die ihm erlaubte Rechenzeit aufgebraucht und aufgegeben; die Datei ist "
                   "vermutlich beschädigt."_s},
        {"printf 'KPX1'; exit 5",
         u"hat mehr Speicher verlangt, als ihm erlaubt ist, und aufgegeben"_s},
        {"printf 'KPX1K\\377\\377\\377\\377'", u"beschädigt"_s},
        {"printf 'XXXX'", u"beschädigt"_s},
        {"printf 'KPX1K'", u"bricht mitten in der Tabelle ab"_s},
    };
    // One sound table serves all cases, since the scripts never open it.
    const QString db = stammSchreiben();
    for (const auto& [skript, grund] : faelle) {
        const QString meldung = fehlerBeimLesen(db, helferMit(skript));
        EXPECT_TRUE(
            meldung.startsWith(u"Die Tabelle „KfzStamm.db“ konnte nicht gelesen werden: "_s))
            << skript.constData() << ": " << meldung.toStdString();
        EXPECT_TRUE(meldung.contains(grund)) << skript.constData() << ": " << meldung.toStdString();
    }
}

TEST_F(HelferTest, AbsturzNachDenZeilenWirdNichtVerschluckt)
{
    // A helper that sends a correct end frame but then dies must not count as success.
    const QString db = stammSchreiben();
    // exec keeps the process id, so the signal still hits the process that was started, after its
    // output is complete.
    const QString helfer =
        helferMit("printf "
                  "'KPX1K\\010\\000\\000\\000\\000\\000\\000\\000\\344\\004\\000\\000E\\004\\000\\"
                  "000\\000\\000\\000\\000\\000'; exec kill -9 $$");
    EXPECT_TRUE(fehlerBeimLesen(db, helfer).contains(u"abgestürzt"_s));
}

// A helper that says nothing: the wait asks its Warten a few times a second, and a "no" (the
// user's "Abbrechen") ends it at once, while opening and while reading the rows.
TEST_F(HelferTest, WartenWirdGefragtUndBrichtAb)
{
    const QString db = stammSchreiben();
    // With exec the sleep takes the shell's place, so ending the helper ends the sleep too and
    // leaves no child behind.
    const QString stumm = helferMit("exec sleep 60");
    int gefragt = 0;
    try {
        // Says yes twice and no the third time.
        exchange::paradoxTabelleMitHelfer(db, stumm, [&] { return ++gefragt < 3; });
        // Reached only if opening succeeds, which it must not without a single byte from the
        // helper.
        ADD_FAILURE() << "a silent helper opened the table";
    } catch (const engine::DatabaseError& e) {
        EXPECT_EQ(e.message().toStdString(),
                  "Die Tabelle „KfzStamm.db“ konnte nicht gelesen werden: Das Lesen wurde "
                  "abgebrochen.");
    }
    // Exactly three: the first "no" counts, and nobody is asked again after it.
    EXPECT_EQ(gefragt, 3);

    // the head comes, then the helper falls silent before its rows
    const QString halb = helferMit(
        "printf 'KPX1K\\010\\000\\000\\000\\000\\000\\000\\000\\344\\004\\000\\000'; exec sleep 60");
    // Opening needs no more than the head, so it succeeds here without a Warten.
    const auto t = exchange::paradoxTabelleMitHelfer(db, halb);
    int spaeter = 0;
    // Set only after opening, so the questions counted are those asked while waiting for a row:
    // one yes, then the no.
    t->setWarten([&] { return ++spaeter < 2; });
    QVariantList werte;
    EXPECT_THROW(t->naechsteZeile(werte), engine::DatabaseError);
    EXPECT_EQ(spaeter, 2);
    // what setWarten() took away is not asked any more; the table has stopped for good
    t->setWarten({});
    // This must throw at once. With no Warten left to say no, a new wait would last until the
    // script's sleep is over.
    EXPECT_THROW(t->naechsteZeile(werte), engine::DatabaseError);
    EXPECT_EQ(spaeter, 2);
}

TEST_F(HelferTest, HelferNurNebenDemProgrammUndImInstallationsordner)
{
    // no variable of the environment and no folder of the build tree chooses the program
    qputenv("KESTROVA_PXREAD", QFile::encodeName(helferMit("exit 0")));
    const QStringList orte = exchange::paradoxHelferOrte();
    // Removed before the first assertion, so that a failure cannot leave the variable set for
    // later tests.
    qunsetenv("KESTROVA_PXREAD");
    QStringList soll{QCoreApplication::applicationDirPath()};
    // The two folders may be the same, and then only one is expected. cleanPath() removes
    // differences in spelling, such as a slash at the end, that would make them look distinct.
    if (QDir::cleanPath(QString::fromUtf8(KESTROVA_TEST_INSTALL_BINDIR)) != soll[0])
        soll << QDir::cleanPath(QString::fromUtf8(KESTROVA_TEST_INSTALL_BINDIR));
    EXPECT_EQ(orte.join(u'|').toStdString(), soll.join(u'|').toStdString());

    // the first folder with an executable kestrova-pxread wins; other files do not count
    QDir(dir.path()).mkpath(u"leer"_s);
    QDir(dir.path()).mkpath(u"nichtAusfuehrbar"_s);
    // Folders normally carry the execute permission as well, so a search that looked at the
    // permission alone would take this one for the program.
    QDir(dir.path()).mkpath(u"ordnerStattDatei/kestrova-pxread"_s);
    QDir(dir.path()).mkpath(u"erster"_s);
    QDir(dir.path()).mkpath(u"zweiter"_s);
    ueberschreiben(pfad(u"nichtAusfuehrbar/kestrova-pxread"_s), "#!/bin/sh\n");
    // Both are fit to be chosen, so only the order of the list decides for "erster".
    for (const QString& o : {u"erster"_s, u"zweiter"_s}) {
        ueberschreiben(pfad(o + u"/kestrova-pxread"_s), "#!/bin/sh\n");
        QFile::setPermissions(pfad(o + u"/kestrova-pxread"_s),
                              QFile::ReadOwner | QFile::ExeOwner);
    }
    const QStringList ohne{pfad(u"leer"_s), pfad(u"nichtAusfuehrbar"_s),
                           pfad(u"ordnerStattDatei"_s)};
    // The unsuitable folders come first: the search has to pass over them and go on, not stop at
    // the first name that matches.
    EXPECT_EQ(exchange::paradoxHelferSuchen(ohne + QStringList{pfad(u"erster"_s),
                                                               pfad(u"zweiter"_s)})
                  .toStdString(),
              pfad(u"erster/kestrova-pxread"_s).toStdString());
    // With nothing suitable the search must throw and name the folders in the order they were
    // searched, so the user can see where the program was expected.
    try {
        exchange::paradoxHelferSuchen(ohne);
        ADD_FAILURE() << "found a helper where there is none";
    } catch (const engine::DatabaseError& e) {
        EXPECT_EQ(e.message().toStdString(),
                  u"Das Lesehilfsprogramm „kestrova-pxread“ wurde nicht gefunden (gesucht in "
                  "„%1“, „%2“, „%3“)."_s.arg(pfad(u"leer"_s), pfad(u"nichtAusfuehrbar"_s),
                                              pfad(u"ordnerStattDatei"_s))
                      .toStdString());
    }
    // the test program has the helper beside it, as the installed program has
    EXPECT_EQ(exchange::paradoxHelferSuchen(orte).toStdString(),
              QDir(QCoreApplication::applicationDirPath())
                  .filePath(u"kestrova-pxread"_s)
                  .toStdString());
    // The search is bypassed here: a helper path that leads nowhere fails only at the start of the
    // process, and that too must become a DatabaseError.
    EXPECT_TRUE(
        fehlerBeimLesen(stammSchreiben(), pfad(u"gibt-es-nicht"_s)).contains(u"lässt sich nicht starten"_s));
}

// The limits of HelferGrenzen.h are on the real helper before it reads a byte of the table: a
// named pipe as the table holds it in its open() while the test looks at /proc.
TEST_F(HelferTest, DerHelferSetztSeineGrenzenBevorErDieTabelleLiest)
{
    // Opening a named pipe for reading blocks until someone opens it for writing. Nobody does,
    // which leaves the helper waiting with its limits already set.
    const QString fifo = pfad(u"Wartet.DB"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess helfer;
    helfer.start(exchange::paradoxHelferSuchen(exchange::paradoxHelferOrte()), {fifo});
    ASSERT_TRUE(helfer.waitForStarted());
    // Returns what follows the name in its line of /proc/<pid>/limits: soft limit, hard limit and
    // unit. The list is empty if the line is missing or the process is gone.
    const auto grenze = [&](const QString& name) -> QStringList {
        QFile f(u"/proc/%1/limits"_s.arg(helfer.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        for (const QString& zeile : QString::fromLatin1(f.readAll()).split(u'\n'))
            if (zeile.startsWith(name))
                return zeile.mid(name.size()).split(u' ', Qt::SkipEmptyParts);
        return {};
    };
    // the helper may not have got that far yet, and sets its limits one after the other: look
    // again until all are there, a bounded number of times
    QStringList cpu, daten, core;
    // value(0) gives an empty string for an empty list, so the first rounds, before anything was
    // read, need no check of their own. The memory limit counts only where mitSpeichergrenze()
    // says there is one.
    const auto alleGesetzt = [&] {
        return cpu.value(0) == QString::number(pxgrenzen::oeffnenSekunden) &&
               (!pxgrenzen::mitSpeichergrenze() ||
                daten.value(0) == QString::number(pxgrenzen::speicherBytes)) &&
               core.value(0) == u"0"_s;
    };
    // 400 rounds of 10 ms, about four seconds at most. waitForFinished() serves as the pause and
    // returns early should the helper end.
    for (int i = 0; i < 400 && !alleGesetzt(); ++i) {
        helfer.waitForFinished(10);
        cpu = grenze(u"Max cpu time"_s);
        daten = grenze(u"Max data size"_s);
        core = grenze(u"Max core file size"_s);
    }
    // Before the assertions, because a failing ASSERT leaves the test, and the helper would not
    // get out of its open() by itself.
    helfer.kill();
    helfer.waitForFinished();
    // Three parts mean the line was found and read; only then may they be indexed.
    ASSERT_EQ(cpu.size(), 3) << cpu.join(u' ').toStdString();
    // The soft limit is the one for opening, the hard limit the most it can later be raised to.
    EXPECT_EQ(cpu[0].toInt(), pxgrenzen::oeffnenSekunden);
    EXPECT_EQ(cpu[1].toInt(), pxgrenzen::hartSekunden);
    if (pxgrenzen::mitSpeichergrenze()) {
        ASSERT_EQ(daten.size(), 3) << daten.join(u' ').toStdString();
        EXPECT_EQ(daten[0].toLongLong(), pxgrenzen::speicherBytes);
    }
    ASSERT_EQ(core.size(), 3) << core.join(u' ').toStdString();
    EXPECT_EQ(core[0], u"0"_s);
}

// Hand-made tables (PxBau.h) through the real helper.
class HandgemachtTest : public ParadoxTabelleTest {
protected:
    // Writes the table as it is, faults included, and returns its full path for opening.
    QString schreiben(const QString& name, const pxbau::Tabelle& t)
    {
        ueberschreiben(pfad(name), t.bytes());
        return pfad(name);
    }
};

TEST_F(HandgemachtTest, GesundeTabelleLiestSich)
{
    // Three blocks with the numbers 1 to 30, so the expected list below also proves that the
    // blocks are read in the order of the chain.
    const auto t = exchange::paradoxTabelleOeffnen(schreiben(u"KfzVar.DB"_s, pxbau::kette(30, 10)));
    ASSERT_EQ(t->felder().size(), 1);
    EXPECT_EQ(t->felder()[0].name, u"Nr"_s);
    QList<QVariantList> soll;
    for (int i = 1; i <= 30; ++i)
        soll.append(QVariantList{qlonglong(i)});
    EXPECT_EQ(alleZeilen(*t), soll);
}

// A 4 KB table whose only data block names itself as the next one made pxlib loop inside
// PX_open_file until the program gave up after two minutes of silence.
TEST_F(HandgemachtTest, BlockketteImKreisWirdInSekundenAbgelehnt)
{
    // The circle is tried with a single block that names itself and with the last of three blocks.
    for (const auto& [name, tabelle] :
         QList<std::pair<QString, pxbau::Tabelle>>{{u"KfzVar.DB"_s, pxbau::Tabelle{}},
                                                   {u"KfzStamm.db"_s, pxbau::kette(30, 10)}}) {
        pxbau::Tabelle t = tabelle;
        // Block numbers start at 1, so the size of the list is the number of the last block: 1 for
        // the first table, 3 for the second.
        t.bloecke.last().naechster = quint16(t.bloecke.size()); // the last block names itself
        const QString db = schreiben(name, t);
        if (name == u"KfzVar.DB"_s) {
            // A header of 2048 bytes and one block of 2048.
            ASSERT_EQ(QFileInfo(db).size(), 4096);
        }
        // Started after the file is written, so only opening and refusing are timed.
        QElapsedTimer uhr;
        uhr.start();
        const QString meldung = fehlerBeimLesen(db);
        // The full text is compared, because the block number in it shows that the circle was
        // noticed at the right place.
        EXPECT_EQ(meldung.toStdString(),
                  u"Die Tabelle „%1“ konnte nicht gelesen werden: Die Blockkette der Tabelle ist "
                  "beschädigt: sie kommt zu Block %2 zurück und liefe im Kreis."_s.arg(name)
                      .arg(t.bloecke.size())
                      .toStdString());
        // a generous bound on a refusal that takes milliseconds
        EXPECT_LT(uhr.elapsed(), 5000) << name.toStdString();
    }
}

// A Long declared one byte long made the helper read three bytes past the record.
TEST_F(HandgemachtTest, FeldKuerzerAlsSeinTypWirdAbgelehnt)
{
    // Each type needs 4 or 8 bytes but is declared with a single one.
    struct Fall {
        quint8 typ;
        QString meldung;
    };
    const QList<Fall> faelle{
        {0x04, u"Die 2. Spalte („Wert“, lange Ganzzahl) hat die Länge 1; erlaubt ist genau 4."_s},
        {0x06, u"Die 2. Spalte („Wert“, Zahl) hat die Länge 1; erlaubt ist genau 8."_s},
        {0x15, u"Die 2. Spalte („Wert“, Zeitstempel) hat die Länge 1; erlaubt ist genau 8."_s},
    };
    for (const Fall& f : faelle) {
        pxbau::Tabelle t;
        t.felder = {{0x04, 4, "Nr"}, {f.typ, 1, "Wert"}};
        // a full block of records, the field last in each
        t.blockKb = 1;
        // A record has 4 + 1 bytes, so (1024 - 6) / 5 = 203 of them fit and only 3 bytes of the
        // block stay unused. With so little room left, a read beyond the last record soon leaves
        // the block.
        const int proBlock = (1024 - 6) / 5;
        t.bloecke[0].saetze.clear();
        for (int i = 0; i < proBlock; ++i)
            t.bloecke[0].saetze += pxbau::lang(i + 1) + "\x7f";
        // The offset of the last record, 202 * 5 = 1010, not the 1015 bytes in use.
        t.bloecke[0].belegt = qint16((proBlock - 1) * 5);
        t.saetze = quint32(proBlock);
        int zeilen = 0;
        const QString meldung = fehlerBeimLesen(schreiben(u"KfzVar.DB"_s, t), {}, &zeilen);
        EXPECT_EQ(meldung.toStdString(),
                  (u"Die Tabelle „KfzVar.DB“ konnte nicht gelesen werden: Die Feldliste der "
                   "Tabelle ist beschädigt: "_s +
                   f.meldung)
                      .toStdString());
        // The fault is in the column list, so the table is refused before a single row is
        // delivered.
        EXPECT_EQ(zeilen, 0);
    }
}

// 100 records pointing at one large memo: the helper refuses at the second instead of
// sending the memo a hundred times.
TEST_F(ParadoxTabelleTest, DatensaetzeTeilenSichKeinMemo)
{
    // "Memo 000 " and the dashes make exactly the 20 bytes kept in the record, different in each
    // row, and the 6000 x behind them have to come from the memo file. That makes each record easy
    // to find in the table's bytes.
    QList<QVariantList> zeilen;
    for (int i = 0; i < 100; ++i)
        zeilen.append(QVariantList{u"Memo %1 "_s.arg(i, 3, 10, QChar(u'0')).leftJustified(20, u'-') +
                       QString(6000, u'x')});
    testutil::paradoxSchreiben(pfad(u"KfzHisto.DB"_s), {{u"Memo"_s, FieldType::Memo, 20}}, zeilen);
    // as written it reads
    EXPECT_EQ(fehlerBeimLesen(pfad(u"KfzHisto.DB"_s)).toStdString(), "");

    QFile f(pfad(u"KfzHisto.DB"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    const qsizetype erster = b.indexOf("Memo 000 -----------");
    ASSERT_GT(erster, 0);
    // The 10 bytes after the kept text tell where the memo lies in the .MB file.
    const QByteArray zeiger = b.mid(erster + 20, 10);
    for (int i = 1; i < 100; ++i) {
        const qsizetype satz = b.indexOf(u"Memo %1 "_s.arg(i, 3, 10, QChar(u'0')).toLatin1());
        ASSERT_GT(satz, 0) << i;
        // Ten bytes replace ten, so no record moves. The start of each memo stays its own; only
        // the pointer now leads to the first record's memo.
        b.replace(satz + 20, 10, zeiger);
    }
    f.seek(0);
    f.write(b);
    // Closing writes out what is still buffered; the helper, a process of its own, would otherwise
    // see the old pointers.
    f.close();
    int gelesen = 0;
    const QString meldung = fehlerBeimLesen(pfad(u"KfzHisto.DB"_s), {}, &gelesen);
    EXPECT_EQ(meldung.toStdString(),
              "Die Tabelle „KfzHisto.DB“ konnte nicht gelesen werden: Datensatz 2: Das Memo liegt "
              "an derselben Stelle der Memodatei wie das eines früheren Datensatzes; die "
              "Memodatei ist beschädigt.");
    // The first record is sound and may or may not have been handed over before the error of the
    // second arrives; a second row must not come.
    EXPECT_LE(gelesen, 1);
}

} // namespace
