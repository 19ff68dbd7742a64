#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace exchange {

/// The raw text of one memo value, or why it could not be read.
struct MemoInhalt {
    QByteArray text;   ///< in the table's code page; empty for an empty memo
    bool leer = false; ///< the record holds no memo at all
    QString fehler;    ///< German, empty when the text was read
};

/// Reads a memo field of a Paradox record: `feld` is the whole field (leader text followed by
/// the 10-byte pointer: block offset with the index in its low byte, length, modification
/// number), `mb` the whole content of the .MB file, or nullopt when there is none.
///
/// Pure and total: every offset and length is checked against the bytes at hand, there is no
/// loop over the file's contents and nothing larger than the file is ever allocated.
MemoInhalt memoLesen(QByteArrayView feld, std::optional<QByteArrayView> mb);

} // namespace exchange
