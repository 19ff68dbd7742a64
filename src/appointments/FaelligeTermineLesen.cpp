// Filling the list: the due tests and the scan over the machine table.

#include "appointments/TerminFormular.h"

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "data/Layouts.h"
#include "dbui/Dialogs.h"
#include "dbui/controls/DBGrid.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"
#include "ui_TerminFormular.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProgressBar>

#include <array>
#include <exception>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

namespace {

// The appointment columns, named alike in the machine table and the work table, in the
// order of the kinds 1 to 8.
const QStringList& terminSpalten()
{
    static const QStringList spalten = [] {
        QStringList out;
        for (const data::Terminart& art : data::Terminarten())
            out << art.feld;
        return out;
    }();
    return spalten;
}

// "Alle" tests the dates first and the operating hours last.
constexpr std::array<int, 8> alleReihenfolge{1, 2, 3, 4, 6, 7, 8, 5};

// The fields of a machine that the scan reads, declared as the file has them: the spare
// table then loads these columns only, not the whole record with its memo.
QList<engine::FieldDecl> felderDesScans()
{
    QStringList namen{u"IdentNummer"_s, u"Gruppe"_s, u"Bezeichnung1"_s, u"Betriebsstunden"_s};
    namen += terminSpalten();
    return data::storedFieldDecls(engine::Session::defaultSession().database(u"Kestrova"_s),
                                  u"KfzStamm.db"_s, namen, u"TTblVar"_s);
}

// A date appointment is due when it is set and not after the reference date; an empty
// date never is, today's is. A date is stored as its ISO text ("2026-12-15"), which sorts
// like the date itself, so the text decides and only a due date is read as a date.
bool datumFaellig(const engine::Field& feld, const QString& stichtagIso, QDate& termin)
{
    const QVariant gespeichert = feld.value();
    if (!gespeichert.isValid() || gespeichert.isNull())
        return false;
    const QString text = gespeichert.toString();
    if (text.size() != stichtagIso.size() || text > stichtagIso)
        return false;
    termin = feld.asDate();
    return termin.isValid();
}

// The operating-hours limit is due when it is set and the machine's hours have reached it;
// empty hours count as 0, so a limit of 0 is due at once.
bool stundenFaellig(const engine::Field& grenze, const engine::Field& stunden, double& wert)
{
    if (grenze.isNull())
        return false;
    wert = grenze.asFloat();
    return stunden.asFloat() >= wert;
}

// Gives the spare table back closed, without a table and without field declarations,
// however the scan ended.
class Ausleihe {
public:
    explicit Ausleihe(engine::Table* table) : table_(table) {}
    ~Ausleihe()
    {
        try {
            table_->close();
            table_->setTableName(QString());
            table_->setFieldDecls({});
        } catch (...) {
            // closing never writes; the next borrower sets the table up afresh anyway
        }
    }
    Ausleihe(const Ausleihe&) = delete;
    Ausleihe& operator=(const Ausleihe&) = delete;

private:
    engine::Table* table_;
};

class Sanduhr {
public:
    Sanduhr() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Sanduhr() { QGuiApplication::restoreOverrideCursor(); }
    Sanduhr(const Sanduhr&) = delete;
    Sanduhr& operator=(const Sanduhr&) = delete;
};

} // namespace

void TTerminFormular::TRadioGrpTermineClick()
{
    if (!DataModule1)
        return;
    engine::Table* termine = DataModule1->TTblTermine;
    try {
        termine->close();
        termine->emptyTable();
        termine->open();
    } catch (const std::exception&) {
        dbui::dialogs().message(MessageKind::Error, u"Fehler beim Löschen der Termin-Tabelle"_s,
                                {Button::Ok});
    }
    LeseFaelligeTermine(itemIndex());
}

void TTerminFormular::NeueTerminZeile()
{
    engine::Table* maschine = DataModule1->TTblVar;
    engine::Table* termine = DataModule1->TTblTermine;
    termine->append();
    for (const QString& name : {u"IdentNummer"_s, u"Gruppe"_s, u"Bezeichnung1"_s})
        termine->fieldByName(name)->setAsString(maschine->fieldByName(name)->asString());
}

void TTerminFormular::LeseFaelligeTermine(int art)
{
    if (!DataModule1 || art < Alle || art > Frei3)
        return;
    try {
        fuellen(art);
    } catch (...) {
        dbui::dialogs().message(MessageKind::Error, u"Fehler beim Einlesen der Termine"_s,
                                {Button::Ok});
    }
    ui->ProgBarTermine->hide();
}

void TTerminFormular::fuellen(int art)
{
    // What the list of each kind is called: the heading is "Fällige " + its due name, the
    // count "Anzahl Maschinen mit fälligen " + its count name; the free appointments go by
    // the user's names, read afresh for the heading and for the count.
    auto name = [art](bool anzahl) {
        if (art == Alle) // it has a heading of its own
            return u"Terminen"_s;
        const data::Terminart& t = data::Terminarten()[std::size_t(art - 1)];
        if (t.frei > 0)
            return freierTerminName(t.frei);
        return anzahl ? t.anzahlName : t.faelligName;
    };
    auto ueberschrift = [&] {
        return art == Alle ? u"Alle fälligen Termine"_s : u"Fällige "_s + name(false);
    };
    auto anzahlText = [&] { return u"Anzahl Maschinen mit fälligen "_s + name(true) + u": "_s; };

    ui->TLblTerminart->setText(ueberschrift());

    // The spare table reads the whole machine table in key order, whatever link, index or
    // filter its last borrower left.
    engine::Table* maschinen = DataModule1->TTblVar;
    engine::Table* termine = DataModule1->TTblTermine;
    const Ausleihe ausleihe(maschinen);
    maschinen->close();
    maschinen->setMasterSource(nullptr);
    maschinen->setMasterFields(QString());
    maschinen->setIndexFieldNames(QString());
    maschinen->setFiltered(false);
    maschinen->setDatabaseName(u"Kestrova"_s);
    maschinen->setTableName(u"KfzStamm.db"_s);
    maschinen->setFieldDecls(felderDesScans());
    maschinen->open();
    const int anzahl = maschinen->recordCount();
    QProgressBar* balken = ui->ProgBarTermine;
    balken->setMaximum(std::max(anzahl, 1));
    balken->setValue(0);
    if (art == Alle)
        balken->show();
    if (!termine->isActive())
        termine->open();

    QList<int> arten;
    if (art == Alle)
        arten = QList<int>(alleReihenfolge.begin(), alleReihenfolge.end());
    else
        arten = {art};
    auto gezeigt = [&arten](int a) { return arten.contains(a); };
    ZeigeTerminSpalten(gezeigt(Tuev), gezeigt(UVV), gezeigt(WartungKlein), gezeigt(WartungGross),
                       gezeigt(Betriebsstunden), gezeigt(Frei1), gezeigt(Frei2), gezeigt(Frei3));

    struct Spalte {
        engine::Field* quelle;
        engine::Field* ziel;
        bool stunden;
    };
    QList<Spalte> spalten;
    for (const int a : std::as_const(arten)) {
        const QString& name = terminSpalten()[a - 1];
        spalten.append({maschinen->fieldByName(name), termine->fieldByName(name),
                        data::Terminarten()[std::size_t(a - 1)].stunden});
    }
    const engine::Field* stunden = maschinen->fieldByName(u"Betriebsstunden"_s);

    const Sanduhr sanduhr;
    const engine::ControlsDisabled ruhig(*termine); // the grid repaints once, at the end
    // One transaction for all rows, so the file is synced once. A failure ends the scan
    // but not the transaction: the rows posted before it are kept and shown.
    std::exception_ptr fehler;
    termine->database()->transaction([&] {
        try {
            const QString stichtagIso = stichtag_.toString(Qt::ISODate);
            // A progress bar repaints itself at once on every change, which costs more than
            // testing a machine: it moves by whole percents and at most 20 times a second.
            const int schritt = std::max(1, anzahl / 100);
            int gelesen = 0;
            QElapsedTimer seitAnzeige;
            seitAnzeige.start();
            for (maschinen->first(); !maschinen->eof(); maschinen->next()) {
                bool begonnen = false;
                for (const Spalte& spalte : std::as_const(spalten)) {
                    QDate termin;
                    double grenze = 0;
                    const bool faellig = spalte.stunden
                                             ? stundenFaellig(*spalte.quelle, *stunden, grenze)
                                             : datumFaellig(*spalte.quelle, stichtagIso, termin);
                    if (!faellig)
                        continue;
                    if (!begonnen)
                        NeueTerminZeile();
                    begonnen = true;
                    if (spalte.stunden)
                        spalte.ziel->setAsFloat(grenze);
                    else
                        spalte.ziel->setAsDate(termin);
                }
                if (begonnen)
                    termine->post();
                if (++gelesen % schritt == 0 && seitAnzeige.elapsed() >= 50) {
                    balken->setValue(gelesen);
                    seitAnzeige.restart();
                }
            }
        } catch (...) {
            fehler = std::current_exception();
            termine->cancel();
        }
    });
    if (fehler)
        std::rethrow_exception(fehler);

    ui->TLblTerminAnzahl->setText(anzahlText() + QString::number(termine->recordCount()));
}
