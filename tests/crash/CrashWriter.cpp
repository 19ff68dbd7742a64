// The child of the crash test. It opens the data directory of the engine configuration through
// the data module, as the program does, and posts machines, cost lines, month rows and history
// rows for ever (or --posts times). After each post has returned it writes the record to its
// standard output; the parent kills it at a random moment and looks for every such record.
//
//   crash_writer --seed 42 --round 3 [--posts 40]

#include "Ack.h"

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "data/MonateUndJahre.h"
#include "dbui/testing/ScriptedDialogs.h"
#include "engine/Database.h"
#include "engine/Errors.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using crash::Ack;

namespace {

// One write per line, far below PIPE_BUF: the parent gets a whole line or none of it.
void writeLine(const QString& text)
{
    QByteArray line = text.toUtf8();
    line += '\n';
    const char* data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("crash_writer: standard output closed");
        data += n;
        left -= n;
    }
}

class Writer {
public:
    Writer(TDataModule1& dm, dbui::ScriptedDialogs& dialogs, quint64 seed, int round)
        : dm_(dm), dialogs_(dialogs), rng_(seed), round_(round)
    {
        engine::Table& main = *dm_.TTblMain;
        for (main.first(); !main.eof(); main.next())
            machines_.push_back(main.fieldByName(u"IdentNummer"_s)->asString());
    }

    Ack postOne()
    {
        const int roll = pick(1, 100);
        Ack ack;
        if (machines_.empty() || roll <= 12)
            ack = newMachine();
        else if (roll <= 60)
            ack = costLine();
        else if (roll <= 85)
            ack = monthRow();
        else
            ack = history();
        // the boxes of a post are not needed after it; a long run must not pile them up
        dialogs_.messages.clear();
        return ack;
    }

private:
    int pick(int lowest, int highest)
    {
        return std::uniform_int_distribution<int>(lowest, highest)(rng_);
    }
    double money() { return pick(1, 500000) / 100.0; }
    QDate someDate() { return QDate(2023, 1, 1).addDays(pick(0, 3 * 365)); }
    QString nextToken() { return crash::recordToken(round_, ++records_); }

    // Half the time one of the oldest machines, so that rounds keep replacing the same months.
    QString someMachine()
    {
        const int count = int(machines_.size());
        const int row = pick(0, 1) == 0 ? pick(0, std::min(count, 6) - 1) : pick(0, count - 1);
        return machines_[std::size_t(row)];
    }

    void gotoMachine(const QString& ident)
    {
        if (!dm_.TTblMain->findKey({ident}))
            throw std::runtime_error("crash_writer: machine " + ident.toStdString() + " not found");
    }

    Ack newMachine()
    {
        Ack ack;
        ack.kind = Ack::Kind::Machine;
        ack.ident = crash::machineIdent(round_, int(++machinesMade_));
        engine::Table& main = *dm_.TTblMain;
        main.append();
        main.fieldByName(u"IdentNummer"_s)->setAsString(ack.ident);
        main.fieldByName(u"Bezeichnung1"_s)->setAsString(u"Radlader %1"_s.arg(machinesMade_));
        main.post();
        machines_.push_back(ack.ident);
        return ack;
    }

    Ack costLine()
    {
        Ack ack;
        ack.kind = Ack::Kind::CostLine;
        ack.ident = someMachine();
        ack.token = nextToken();
        ack.date = someDate();
        ack.costKind = pick(0, data::anzahlKostenarten - 1);
        ack.amount = money();
        gotoMachine(ack.ident);
        const double machineHours = dm_.TTblMain->fieldByName(u"Betriebsstunden"_s)->asFloat();
        const int hoursRoll = pick(1, 10);
        // mostly above the machine's hours, so the rule raises them; some below, some none
        if (hoursRoll <= 7)
            ack.hours = machineHours + pick(1, 40);
        else if (hoursRoll <= 9)
            ack.hours = std::max(0.0, machineHours - pick(1, 40));

        engine::Table& costs = *dm_.TTblVarKosten;
        costs.append();
        costs.fieldByName(u"BelegDatum"_s)->setAsDate(ack.date);
        costs.fieldByName(data::Kostenarten()[std::size_t(ack.costKind)].kostenzeilenFeld)
            ->setAsFloat(ack.amount);
        costs.fieldByName(u"Bemerkung"_s)->setAsString(ack.token);
        if (ack.hours >= 0)
            costs.fieldByName(u"Betriebsstunden"_s)->setAsFloat(ack.hours);
        else
            dialogs_.queueAnswer(dbui::Button::No); // "keine Betriebsstunden?" - none indeed
        costs.post();
        if (costs.isEditing() || dialogs_.pendingAnswers() != 0)
            throw std::runtime_error("crash_writer: the cost line was not posted as planned");
        return ack;
    }

    // The month evaluation's "Speichern": the machine's old row goes and the new one comes in
    // one transaction, with the same engine calls.
    Ack monthRow()
    {
        Ack ack;
        ack.kind = Ack::Kind::MonthRow;
        ack.ident = someMachine();
        ack.year = 2024;
        ack.month = pick(1, 3);
        gotoMachine(ack.ident);
        const QString year = QString::number(ack.year);
        const QString monthName = Monatsname(ack.month);

        engine::Table& months = *dm_.TTblMonatKosten;
        engine::Table& search = *dm_.TTblVar1;
        struct Reset {
            engine::Table& table;
            ~Reset() { HilfstabelleZuruecksetzen(table); }
        } reset{search};
        search.close();
        search.setDatabaseName(u"Kestrova"_s);
        search.setTableName(u"KfzMonat.DB"_s);
        search.setIndexFieldNames(QString());
        search.open();
        const bool stored = search.findKey({ack.ident, year, ack.month, monthName});
        ack.generation = stored ? qint64(search.fieldByName(u"GesamtKosten"_s)->asFloat()) + 1 : 1;

        // GesamtKosten and Reparaturkosten both carry the generation
        QVariantList row{ack.ident, year, ack.month, monthName, double(ack.generation)};
        for (int kind = 0; kind < data::anzahlKostenarten; ++kind)
            row << (kind == 0 ? double(ack.generation) : money());
        row << pick(0, 900) / 10.0 << double(pick(0, 300));
        months.database()->transaction([&] {
            if (stored)
                search.remove();
            months.insertRecord(row);
        });
        return ack;
    }

    Ack history()
    {
        Ack ack;
        ack.kind = Ack::Kind::History;
        ack.ident = someMachine().left(10);
        ack.token = nextToken();
        ack.date = someDate();
        ack.amount = money();
        gotoMachine(ack.ident);
        engine::Table& history = *dm_.TTblHistorie;
        history.append();
        history.fieldByName(u"Datum"_s)->setAsDate(ack.date);
        history.fieldByName(u"Kosten"_s)->setAsFloat(ack.amount);
        history.fieldByName(u"Info"_s)->setAsString(ack.token);
        history.post();
        return ack;
    }

    TDataModule1& dm_;
    dbui::ScriptedDialogs& dialogs_;
    std::mt19937_64 rng_;
    int round_;
    qint64 machinesMade_ = 0;
    int records_ = 0;
    std::vector<QString> machines_;
};

void printBoxes(const dbui::ScriptedDialogs& dialogs)
{
    for (const QString& text : dialogs.messageTexts())
        std::fprintf(stderr, "crash_writer: Meldung: %s\n", qPrintable(text));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&args](const QString& name, qint64 fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args[at + 1].toLongLong() : fallback;
    };
    const auto seed = quint64(option(u"--seed"_s, 1));
    const int round = int(option(u"--round"_s, 0));
    const qint64 posts = option(u"--posts"_s, -1);

    dbui::ScopedScriptedDialogs dialogs;
    try {
        TDataModule1 dm;
        for (engine::Table* table : dm.startTables())
            if (!table->isActive()) {
                std::fprintf(stderr, "crash_writer: %s did not open\n",
                             qPrintable(table->objectName()));
                printBoxes(dialogs);
                return 2;
            }
        Writer writer(dm, dialogs, seed, round);
        writeLine(QString::fromLatin1(crash::readyLine));
        for (qint64 n = 0; posts < 0 || n < posts; ++n)
            writeLine(writer.postOne().line());
    } catch (const engine::DatabaseError& error) {
        std::fprintf(stderr, "crash_writer: %s\n", qPrintable(error.message()));
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "crash_writer: %s\n", error.what());
        printBoxes(dialogs);
        return 2;
    }
    return 0;
}
