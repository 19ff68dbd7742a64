// Streams a KfzVar.DB of many rows (written once by the fixture writer) through
// paradoxTabelleOeffnen() and, for comparison, through pxlib in this process.
//
//     paradox_bench <folder> [rows]

#include "data/Layouts.h"
#include "exchange/paradox/Paradox.h"
#include "util/ParadoxSchreiber.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

extern "C" {
#include <paradox.h>
}

#include <cstdio>

using namespace Qt::StringLiterals;
using engine::FieldType;

namespace {

// Times two ways of reading one Paradox table and prints the rows per second of each and their
// ratio. When the table is missing, main() first fills it with rows from beispiel(), using the
// field list taken from the program's own table definitions. It then reads the table through
// paradoxTabelleOeffnen() and once more with pxlib. The field list is empty when the definitions
// hold no table of that name.
QList<testutil::ParadoxFeld> kostenzeilenFelder()
{
    for (const engine::TableDef& t : data::tableDefs())
        if (t.name == u"KfzVar.DB"_s) {
            QList<testutil::ParadoxFeld> felder;
            for (const engine::FieldDef& f : t.fields)
                felder.append({f.name, f.type, f.size});
            return felder;
        }
    return {};
}

// The value depends on the field and the row number alone, so the fixture can be reproduced. Row
// 10 puts 2.5 into a Money field, while row 0 and each seventh row after it leave the field null.
// Text is cut to the field's size.
QVariant beispiel(const testutil::ParadoxFeld& f, int zeile)
{
    switch (f.typ) {
    case FieldType::Text:
        return QString(u"%1-%2"_s.arg(f.name.left(3)).arg(zeile % 10000)).left(f.groesse);
    case FieldType::Date:
        return QDate(2000, 1, 1).addDays(zeile % 9000);
    case FieldType::Money:
    case FieldType::Number:
        return zeile % 7 ? QVariant(zeile * 0.25) : QVariant();
    case FieldType::Integer:
        return qlonglong(zeile);
    case FieldType::Logical:
        return zeile % 2 == 0;
    case FieldType::Memo:
        return QVariant();
    }
    return {};
}

// The plain pxlib way: PX_get_record() and PX_get_data_*() per value.
qint64 pxlibLesen(const QString& db, double grenzeSekunden, double& sekunden)
{
    pxdoc_t* doc = PX_new();
    PX_open_file(doc, QFile::encodeName(db).constData());
    const int n = PX_get_num_records(doc);
    const int felder = PX_get_num_fields(doc);
    pxfield_t* f = PX_get_fields(doc);
    QByteArray satz(PX_get_recordsize(doc), '\0');
    QElapsedTimer uhr;
    uhr.start();
    qint64 gelesen = 0;
    double summe = 0;
    for (int r = 0; r < n; ++r) {
        if (!PX_get_record(doc, r, satz.data()))
            break;
        char* p = satz.data();
        // The step by px_flen sits in the loop header so that p also moves past nulls and past
        // field types that are not decoded here. A result above 0 means a value was present.
        for (int i = 0; i < felder; p += f[i].px_flen, ++i) {
            double d;
            long l;
            char* s = nullptr;
            if (f[i].px_ftype == pxfNumber && PX_get_data_double(doc, p, 8, &d) > 0)
                summe += d;
            else if (f[i].px_ftype == pxfDate && PX_get_data_long(doc, p, 4, &l) > 0)
                summe += double(l);
            else if (f[i].px_ftype == pxfAlpha && PX_get_data_alpha(doc, p, f[i].px_flen, &s) > 0)
                doc->free(doc, s);
        }
        ++gelesen;
        // The clock is read once per 1000 rows to keep its cost out of the measurement. A slow run
        // therefore ends at a multiple of 1000 with fewer rows than the table holds.
        if (gelesen % 1000 == 0 && uhr.elapsed() > grenzeSekunden * 1000)
            break;
    }
    sekunden = double(uhr.nsecsElapsed()) / 1e9;
    PX_close(doc);
    PX_delete(doc);
    std::fprintf(stderr, "(%g)\n", summe);
    return gelesen;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "paradox_bench <folder> [rows]\n");
        return 2;
    }
    const int zeilen = argc > 2 ? std::atoi(argv[2]) : 1'000'000;
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    const QString db = QDir(QString::fromLocal8Bit(argv[1])).filePath(u"KfzVar.DB"_s);
    const QList<testutil::ParadoxFeld> felder = kostenzeilenFelder();

    // An existing table is reused as it is, and the row count argument then has no effect. Delete
    // the file to get another size.
    if (!QFileInfo::exists(db)) {
        QElapsedTimer uhr;
        uhr.start();
        testutil::ParadoxSchreiber s(db, felder);
        QVariantList werte(felder.size());
        for (int z = 0; z < zeilen; ++z) {
            for (qsizetype i = 0; i < felder.size(); ++i)
                werte[i] = beispiel(felder[i], z);
            s.zeile(werte);
        }
        s.schliessen();
        std::printf("written: %d rows, %lld bytes in %.1f s\n", zeilen, QFileInfo(db).size(),
                    uhr.elapsed() / 1000.0);
    }

    // Opening the table counts in this time, whereas pxlibLesen() starts its clock after opening.
    QElapsedTimer uhr;
    uhr.start();
    const auto t = exchange::paradoxTabelleOeffnen(db);
    QVariantList werte;
    qint64 n = 0;
    while (t->naechsteZeile(werte))
        ++n;
    const double helfer = double(uhr.nsecsElapsed()) / 1e9;
    std::printf("kestrova-pxread via paradoxTabelleOeffnen: %lld rows in %.2f s (%.0f rows/s)\n", n,
                helfer, n / helfer);

    double px = 0;
    const qint64 m = pxlibLesen(db, 60, px);
    std::printf("pxlib in-process (PX_get_record): %lld rows in %.2f s (%.0f rows/s)\n", m, px,
                m / px);
    // Compares time per row because pxlib may have stopped early. With 2 s for 1,000,000 rows here
    // and 1 s for 500,000 rows there, the ratio is 1.00; above 1 the helper is slower.
    std::printf("ratio helper/pxlib per row: %.2f\n", (helfer / n) / (px / m));
    return 0;
}
