#pragma once

// Reading CSV bytes from memory in the tests: a whole file into lists, or its error text.

#include "engine/Errors.h"
#include "exchange/csv/Csv.h"

#include <QBuffer>
#include <QStringList>
#include <QVariantList>
#include <ostream>
#include <string>

namespace csvtest {

using namespace Qt::StringLiterals;

inline std::unique_ptr<exchange::QuellTabelle>
ausBytes(const QByteArray& bytes, const QString& tabelle = {}, exchange::CsvGrenzen grenzen = {})
{
    auto puffer = std::make_unique<QBuffer>();
    puffer->setData(bytes);
    puffer->open(QIODevice::ReadOnly);
    return exchange::csvTabelleLesen(std::move(puffer), u"test.csv"_s, tabelle, grenzen);
}

/// The base of a table of cases: gtest prints a case, and names it, by `name`.
struct Benannt {
    const char* name;
};
inline std::ostream& operator<<(std::ostream& os, const Benannt& fall)
{
    return os << fall.name;
}
inline constexpr auto nachName = [](const auto& info) { return std::string(info.param.name); };

/// A row as text, an empty cell (invalid QVariant) as "∅" so that it differs from "".
inline QStringList alsText(const QVariantList& werte)
{
    QStringList text;
    for (const QVariant& wert : werte)
        text << (wert.isValid() ? wert.toString() : u"∅"_s);
    return text;
}

struct Gelesen {
    QStringList felder;
    QList<QStringList> zeilen;
    QList<qint64> nummern;
};

inline Gelesen allesLesen(exchange::QuellTabelle& tabelle)
{
    Gelesen g;
    for (const exchange::QuellFeld& feld : tabelle.felder())
        g.felder << feld.name;
    QVariantList werte;
    while (tabelle.naechsteZeile(werte)) {
        g.zeilen << alsText(werte);
        g.nummern << tabelle.zeilenNummer();
    }
    return g;
}

inline Gelesen allesLesen(const QByteArray& bytes, const QString& tabelle = {})
{
    return allesLesen(*ausBytes(bytes, tabelle));
}

/// The message of the error opening or reading the bytes raises; empty when there is none.
inline QString fehlerText(const QByteArray& bytes, exchange::CsvGrenzen grenzen = {},
                          const QString& tabelle = {})
{
    try {
        allesLesen(*ausBytes(bytes, tabelle, grenzen));
    } catch (const engine::DatabaseError& e) {
        return e.message();
    }
    return {};
}

} // namespace csvtest
