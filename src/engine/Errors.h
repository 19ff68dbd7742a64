#pragma once

#include <QString>
#include <stdexcept>

namespace engine {

/// The engine's error: every failing table operation throws it with a German text
/// that the window layer shows as it stands ("Indexfehler" for a duplicate key).
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

/// A post found its row changed by someone else since it was read: nothing was written, and
/// the table has dropped the edit and reads its rows again.
class ConflictError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

/// The data file itself is damaged (SQLite found a malformed page, or the file is no database
/// any more). The message says so and what to do; the file is marked for the full check at the
/// next start (Database::vollpruefungsMarke), which offers the last good backup.
class DamagedFileError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

/// Thrown by a before-event to cancel the operation without a message; the table
/// keeps its state and the values entered so far.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "silent abort"; }
};

} // namespace engine
