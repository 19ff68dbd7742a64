// csv_bench [file] [rows]: writes a cost-line file of `rows` lines (1,000,000) unless it
// exists, then reads it through csvTabelleOeffnen and through a bare libcsv loop.

#include "exchange/csv/Csv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <csv.h>

using namespace Qt::StringLiterals;

namespace {

// Rows are worked out from their index alone, so the same count gives the same content again.
void schreiben(const QString& pfad, int zeilen)
{
    QFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(pfad));
    datei.write(exchange::csvBom);
    // Twenty titles, and each row below hands over twenty values in this order, with {} for the
    // empty ones. A value left out would shift the rest under the wrong titles.
    datei.write(exchange::csvZeileSchreiben({u"IdentNummer"_s,
                                             u"BelegDatum"_s,
                                             u"BelegNummer"_s,
                                             u"Betriebsstunden"_s,
                                             u"Reparaturkosten"_s,
                                             u"Reifenkosten"_s,
                                             u"Wartungskosten"_s,
                                             u"Untersuchungskosten"_s,
                                             u"Treibstoffkosten"_s,
                                             u"Sonstige Kosten1"_s,
                                             u"Sonstige Kosten2"_s,
                                             u"Sonstige Kosten3"_s,
                                             u"Verbrauch/Liter"_s,
                                             u"Bemerkung1"_s,
                                             u"Bemerkung2"_s,
                                             u"Bemerkung3"_s,
                                             u"Monat"_s,
                                             u"Jahr"_s,
                                             u"TerminKz"_s,
                                             u"NachschlagDummyFeld"_s}));
    QByteArray block;
    for (int i = 0; i < zeilen; ++i) {
        // Days stop at 28, so the date exists in every month: row 27 gives 28.04.2023.
        const int tag = i % 28 + 1, monat = i % 12 + 1;
        // Decimal comma and two digits of cents: for row 5007, 5007 % 5000 = 7 and 5007 % 100 = 7
        // make "7,07".
        const QString betrag = u"%1,%2"_s.arg(i % 5000).arg(i % 100, 2, 10, QChar(u'0'));
        // Every seventh row has quotes and a semicolon inside its text, so the readers also have
        // to deal with quoted fields.
        block += exchange::csvZeileSchreiben(
            {u"BM-%1"_s.arg(i % 400),
             u"%1.%2.2023"_s.arg(tag, 2, 10, QChar(u'0')).arg(monat, 2, 10, QChar(u'0')),
             QString::number(i),
             QString::number(i % 9000),
             betrag,
             {},
             betrag,
             {},
             i % 3 ? QString() : betrag,
             {},
             {},
             {},
             u"12,5"_s,
             i % 7 ? u"Ölwechsel, Filter"_s : u"Reparatur \"Hydraulik\"; Schlauch"_s,
             {},
             {},
             u"März"_s,
             u"2023"_s,
             i % 11 ? QString() : u"TUV"_s,
             {}});
        // Rows are gathered to a little over 1 MiB per write, which keeps memory flat for a
        // million rows; the rest follows after the loop.
        if (block.size() > (1 << 20)) {
            datei.write(block);
            block.clear();
        }
    }
    datei.write(block);
}

struct Zaehler {
    qint64 felder = 0, zeilen = 0;
};

// The floor to measure against: open, read and split, with each field merely counted. Returns
// seconds and adds to z, which the caller hands in at zero.
double bareLibcsv(const QString& pfad, Zaehler& z)
{
    QElapsedTimer uhr;
    uhr.start();
    QFile datei(pfad);
    datei.open(QIODevice::ReadOnly);
    csv_parser p;
    csv_init(&p, CSV_STRICT);
    // libcsv splits at commas by default, which would cut an amount such as "7,07" in two.
    csv_set_delim(&p, ';');
    // libcsv takes plain function pointers, so the lambdas capture nothing and reach the counters
    // through their last argument, the &z given to csv_parse.
    auto feld = [](void*, size_t, void* d) { ++static_cast<Zaehler*>(d)->felder; };
    auto zeile = [](int, void* d) { ++static_cast<Zaehler*>(d)->zeilen; };
    QByteArray block(1 << 20, '\0');
    // The parser keeps its state between calls, so a record may run across two blocks.
    for (qint64 n; (n = datei.read(block.data(), block.size())) > 0;)
        csv_parse(&p, block.constData(), size_t(n), feld, zeile, &z);
    // Hands over a last record that has no line end; it has to come before csv_free.
    csv_fini(&p, feld, zeile, &z);
    csv_free(&p);
    return double(uhr.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString pfad = args.value(1, u"csv-bench.csv"_s);
    const int zeilen = args.value(2, u"1000000"_s).toInt();
    if (!QFileInfo::exists(pfad))
        schreiben(pfad, zeilen);
    std::printf("file: %s, %.1f MB\n", qPrintable(pfad), double(QFileInfo(pfad).size()) / 1e6);

    // Rounds are printed one by one with no mean taken, so a slow first read from disk stays
    // visible.
    for (int runde = 0; runde < 3; ++runde) {
        Zaehler z;
        const double roh = bareLibcsv(pfad, z);

        QElapsedTimer uhr;
        uhr.start();
        auto tabelle = exchange::csvTabelleOeffnen(pfad);
        // The clock runs on, so the open+read time below contains this one and the ratio covers
        // both.
        const double oeffnen = double(uhr.nsecsElapsed()) / 1e9;
        QVariantList werte;
        qint64 n = 0, werteGesamt = 0;
        while (tabelle->naechsteZeile(werte)) {
            ++n;
            for (const QVariant& w : werte)
                werteGesamt += w.isValid();
        }
        const double gesamt = double(uhr.nsecsElapsed()) / 1e9;
        std::printf("bare libcsv: %.3f s (%lld records, %lld fields) | csvTabelleOeffnen: open "
                    "(whole-file scan) %.3f s, open+read %.3f s (%lld rows, %lld values) | "
                    "ratio %.2f\n",
                    roh, static_cast<long long>(z.zeilen), static_cast<long long>(z.felder),
                    oeffnen, gesamt, static_cast<long long>(n), static_cast<long long>(werteGesamt),
                    gesamt / roh);
    }
    return 0;
}
