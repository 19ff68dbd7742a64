// import_bench [folder] [machines] [lines]: the import of an old data folder the size of a big
// park (10,000 machines, 1,000,000 cost lines) against plain prepared INSERTs of the same rows.
//
// The old tables are written once into <folder>/alt (by default next to this program, in the
// build tree) and reused; every timed run gets a new data directory under <folder>/laeufe.
// Prints the figures; exits non-zero when the import did not bring in every row.

#include "data/Kinds.h"
#include "data/Layouts.h"
#include "data/MonateUndJahre.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"
#include "exchange/import/Import.h"
#include "exchange/paradox/Paradox.h"
#include "util/ParadoxSchreiber.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;
using engine::FieldDef;
using engine::FieldType;

namespace {

// The size of the old folder. Both numbers go into the marker file, so changing either one has the
// tables written again.
struct Groesse {
    int maschinen = 10'000;
    qint64 kostenzeilen = 1'000'000;
};

// Machine m gets entry m % 12. The number of names also sets how many new groups main expects
// after the import.
const QStringList gruppen{u"Bagger"_s,     u"Radlader"_s,      u"Kran"_s,     u"Walze"_s,
                          u"Lkw"_s,        u"Dumper"_s,        u"Raupe"_s,    u"Stapler"_s,
                          u"Kompressor"_s, u"Stromerzeuger"_s, u"Anhänger"_s, u"Grader"_s};

QString standort(int m)
{
    static const QStringList orte{u"Lager Nord"_s, u"Lager Süd"_s, u"Werkstatt"_s,
                                  u"Baustelle Mühlenweg"_s, u"Baustelle Hauptstraße"_s};
    // 25 places in all: five with names, then numbered sites. Machine 3 stands at "Baustelle
    // Mühlenweg", machine 30 gives 30 % 25 = 5 and so "Baustelle 05".
    const int i = m % 25;
    return i < orte.size() ? orte[i] : u"Baustelle %1"_s.arg(i, 2, 10, QLatin1Char('0'));
}

// Machine 42 becomes "BM-00042". Machines and cost lines both take their key from here, which is
// what ties a line to its machine.
QString ident(int m)
{
    return u"BM-%1"_s.arg(m, 5, 10, QLatin1Char('0'));
}

// The comparison is exact, including the case of the ending ("KfzStamm.db" but "KfzVar.DB"). An
// unknown name ends the program through qFatal, so callers need not check the result.
const engine::TableDef& tabelle(const QString& name)
{
    for (const engine::TableDef& t : data::tableDefs())
        if (t.name == name)
            return t;
    qFatal("no table %s", qPrintable(name));
}

// Keeps the order of the layout. The writer gets bare value lists, so value i of a row has to
// belong to field i here.
QList<testutil::ParadoxFeld> paradoxFelder(const engine::TableDef& t)
{
    QList<testutil::ParadoxFeld> felder;
    for (const FieldDef& f : t.fields)
        felder.append({f.name, f.type, f.size});
    return felder;
}

// A machine as the old program kept it: every field of the layout, some left empty.
QVariantList maschine(const engine::TableDef& t, int m)
{
    QVariantList werte;
    for (const FieldDef& f : t.fields) {
        const QString& n = f.name;
        // Names are tested before types, so a named field keeps its own rule: Betriebsstunden gets
        // m % 50 and not the general Number value. A field that matches no branch keeps the empty
        // variant.
        QVariant v;
        // The values repeat by remainders. Machine 120, for example, is a "Bagger" (120 % 12 = 0)
        // at "Baustelle 20", built in 1990 with "160 kW", and has a memo because 120 % 10 is 0.
        if (n == u"IdentNummer"_s)
            v = ident(m);
        else if (n == u"Gruppe"_s)
            v = gruppen[m % gruppen.size()];
        else if (n == u"Standort"_s)
            v = standort(m);
        else if (n == u"Bezeichnung1"_s)
            v = u"%1 %2"_s.arg(gruppen[m % gruppen.size()]).arg(m % 97);
        else if (n == u"Hersteller/Typ"_s)
            v = u"Hersteller %1 / Typ %2"_s.arg(m % 40).arg(m % 13);
        else if (n == u"Baujahr"_s)
            v = QString::number(1990 + m % 30);
        else if (n == u"Motorleistung"_s)
            v = u"%1 kW"_s.arg(40 + m % 300);
        else if (n == u"Memo"_s)
            v = m % 10 == 0
                    ? QVariant(u"Übernommen von Niederlassung %1; Schaufel geprüft."_s.arg(m % 7))
                    : QVariant();
        else if (n.startsWith(u"Freifeld"_s) || n.startsWith(u"FreierTermin"_s) ||
                 n == u"Bezeichnung3"_s || n == u"Finanzierung"_s)
            v = m % 9 == 0 && f.type == FieldType::Text ? QVariant(u"frei %1"_s.arg(m))
                                                        : QVariant();
        else if (f.type == FieldType::Date)
            v = QDate(2010, 1, 1).addDays((m * 37 + int(n.size()) * 11) % 4000);
        else if (f.type == FieldType::Money)
            v = 15000.0 + (m % 1000) * 250.5;
        else if (n == u"Betriebsstunden"_s)
            v = double(m % 50); // the cost lines go far higher
        else if (f.type == FieldType::Number)
            v = double(250 * (1 + m % 8));
        else if (f.type == FieldType::Text)
            v = u"%1 %2"_s.arg(n.left(6)).arg(m * 7 % 100000).left(f.size);
        // Appended even when empty, since a skipped field would move the values after it into the
        // wrong columns.
        werte.append(v);
    }
    return werte;
}

// The cost lines of all machines in file order: each line holds one cost kind, its voucher
// date, and the hour meter rising line by line per machine.
class Kostenzeilen {
public:
    // Looks up the field positions once, so that zeile() can write by index a million times
    // without comparing names. A field missing from the layout ends the program.
    explicit Kostenzeilen(const engine::TableDef& t) : felder_(t.fields.size())
    {
        auto index = [&](const QString& name) {
            for (qsizetype i = 0; i < t.fields.size(); ++i)
                if (t.fields[i].name == name)
                    return int(i);
            qFatal("no field %s", qPrintable(name));
        };
        ident_ = index(u"IdentNummer"_s);
        datum_ = index(u"BelegDatum"_s);
        beleg_ = index(u"BelegNummer"_s);
        stunden_ = index(u"Betriebsstunden"_s);
        liter_ = index(u"BenzinLiter"_s);
        bemerkung_ = index(u"Bemerkung"_s);
        bemerkung2_ = index(u"Bemerkung2"_s);
        monat_ = index(u"Monat"_s);
        jahr_ = index(u"Jahr"_s);
        code_ = index(u"NachschlagDummyFeld"_s);
        // One position per cost kind, in the order of data::Kostenarten(). The position of the
        // fuel cost is also remembered, because zeile() adds litres to those lines.
        for (const data::Kostenart& art : data::Kostenarten()) {
            kosten_.append(index(art.kostenzeilenFeld));
            if (art.kostenzeilenFeld == u"Benzinkosten"_s)
                benzin_ = kosten_.last();
        }
    }

    // Works out line nr from its number alone and keeps no state, so lines can be asked for in any
    // order. maschinen must be above 0, as it is used as a divisor.
    void zeile(qint64 nr, int maschinen, QVariantList& werte) const
    {
        const qint64 proMaschine = 100;
        const int m = int((nr / proMaschine) % maschinen);
        const int j = int(nr % proMaschine + nr / (proMaschine * maschinen) * proMaschine);
        // A new list of empty values each time; the caller reuses werte, and the cost field of the
        // line before would otherwise stay filled.
        werte = QVariantList(felder_);
        // 40 days per line and a fixed shift per machine, so the dates of one machine rise without
        // a repeat: m = 2, j = 1 lies 42 days on, at 2005-02-14.
        const QDate datum = QDate(2005, 1, 3).addDays(j * 40 + m % 30);
        werte[ident_] = ident(m);
        werte[datum_] = datum;
        werte[beleg_] = u"R%1"_s.arg(j + 1);
        werte[stunden_] = 120.0 + j * 25.5 + m % 7;
        // Exactly one cost field is filled per line, and the next line of the same machine takes
        // the next kind.
        const int art = (m + j) % int(kosten_.size());
        // For m = 2 and j = 1 this is 40 + (62 + 17) % 5000 + 0.25 = 119.25. Steps of a quarter
        // are exact in a double, so no rounding creeps in.
        werte[kosten_[art]] = 40.0 + (m * 31 + j * 17) % 5000 + 0.25 * (j % 4);
        if (kosten_[art] == benzin_)
            werte[liter_] = 80.0 + j % 60;
        static const QStringList texte{u"Ölwechsel, Filter"_s, u"Reifen gewechselt"_s,
                                       u"Hydraulikschlauch erneuert"_s, u"Zähne der Schaufel"_s,
                                       u"TÜV-Prüfung ohne Mängel"_s};
        werte[bemerkung_] = texte[(m + j) % texte.size()];
        if (j % 5 == 0)
            werte[bemerkung2_] = u"Rechnung %1"_s.arg(m * 1000 + j);
        // Month and year come from the voucher date itself, so the three fields agree on every
        // line.
        werte[monat_] = Monatsname(datum.month());
        werte[jahr_] = QString::number(datum.year());
        if (j % 25 == 0)
            werte[code_] = u"TUV"_s;
    }

private:
    qsizetype felder_;
    // Positions in the value list of a line, set once by the constructor.
    int ident_, datum_, beleg_, stunden_, liter_, bemerkung_, bemerkung2_, monat_, jahr_, code_;
    // No real position is negative, so without a fuel cost field the test in zeile() never matches
    // and no litres are written.
    int benzin_ = -1;
    QList<int> kosten_;
};

// The old folder, written once: a marker file names the size it holds.
bool quelleSchreiben(const QString& ordner, const Groesse& g)
{
    const QString marke = ordner + u"/vollstaendig.txt"_s;
    const QByteArray soll =
        QByteArray::number(g.maschinen) + ' ' + QByteArray::number(g.kostenzeilen) + '\n';
    QFile m(marke);
    // Reused only when the marker holds exactly the wanted sizes, for instance "10000 1000000";
    // another size or no marker means writing both tables anew.
    if (m.open(QIODevice::ReadOnly) && m.readAll() == soll) {
        std::printf("old tables: reusing %s\n", qPrintable(ordner));
        return true;
    }
    m.close();
    // Removed before the first table is touched. A run broken off halfway then leaves no marker,
    // and the next one starts over instead of reusing half a table.
    QFile::remove(marke);
    QDir().mkpath(ordner);

    QElapsedTimer uhr;
    uhr.start();
    const engine::TableDef& stamm = tabelle(u"KfzStamm.db"_s);
    {
        // with memos: the writer of single records, which also writes the .MB
        testutil::ParadoxSchreiber s(ordner + u"/KfzStamm.db"_s, paradoxFelder(stamm));
        for (int i = 0; i < g.maschinen; ++i)
            s.zeile(maschine(stamm, i));
        // Closed before the clock is read, so the time covers finishing the file as well.
        s.schliessen();
    }
    const double stammSek = double(uhr.nsecsElapsed()) / 1e9;
    uhr.restart();
    const engine::TableDef& var = tabelle(u"KfzVar.DB"_s);
    {
        testutil::ParadoxSchreiber s(ordner + u"/KfzVar.DB"_s, paradoxFelder(var), 1252,
                                     testutil::Schreibweise::Bloecke);
        const Kostenzeilen k(var);
        QVariantList werte;
        for (qint64 i = 0; i < g.kostenzeilen; ++i) {
            k.zeile(i, g.maschinen, werte);
            s.zeile(werte);
        }
        s.schliessen();
    }
    const double varSek = double(uhr.nsecsElapsed()) / 1e9;
    std::printf("old tables written: KfzStamm.db %d rows in %.2f s (records one by one, memos), "
                "KfzVar.DB %lld rows, %.0f MB in %.2f s (whole blocks)\n",
                g.maschinen, stammSek, static_cast<long long>(g.kostenzeilen),
                double(QFileInfo(ordner + u"/KfzVar.DB"_s).size()) / 1e6, varSek);
    // Written last, when both tables are closed: the marker vouches for them. A short write counts
    // as failure.
    if (!m.open(QIODevice::WriteOnly) || m.write(soll) != soll.size())
        return false;
    return true;
}

// A data directory of its own with a new database, gone again at the end.
class FrischerPark {
public:
    // Works on the one default session, so two of these must not live at the same time; main keeps
    // each in a block of its own.
    explicit FrischerPark(const QString& basis) : basis_(basis)
    {
        // Clears what a broken-off run may have left, so the database really is new.
        QDir(basis_).removeRecursively();
        QDir().mkpath(basis_ + u"/Datenbk"_s);
        // Set before reload(), so that the session takes its configuration from this folder and
        // the run leaves the user's own settings alone.
        qputenv("KESTROVA_ENGINE_CONFIG", QFile::encodeName(basis_ + u"/engine.ini"_s));
        engine::Session& s = engine::Session::defaultSession();
        s.closeDatabases();
        s.reload();
        s.addStandardAlias(u"Kestrova"_s, basis_ + u"/Datenbk"_s);
        s.addStandardAlias(u"KestrovaPriv"_s, basis_ + u"/Datenbk"_s);
        s.saveConfigFile();
        // The hook has to be in place before database() is called below, as the folder is still
        // empty and the database must first be created.
        s.setNewDatabaseHook(&data::createNewDatabase);
        db_ = &s.database(u"Kestrova"_s);
    }
    ~FrischerPark()
    {
        // The databases are closed before the folder goes, since some systems refuse to delete
        // open files. The pointer behind db() is no longer usable after this.
        engine::Session::defaultSession().closeDatabases();
        QDir(basis_).removeRecursively();
    }
    engine::Database& db() { return *db_; }
    // The name goes into the SQL text as it is, so it must be the SQL name, such as kfzstamm.
    // Gives -1 if the query returns no row.
    qint64 anzahl(const QString& sqlName)
    {
        QSqlQuery& q = db_->prepared(u"SELECT COUNT(*) FROM %1"_s.arg(sqlName));
        db_->exec(q);
        const qint64 n = q.next() ? q.value(0).toLongLong() : -1;
        // The query is a reference to one kept by the database. Left unfinished, the SELECT would
        // stay active and could hold its read lock during the work that follows.
        q.finish();
        return n;
    }

private:
    QString basis_;
    engine::Database* db_ = nullptr;
};

double sekunden(const std::function<void()>& f)
{
    QElapsedTimer uhr;
    uhr.start();
    f();
    return double(uhr.nsecsElapsed()) / 1e9;
}

// Every row is fetched in full and then dropped, so the time is that of the reader alone.
qint64 nurLesen(const QStringList& dateien)
{
    qint64 n = 0;
    QVariantList werte;
    for (const QString& d : dateien) {
        const auto t = exchange::paradoxTabelleOeffnen(d);
        while (t->naechsteZeile(werte))
            ++n;
    }
    return n;
}

// What the plain way has to do: the stored form of each value, with no checks.
QVariant gespeichert(const QVariant& v)
{
    // Dates become ISO text such as "2005-02-14" and booleans 0 or 1. An empty value takes the
    // default branch and is stored as null.
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::Bool:
        return qlonglong(v.toBool() ? 1 : 0);
    default:
        return v;
    }
}

qint64 schlichteInserts(engine::Database& db, const QStringList& dateien)
{
    qint64 n = 0;
    // One transaction around both files. With a commit per row, syncing to disk would swamp the
    // figure being compared.
    db.transaction([&] {
        for (const QString& d : dateien) {
            const auto t = exchange::paradoxTabelleOeffnen(d);
            const engine::TableSchema& schema = db.schema(t->tabellenName());
            QStringList spalten, platz;
            QList<qsizetype> quelle;
            // Fields the database does not know are passed over, and quelle keeps the source
            // position of the rest. If field 1 is unknown, quelle begins 0, 2 and the second
            // placeholder takes werte[2].
            for (qsizetype i = 0; i < t->felder().size(); ++i)
                if (schema.fieldIndex(t->felder()[i].name) >= 0) {
                    spalten << engine::Database::quoted(t->felder()[i].name);
                    platz << u"?"_s;
                    quelle << i;
                }
            // Prepared once per table; the rows merely bind new values and execute it again.
            QSqlQuery& q = db.prepared(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                schema.sqlName, spalten.join(u", "_s), platz.join(u", "_s)));
            QVariantList werte;
            while (t->naechsteZeile(werte)) {
                for (qsizetype i = 0; i < quelle.size(); ++i)
                    q.bindValue(int(i), gespeichert(werte[quelle[i]]));
                db.exec(q);
                ++n;
            }
        }
    });
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString ordner =
        QFileInfo(args.value(1, QCoreApplication::applicationDirPath() + u"/import-bench"_s))
            .absoluteFilePath();
    Groesse g;
    g.maschinen = args.value(2, u"10000"_s).toInt();
    g.kostenzeilen = args.value(3, u"1000000"_s).toLongLong();
    // Text that is no number reads as 0, which is refused for the machines because the generator
    // divides by that count. No cost lines at all is allowed.
    if (g.maschinen <= 0 || g.kostenzeilen < 0) {
        std::fprintf(stderr, "import_bench [folder] [machines] [lines]\n");
        return 2;
    }
    const QString alt = ordner + u"/alt"_s;
    if (!quelleSchreiben(alt, g)) {
        std::fprintf(stderr, "import_bench: cannot write %s\n", qPrintable(alt));
        return 1;
    }
    const QStringList dateien{alt + u"/KfzStamm.db"_s, alt + u"/KfzVar.DB"_s};
    const qint64 zeilen = g.maschinen + g.kostenzeilen;
    // Counted from the generator itself, so small parks are expected correctly too: 10 machines
    // stand at 10 places, 10,000 at 25.
    QSet<QString> orte;
    for (int m = 0; m < g.maschinen; ++m)
        orte.insert(standort(m));
    // Fewer machines than group names use only as many groups: 5 machines give 5, from 12 on it is
    // 12.
    const qint64 gruppenSoll = std::min<qint64>(g.maschinen, gruppen.size());
    const qint64 orteSoll = orte.size();
    // Collects the checks of all steps. A wrong count does not stop the bench, it decides the exit
    // code at the end.
    bool ok = true;

    try {
        // (d) the reader alone; the first pass also brings the files into the page cache
        nurLesen(dateien);
        qint64 gelesen = 0;
        const double lesen = sekunden([&] { gelesen = nurLesen(dateien); });
        std::printf("(d) read only (paradoxTabelleOeffnen, both tables): %.2f s, %lld rows\n",
                    lesen, static_cast<long long>(gelesen));
        ok = ok && gelesen == zeilen;

        // Declared outside the block because the last printout needs them after the park of the
        // import is gone.
        double probe = 0, import = 0, rueck = 0;
        {
            FrischerPark park(ordner + u"/laeufe/import"_s);
            // Counted beforehand, as a new database may already hold groups and locations; the
            // checks below look at the increase.
            const qint64 gruppenVorher = park.anzahl(u"kfzgruppe"_s);
            const qint64 orteVorher = park.anzahl(u"kfzstort"_s);
            exchange::Import imp(park.db());
            for (const QString& d : dateien)
                imp.hinzufuegen(exchange::paradoxTabelleOeffnen(d));
            exchange::ImportBericht p, b;
            probe = sekunden([&] { p = imp.probelauf(); });
            std::printf("(a) trial run (probelauf): %.2f s, %lld new, %lld refused\n", probe,
                        static_cast<long long>(p.neu()), static_cast<long long>(p.abgelehnt()));
            import = sekunden([&] { b = imp.importieren();
        });
        const qint64 stamm = park.anzahl(u"kfzstamm"_s);
        const qint64 var = park.anzahl(u"kfzvar"_s);
        const qint64 gr = park.anzahl(u"kfzgruppe"_s) - gruppenVorher;
        const qint64 st = park.anzahl(u"kfzstort"_s) - orteVorher;
        std::printf("(b) import (importieren after its trial run): %.2f s, %lld new, %lld "
                    "refused; in the park: %lld machines, %lld cost lines, %lld groups "
                    "and %lld locations added\n",
                    import, static_cast<long long>(b.neu()), static_cast<long long>(b.abgelehnt()),
                    static_cast<long long>(stamm), static_cast<long long>(var),
                    static_cast<long long>(gr), static_cast<long long>(st));
        // Besides the counts in the park, nothing may be refused, and the trial run must have
        // announced as many new rows as the import then brought in.
        const bool richtig = stamm == g.maschinen && var == g.kostenzeilen && gr == gruppenSoll &&
                             st == orteSoll && b.abgelehnt() == 0 && p.neu() == b.neu();
        if (!richtig)
            std::printf("    WRONG: expected %d machines, %lld cost lines, %lld groups, "
                        "%lld locations\n",
                        g.maschinen, static_cast<long long>(g.kostenzeilen),
                        static_cast<long long>(gruppenSoll), static_cast<long long>(orteSoll));
        ok = ok && richtig;

        qint64 entfernt = 0;
        // Takes back the batch named in the import's report, in the same park and before its block
        // ends.
        rueck = sekunden([&] { entfernt = exchange::importRueckgaengig(park.db(), b.stapel); });
        const bool leer = park.anzahl(u"kfzstamm"_s) == 0 && park.anzahl(u"kfzvar"_s) == 0 &&
                          park.anzahl(u"kfzgruppe"_s) == gruppenVorher;
        std::printf("    undo (importRueckgaengig): %.2f s, %lld rows taken out%s\n", rueck,
                    static_cast<long long>(entfernt), leer ? "" : " -- WRONG: rows left");
        ok = ok && leer;
    }

    double schlicht = 0;
    {
        // The first park is gone by now, so the plain way also starts from a new, empty data
        // directory.
        FrischerPark park(ordner + u"/laeufe/schlicht"_s);
        qint64 n = 0;
        schlicht = sekunden([&] { n = schlichteInserts(park.db(), dateien); });
        const qint64 stamm = park.anzahl(u"kfzstamm"_s);
        const qint64 var = park.anzahl(u"kfzvar"_s);
        std::printf("(c) plain prepared INSERTs, one transaction: %.2f s, %lld rows; in the "
                    "park: %lld machines, %lld cost lines\n",
                    schlicht, static_cast<long long>(n), static_cast<long long>(stamm),
                    static_cast<long long>(var));
        // Groups and locations are not compared here, since plain INSERTs fill just the two tables
        // that were read.
        ok = ok && stamm == g.maschinen && var == g.kostenzeilen;
    }

    // The ratio sets importieren alone against the plain way; the trial run stands beside it. The
    // reader's share is 25 % if reading takes 2 s and the plain way 8 s.
    std::printf("ratio import/plain (b)/(c): %.2f (goal <= 1.5); trial run (a): %.2f s; "
                "reader's share of (c): %.0f %%\n",
                import / schlicht, probe, 100 * lesen / schlicht);
}
catch (const engine::DatabaseError& e)
{
    // The destructor of a park that was open has already run at this point, so its folder is
    // cleared after a failure too.
    std::fprintf(stderr, "import_bench: %s\n", qPrintable(e.message()));
    return 1;
}
if (!ok)
    std::fprintf(stderr, "import_bench: the counts are wrong\n");
return ok ? 0 : 1;
}
