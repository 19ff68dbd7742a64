#pragma once

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

/// One way of doing a piece of work: an untimed preparation, the timed work (it returns
/// how many rows it saw, so both ways can be checked to do the same work) and an untimed
/// clean-up.
struct Side {
    std::function<void()> before = [] {};
    std::function<qint64()> work;
    std::function<void()> after = [] {};
};

/// A figure: the engine and plain QtSql doing the same work, each the median of its runs.
struct Figure {
    QString name;
    double engineMs = 0;
    double plainMs = 0;
    qint64 engineRows = 0;
    qint64 plainRows = 0;
    double ratio() const { return plainMs > 0 ? engineMs / plainMs : 0; }
};

namespace detail {
inline double timedMs(const Side& side, qint64& rows)
{
    side.before();
    QElapsedTimer timer;
    timer.start();
    rows = side.work();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    side.after();
    return ms;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
} // namespace detail

/// Runs both sides once to warm caches and statements, then `runs` times each, taking
/// turns which side goes first so that neither always finds the other's pages in memory.
inline Figure compare(const QString& name, int runs, const Side& engine, const Side& plain)
{
    Figure figure{name};
    qint64 rows = 0;
    detail::timedMs(engine, rows);
    detail::timedMs(plain, rows);
    std::vector<double> engineMs, plainMs;
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            engineMs.push_back(detail::timedMs(engine, figure.engineRows));
            plainMs.push_back(detail::timedMs(plain, figure.plainRows));
        } else {
            plainMs.push_back(detail::timedMs(plain, figure.plainRows));
            engineMs.push_back(detail::timedMs(engine, figure.engineRows));
        }
    }
    figure.engineMs = detail::median(engineMs);
    figure.plainMs = detail::median(plainMs);
    return figure;
}

} // namespace bench
