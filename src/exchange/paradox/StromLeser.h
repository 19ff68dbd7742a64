#pragma once

// The program's side of the pipe from kestrova-pxread (Strom.h): frames in, fields, notes and
// rows out. Knows nothing about the process, so a whole stream in a buffer reads the same way
// (tests, fuzz target).

#include "exchange/Quelle.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtEndian>

#include <cstring>

namespace exchange::pxstrom {

/// The stream does not follow Strom.h: a frame of an unknown type, a value past the end of
/// its frame, rows before the head.
struct Kaputt {};

/// The helper's 'F' frame: its German message.
struct Meldung {
    QString text;
};

/// Type and payload length of a frame head of rahmenKopf bytes; Kaputt for a length over
/// rahmenHoechstens.
char rahmenArt(QByteArrayView kopf, quint32& laenge);

/// Reads the values of one frame's payload; any read past its end throws Kaputt.
class Leser {
public:
    void setzen(QByteArrayView daten)
    {
        daten_ = daten;
        pos_ = 0;
    }
    bool fertig() const { return pos_ >= daten_.size(); }

    template <typename T> T zahl()
    {
        T v{};
        if (pos_ + qsizetype(sizeof v) > daten_.size())
            throw Kaputt{};
        std::memcpy(&v, daten_.data() + pos_, sizeof v);
        pos_ += sizeof v;
        return qFromLittleEndian(v);
    }
    QString text(qsizetype laenge);
    QString rest() { return text(daten_.size() - pos_); }

private:
    QByteArrayView daten_;
    qsizetype pos_ = 0;
};

/// Takes the frames one at a time and hands out the rows of the last row frame.
class Empfang {
public:
    void zuruecksetzen();

    /// Takes one frame; returns its type. An 'E' frame is checked against the rows read (the
    /// caller then waits for the helper to end), an 'F' frame throws Meldung.
    char rahmen(char art, QByteArray nutzlast);

    bool kopfGelesen() const { return kopfGelesen_; }
    /// No row left in the current row frame.
    bool zeilenFertig() const { return zeilen_.fertig(); }
    /// The next row of the current row frame, one value per field.
    void zeileLesen(QVariantList& werte);
    /// Record number of the row last read.
    qint64 nummer() const { return nummer_; }

    const QList<QuellFeld>& felder() const { return felder_; }
    const QStringList& hinweise() const { return hinweise_; }

private:
    void kopfLesen(Leser& r);

    QByteArray rahmen_;
    Leser zeilen_;
    bool kopfGelesen_ = false;
    qint64 nummer_ = 0;
    QList<QuellFeld> felder_;
    QStringList hinweise_;
};

/// A whole stream as the helper writes it, from "KPX1" to its end frame.
struct Inhalt {
    QList<QuellFeld> felder;
    QStringList hinweise;
    QList<QVariantList> zeilen;
};

/// Reads a complete stream held in memory. Throws engine::DatabaseError when it is damaged,
/// cut short or goes on after its end frame, or with the message of an 'F' frame.
Inhalt stromLesen(QByteArrayView bytes);

} // namespace exchange::pxstrom
