#pragma once

#include <QString>
#include <QtGlobal>

/// Money summed in ten-thousandths as a 64-bit count, so that adding 0.10 thirty times gives
/// exactly 3.00. Each amount is scaled by 10000, added to the running count and rounded to
/// the nearest whole count, a half to the even neighbour. A sum past about 900 trillion throws
/// engine::DatabaseError instead of overflowing the count.
///
///   Festkomma summe;
///   for (int i = 0; i < 30; ++i) summe.addiere(0.10);
///   summe.zaehler() == 30000; summe.wert() == 3.0
class Festkomma {
public:
    void addiere(double betrag);
    void nullen() { zaehler_ = 0; }
    qint64 zaehler() const { return zaehler_; }
    double wert() const { return double(zaehler_) / 10000.0; }
    Festkomma& operator+=(const Festkomma& other)
    {
        zaehler_ += other.zaehler_;
        return *this;
    }

private:
    qint64 zaehler_ = 0;
};

/// `wert` with exactly `stellen` decimals, the user's decimal separator, no grouping, no
/// unit: 1234.5 -> "1234,50" under German settings.
QString FestkommaText(double wert, int stellen = 2);
/// The count of ten-thousandths with two decimals, rounded half away from zero.
QString FestkommaText(const Festkomma& summe);
