// memoLesen() over hand-made memo files: the two block kinds, damaged layouts, and mutated
// files that must never make it read out of bounds, loop or allocate beyond the file.

#include "exchange/paradox/MemoDatei.h"

#include <QList>
#include <QtEndian>

#include <functional>
#include <random>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using exchange::memoLesen;

namespace {

constexpr int leader = 8;

// A record's memo field: leader text, then block offset | index, length, modification number.
QByteArray feld(const QByteArray& text, quint32 zeiger, quint32 laenge)
{
    QByteArray f = text.left(leader).leftJustified(leader, '\0');
    char z[10];
    qToLittleEndian(zeiger, z);
    qToLittleEndian(laenge, z + 4);
    qToLittleEndian(quint16(1), z + 8);
    return f + QByteArray(z, 10);
}

const QByteArray gross = QByteArray("Schaufel erneuert. ").repeated(300); // 5700 bytes
const QByteArray klein = "Ölwechsel bei 500 h fällig";                    // 27 bytes

// Header block, a single blob (type 2) at 4096, a block of small blobs (type 3) at 16384
// holding `klein` as entry 5 at unit 21.
QByteArray memoDatei()
{
    QByteArray mb(4096, '\0');
    QByteArray b2(12288, '\0');
    b2[0] = 2;
    qToLittleEndian(quint16(3), b2.data() + 1);
    qToLittleEndian(quint32(gross.size()), b2.data() + 3);
    b2.replace(9, gross.size(), gross);
    QByteArray b3(4096, '\0');
    b3[0] = 3;
    qToLittleEndian(quint16(1), b3.data() + 1);
    char* e = b3.data() + 12 + 5 * 5;
    e[0] = 21;
    e[1] = char((klein.size() + 15) / 16);
    e[4] = char(klein.size() % 16);
    b3.replace(21 * 16, klein.size(), klein);
    return mb + b2 + b3;
}

const QByteArray feldGross = feld(gross, 4096 + 0xff, quint32(gross.size()));
const QByteArray feldKlein = feld(klein, 16384 + 5, quint32(klein.size()));

TEST(MemoDateiTest, LiestBeideBlockartenUndMemosImDatensatz)
{
    const QByteArray mb = memoDatei();
    struct Fall {
        const char* name;
        QByteArray feld;
        std::optional<QByteArrayView> mb;
        QByteArray text;
        bool leer;
    };
    const QList<Fall> faelle{
        {"Einzelblock", feldGross, mb, gross, false},
        {"geteilter Block", feldKlein, mb, klein, false},
        {"im Datensatz, ohne Memodatei", feld("kurz", 0, 4), std::nullopt, "kurz", false},
        {"genau so lang wie der Vorspann", feld("12345678", 0, leader), std::nullopt, "12345678",
         false},
        {"leer", feld({}, 0, 0), std::nullopt, {}, true},
    };
    for (const Fall& f : faelle) {
        const exchange::MemoInhalt m = memoLesen(f.feld, f.mb);
        EXPECT_TRUE(m.fehler.isEmpty()) << f.name << ": " << m.fehler.toStdString();
        EXPECT_EQ(m.text, f.text) << f.name;
        EXPECT_EQ(m.leer, f.leer) << f.name;
    }
}

TEST(MemoDateiTest, BeschaedigteBloeckeGebenDeutscheFehler)
{
    using Aendern = std::function<void(QByteArray & feld, QByteArray & mb)>;
    const auto zeiger = [](QByteArray& f, quint32 z) { qToLittleEndian(z, f.data() + leader); };
    const auto laenge = [](QByteArray& f, quint32 l) { qToLittleEndian(l, f.data() + leader + 4); };
    struct Fall {
        const char* name;
        bool klein;
        Aendern aendern;
        QString fehler;
    };
    const QList<Fall> faelle{
        {"Zeiger hinter dem Ende", false,
         [&](QByteArray& f, QByteArray&) { zeiger(f, 0x7fff00ff); }, u"hinter das Ende"_s},
        {"Zeiger auf den Kopfblock", false, [&](QByteArray& f, QByteArray&) { zeiger(f, 0xff); },
         u"auf keinen Block"_s},
        {"Zeiger mitten in einen Block", false,
         [&](QByteArray& f, QByteArray&) { zeiger(f, 4352 + 0xff); }, u"auf keinen Block"_s},
        {"freier Block", false, [](QByteArray&, QByteArray& mb) { mb[4096] = 4; }, u"kein Memo"_s},
        {"Einzelblock mit Index", false, [&](QByteArray& f, QByteArray&) { zeiger(f, 4096 + 3); },
         u"passt nicht"_s},
        {"Einzelblock mit anderer Länge", false,
         [](QByteArray&, QByteArray& mb) { qToLittleEndian(quint32(99), mb.data() + 4099); },
         u"Länge des Memos"_s},
        {"Einzelblock abgeschnitten", false, [](QByteArray&, QByteArray& mb) { mb.truncate(6000); },
         u"über das Ende"_s},
        {"Memo länger als die Datei", false,
         [&](QByteArray& f, QByteArray&) { laenge(f, 0xfffffff0u); }, u"länger als die ganze"_s},
        {"Index über der Tabelle", true, [&](QByteArray& f, QByteArray&) { zeiger(f, 16384 + 64); },
         u"passt nicht"_s},
        {"Eintrag ohne Einheiten", true,
         [](QByteArray&, QByteArray& mb) { mb[16384 + 37 + 1] = 0; }, u"Länge des Memos"_s},
        {"Eintrag in der Tabelle", true, [](QByteArray&, QByteArray& mb) { mb[16384 + 37] = 2; },
         u"außerhalb seines Blocks"_s},
        {"Eintrag über den Block hinaus", true,
         [](QByteArray&, QByteArray& mb) { mb[16384 + 37] = char(255); },
         u"außerhalb seines Blocks"_s},
        {"geteilter Block abgeschnitten", true,
         [](QByteArray&, QByteArray& mb) { mb.truncate(16384 + 340); }, u"über das Ende"_s},
        {"Tabelle abgeschnitten", true,
         [](QByteArray&, QByteArray& mb) { mb.truncate(16384 + 20); }, u"hinter das Ende"_s},
    };
    for (const Fall& f : faelle) {
        QByteArray fe = f.klein ? feldKlein : feldGross;
        QByteArray mb = memoDatei();
        f.aendern(fe, mb);
        const exchange::MemoInhalt m = memoLesen(fe, QByteArrayView(mb));
        EXPECT_TRUE(m.fehler.contains(f.fehler)) << f.name << ": " << m.fehler.toStdString();
        EXPECT_TRUE(m.text.isEmpty()) << f.name;
    }
    EXPECT_EQ(memoLesen(feldGross, std::nullopt).fehler, u"Die Memodatei (.MB) fehlt."_s);
    EXPECT_FALSE(memoLesen(QByteArray(9, 'x'), std::nullopt).fehler.isEmpty());
}

TEST(MemoDateiTest, VeraenderteMemodateienBleibenImRahmen)
{
    // Deterministic: the same mutations on every run, so a finding can be replayed.
    std::mt19937 zufall(20040229);
    const QByteArray vorlage = memoDatei();
    int gelesen = 0;
    for (int runde = 0; runde < 4000; ++runde) {
        QByteArray mb = vorlage;
        QByteArray fe = runde % 2 ? feldKlein : feldGross;
        const int aenderungen = 1 + int(zufall() % 8);
        for (int i = 0; i < aenderungen; ++i) {
            // mostly the bytes that steer the reader: block heads, the table, the pointer
            static const int stellen[] = {4096,  4097,  4098,  4099,  4100,  4101,  4102,
                                          16384, 16385, 16409, 16410, 16411, 16412, 16413};
            const auto setzen = [&](qsizetype at) {
                if (at < mb.size())
                    mb[at] = char(zufall());
            };
            switch (zufall() % 4) {
            case 0:
                setzen(stellen[zufall() % std::size(stellen)]);
                break;
            case 1:
                setzen(qsizetype(zufall() % quint32(mb.size() + 1)));
                break;
            case 2:
                fe[leader + qsizetype(zufall() % 8)] = char(zufall());
                break;
            default:
                mb.truncate(qsizetype(zufall() % quint32(mb.size() + 1)));
                break;
            }
        }
        const exchange::MemoInhalt m = memoLesen(fe, QByteArrayView(mb));
        const quint32 soll = qFromLittleEndian<quint32>(fe.constData() + leader + 4);
        if (m.fehler.isEmpty() && !m.leer) {
            ++gelesen;
            // what comes back is exactly the announced length and lies within the file
            ASSERT_EQ(quint32(m.text.size()), soll) << "Runde " << runde;
            ASSERT_TRUE(soll <= quint32(leader) || m.text.size() <= mb.size()) << "Runde " << runde;
        } else {
            ASSERT_TRUE(m.text.isEmpty()) << "Runde " << runde;
        }
    }
    // the mutations must leave some files readable, or the loop tests only the refusals
    EXPECT_GT(gelesen, 100);
}

// A single blob (type 2) of `laenge` bytes at `block`.
void einzelblob(QByteArray& mb, qsizetype block, quint32 laenge)
{
    mb[block] = 2;
    qToLittleEndian(quint16((laenge + 9 + 4095) / 4096), mb.data() + block + 1);
    qToLittleEndian(laenge, mb.data() + block + 3);
}

// In a sound .MB every memo has a place of its own. Records that share one, or memos that
// overlap, are refused at the first memo too many: the table's memos can never add up to
// more than the file.
TEST(MemoDateiTest, BuchLehntGeteilteUndUeberlappendeMemosAb)
{
    struct Fall {
        const char* name;
        std::function<void(QByteArray& mb)> datei;
        QList<QByteArray> felder;
        int abgelehnt; // index of the first refused field, -1 for none
        QString grund;
    };
    const QString gleicheStelle =
        u"Das Memo liegt an derselben Stelle der Memodatei wie das eines früheren Datensatzes; "
        "die Memodatei ist beschädigt."_s;
    const QList<Fall> faelle{
        {"jedes Memo an seinem Platz", [](QByteArray&) {},
         {feldGross, feldKlein, feld("kurz", 0, 4), feld("kurz", 0, 4), feld({}, 0, 0)}, -1, {}},
        {"zweimal dasselbe Einzelmemo", [](QByteArray&) {}, {feldGross, feldKlein, feldGross}, 2,
         gleicheStelle},
        {"zweimal derselbe kleine Eintrag", [](QByteArray&) {}, {feldKlein, feldKlein}, 1,
         gleicheStelle},
        {"zwei Einträge, eine Stelle",
         [](QByteArray& mb) {
             // entry 6 of the block of small memos names the same units as entry 5
             mb.replace(16384 + 12 + 6 * 5, 5, mb.mid(16384 + 12 + 5 * 5, 5));
         },
         {feldKlein, feld(klein, 16384 + 6, quint32(klein.size()))}, 1, gleicheStelle},
        {"Einzelmemos, die sich überdecken",
         [](QByteArray& mb) {
             // three blobs in blocks of their own, the first running over the other two
             mb = QByteArray(16384, 'x');
             einzelblob(mb, 4096, 8000);
             einzelblob(mb, 8192, 5000);
             einzelblob(mb, 12288, 4000);
         },
         {feld("a", 4096 + 0xff, 8000), feld("b", 8192 + 0xff, 5000),
          feld("c", 12288 + 0xff, 4000)},
         2,
         u"Die Memos der Tabelle sind zusammen länger als die ganze Memodatei (16384 Bytes); die "
         "Memodatei ist beschädigt."_s},
    };
    for (const Fall& f : faelle) {
        QByteArray mb = memoDatei();
        f.datei(mb);
        exchange::MemoBuch buch(mb.size());
        int abgelehnt = -1;
        QString grund;
        for (int i = 0; i < f.felder.size() && abgelehnt < 0; ++i) {
            const exchange::MemoInhalt m = memoLesen(f.felder[i], QByteArrayView(mb));
            ASSERT_TRUE(m.fehler.isEmpty()) << f.name << " " << i << ": " << m.fehler.toStdString();
            grund = buch.buchen(m);
            if (!grund.isEmpty())
                abgelehnt = i;
        }
        EXPECT_EQ(abgelehnt, f.abgelehnt) << f.name;
        EXPECT_EQ(grund.toStdString(), f.grund.toStdString()) << f.name;
    }
}

} // namespace
