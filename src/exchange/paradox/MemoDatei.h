#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace exchange {

/// The raw text of one memo value, or why it could not be read.
struct MemoInhalt {
    QByteArray text;   ///< in the table's code page; empty for an empty memo
    bool leer = false; ///< the record holds no memo at all
    QString fehler;    ///< German, empty when the text was read
    qint64 stelle = -1; ///< where the text starts in the .MB; -1 when it sits in the record
};

/// Reads a memo field of a Paradox record: `feld` is the whole field (leader text followed by
/// the 10-byte pointer: block offset with the index in its low byte, length, modification
/// number), `mb` the whole content of the .MB file, or nullopt when there is none.
///
/// Pure and total: every offset and length is checked against the bytes at hand, there is no
/// loop over the file's contents and nothing larger than the file is ever allocated.
MemoInhalt memoLesen(QByteArrayView feld, std::optional<QByteArrayView> mb);

/// Keeps count of the memos one table reads from its .MB file. In a sound file every memo has
/// a place of its own: no two records point at the same memo, and all memo texts together are
/// no longer than the file. A damaged table whose records all point at one large memo would
/// otherwise turn a small file into a hundredfold stream of text.
class MemoBuch {
public:
    explicit MemoBuch(qsizetype mbGroesse);
    /// Books a memo read by memoLesen() from this file. Returns the German reason when its
    /// place was booked before or the memos booked so far outgrow the file, else empty.
    QString buchen(const MemoInhalt& m);

private:
    qsizetype groesse_;
    qint64 summe_ = 0;
    std::vector<bool> anfaenge_; // per 4 KB block: the 256 starts of 16-byte units, one single
};

} // namespace exchange
