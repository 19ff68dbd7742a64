#pragma once

#include "engine/Database.h"
#include "engine/Types.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace engine {

/// The engine's session: the alias configuration and the open databases.
///
/// The configuration is an INI file: $KESTROVA_ENGINE_CONFIG if set, else
/// $XDG_CONFIG_HOME/kestrova/engine.ini, else ~/.config/kestrova/engine.ini. Each alias is a
/// group named like the alias with the keys Path, Driver and Type:
///
///     [Kestrova]
///     Path=/opt/kestrova/Datenbk
///     Driver=PARADOX
///     Type=STANDARD
///
/// Alias names match without regard to letter case. All data of a directory lives in one
/// SQLite file, kestrova.sqlite, so two aliases on one directory share one database.
///
/// An alias with Driver=POSTGRESQL lives in a database on a PostgreSQL server instead:
///
///     [Kestrova]
///     Driver=POSTGRESQL
///     Host=db.example.org        ; or a Unix socket directory; empty: libpq's default
///     Port=5432
///     Database=kestrova
///     User=maschinen
///     Path=/opt/kestrova/Datenbk ; optional: where this alias's backups go
///
/// The password is never kept here: libpq reads it from PGPASSWORD or ~/.pgpass, and a
/// Password key is refused. Aliases on the same server database share one connection.
class Session {
public:
    static Session& defaultSession();

    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// The configuration file as resolved from the environment right now.
    static QString configFilePath();

    /// Reads the configuration file again and drops the connections of databases that no
    /// open table uses. A missing file gives an empty alias list.
    void reload();

    /// Registers (or replaces, whatever the letter case) a standard alias. Kept in memory
    /// until saveConfigFile().
    void addStandardAlias(const QString& name, const QString& directory,
                          const QString& driver = QStringLiteral("PARADOX"));
    /// Registers (or replaces) an alias on a PostgreSQL server database; `directory` may be
    /// empty.
    void addServerAlias(const QString& name, const ServerAddress& server,
                        const QString& directory = {});
    /// Writes the aliases to the configuration file; throws DatabaseError when it cannot.
    void saveConfigFile();

    QStringList aliasNames() const;
    bool hasAlias(const QString& name) const;
    /// The directory of an alias; throws DatabaseError naming the alias when it is unknown.
    /// For an alias on a server it is the optional Path, else empty.
    QString aliasDirectory(const QString& name) const;
    /// Whether an alias lives on a PostgreSQL server (false for an unknown one).
    bool aliasOnServer(const QString& name) const;

    /// The network control directory. Kept for the program's start-up; SQLite needs none.
    void setNetFileDir(const QString& dir) { netFileDir_ = dir; }
    QString netFileDir() const { return netFileDir_; }

    /// The database behind an alias, opened on first use. A directory without a database
    /// file, or a server database without tables, gets laid out by the new-database hook.
    /// Throws DatabaseError when the alias is unknown, its directory does not exist or its
    /// server cannot be reached.
    Database& database(const QString& alias);

    /// Builds the tables and first rows of a new database (set by the data layer).
    void setNewDatabaseHook(std::function<void(Database&)> hook)
    {
        newDatabaseHook_ = std::move(hook);
    }

    /// Closes the database connections that no open table uses.
    void closeDatabases();

    static constexpr const char* databaseFileName = "kestrova.sqlite";
    /// The transaction-level advisory lock held while an empty server database is filled
    /// (laid out by the new-database hook, or a park moved onto it), so that two programs
    /// never fill one at the same time.
    static constexpr qint64 serverLayoutLock = 7316004;

private:
    struct Alias {
        QString name;
        QString path;
        QString driver;
        ServerAddress server; // Driver=POSTGRESQL
        bool passwordInFile = false;
        bool onServer() const;
    };
    const Alias* findAlias(const QString& name) const;
    void buildNewDatabase(const QString& file);
    Database& serverDatabase(const Alias& alias);
    static void closeAtExit();

    QList<Alias> aliases_;
    QString netFileDir_;
    std::function<void(Database&)> newDatabaseHook_;
    QHash<QString, std::shared_ptr<Database>> databases_; // by database file path
};

} // namespace engine
