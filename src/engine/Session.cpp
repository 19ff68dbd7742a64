/*
 * Turns alias names into open databases: the aliases come from an INI file or are registered in
 * memory, and database() leads from an alias to a cached or newly opened Database. An alias with a
 * directory goes by its file, which is first built under a temporary name if it is missing; a
 * server alias goes by its address and is laid out under a lock if it is empty. The cache is keyed
 * by file path or server text and not by alias, so replacing an alias leaves open connections
 * alone. The new-database hook is consulted only when a database is opened, so it has to be set
 * before the first database() call that meets an empty target.
 */
#include "engine/Session.h"

#include "engine/Database.h"
#include "engine/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace engine {

Session& Session::defaultSession()
{
    // Built on the first call, which also reads the configuration file; the environment must be
    // set up before that or reload() called afterwards.
    static Session session;
    return session;
}

Session::Session()
{
    reload();
}

Session::~Session() = default;

QString Session::configFilePath()
{
    const QString explicitPath = qEnvironmentVariable("KESTROVA_ENGINE_CONFIG");
    if (!explicitPath.isEmpty())
        return explicitPath;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/kestrova/engine.ini");
}

void Session::reload()
{
    // Aliases registered in memory and not saved are lost here, because the list is filled from
    // the file alone.
    aliases_.clear();
    QSettings ini(configFilePath(), QSettings::IniFormat);
    for (const QString& group : ini.childGroups()) {
        ini.beginGroup(group);
        // A group without a Driver key counts as a directory alias, since the default is not the
        // server driver.
        Alias alias{group,
                    ini.value(QStringLiteral("Path")).toString(),
                    ini.value(QStringLiteral("Driver"), QStringLiteral("PARADOX")).toString(),
                    {},
                    false};
        if (alias.onServer()) {
            alias.server.host = ini.value(QStringLiteral("Host")).toString();
            alias.server.port = ini.value(QStringLiteral("Port"), 5432).toInt();
            alias.server.database = ini.value(QStringLiteral("Database")).toString();
            alias.server.user = ini.value(QStringLiteral("User")).toString();
            // a password in the file would be readable by everyone who can read the file
            alias.passwordInFile = ini.contains(QStringLiteral("Password"));
        }
        ini.endGroup();
        // Names match without regard to case, so of two groups such as Park and PARK only the one
        // childGroups() lists first is kept.
        if (!findAlias(alias.name))
            aliases_.append(alias);
    }
    closeDatabases();
}

bool Session::Alias::onServer() const
{
    // Any other driver text, known or not, means an alias on a directory.
    return driver.compare(QLatin1String("POSTGRESQL"), Qt::CaseInsensitive) == 0;
}

// The pointer leads into aliases_ and is good only until that list is changed by a reload or a
// registration.
const Session::Alias* Session::findAlias(const QString& name) const
{
    for (const Alias& alias : aliases_)
        if (alias.name.compare(name, Qt::CaseInsensitive) == 0)
            return &alias;
    return nullptr;
}

void Session::addStandardAlias(const QString& name, const QString& directory, const QString& driver)
{
    if (name.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Ein Alias braucht einen Namen"));
    // Removing before appending keeps names unique whatever their case. A replaced alias takes the
    // new spelling and moves to the end of the list.
    aliases_.removeIf(
        [&](const Alias& a) { return a.name.compare(name, Qt::CaseInsensitive) == 0; });
    aliases_.append(Alias{name, directory, driver, {}, false});
}

void Session::addServerAlias(const QString& name, const ServerAddress& server,
                             const QString& directory)
{
    if (name.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Ein Alias braucht einen Namen"));
    // Only the database name is required here; an empty host is accepted and left to libpq's
    // default.
    if (server.database.isEmpty())
        throw DatabaseError(
            QStringLiteral("Für den Alias '%1' fehlt der Name der Datenbank auf dem Server")
                .arg(name));
    aliases_.removeIf(
        [&](const Alias& a) { return a.name.compare(name, Qt::CaseInsensitive) == 0; });
    aliases_.append(Alias{name, directory, QStringLiteral("POSTGRESQL"), server, false});
}

void Session::saveConfigFile()
{
    const QString path = configFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings ini(path, QSettings::IniFormat);
    // Starting from an empty file drops the groups of aliases that are gone and any key not
    // written below, a Password line among them.
    ini.clear();
    for (const Alias& alias : aliases_) {
        ini.beginGroup(alias.name);
        ini.setValue(QStringLiteral("Path"), alias.path);
        ini.setValue(QStringLiteral("Driver"), alias.driver);
        ini.setValue(QStringLiteral("Type"), QStringLiteral("STANDARD"));
        if (alias.onServer()) {
            ini.setValue(QStringLiteral("Host"), alias.server.host);
            ini.setValue(QStringLiteral("Port"), alias.server.port);
            ini.setValue(QStringLiteral("Database"), alias.server.database);
            ini.setValue(QStringLiteral("User"), alias.server.user);
        }
        ini.endGroup();
    }
    // Writes now, so that status() tells of a failure while it can still be thrown; left to the
    // destructor, the error would reach nobody.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw DatabaseError(
            QStringLiteral("Die Konfigurationsdatei '%1' kann nicht geschrieben werden").arg(path));
}

QStringList Session::aliasNames() const
{
    QStringList names;
    for (const Alias& alias : aliases_)
        names << alias.name;
    return names;
}

bool Session::hasAlias(const QString& name) const
{
    return findAlias(name) != nullptr;
}

QString Session::aliasDirectory(const QString& name) const
{
    // A known alias may give an empty path, as on a server; only an unknown name throws.
    if (const Alias* alias = findAlias(name))
        return alias->path;
    throw DatabaseError(
        QStringLiteral("Der Alias '%1' ist nicht registriert (Konfigurationsdatei '%2')")
            .arg(name, configFilePath()));
}

bool Session::aliasOnServer(const QString& name) const
{
    const Alias* alias = findAlias(name);
    return alias && alias->onServer();
}

Database& Session::serverDatabase(const Alias& alias)
{
    // Aliases whose addresses give the same text find the same entry and so share one connection.
    const QString key = alias.server.display();
    if (auto it = databases_.find(key); it != databases_.end())
        return *it.value();
    auto db = std::make_shared<Database>(alias.server);
    // This first look takes no lock, so a database that already has its tables is opened without
    // waiting for other programs.
    if (newDatabaseHook_ && db->isEmpty()) {
        // Two programs starting on an empty server database: the lock lets one lay it out,
        // the other finds the tables there afterwards.
        db->transaction([&] {
            // The lock belongs to the transaction and ends with its commit or rollback, so no
            // unlock is needed even when the hook throws.
            db->exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(serverLayoutLock));
            if (db->isEmpty())
                newDatabaseHook_(*db);
        });
    }
    // Entered only after the layout succeeded: if the hook throws, nothing is cached and the next
    // call starts afresh.
    databases_.insert(key, db);
    closeAtExit();
    return *db;
}

Database& Session::database(const QString& alias)
{
    if (const Alias* a = findAlias(alias)) {
        // Checked before the cache is asked, so the alias is refused even when another alias
        // already has the same server database open.
        if (a->passwordInFile)
            throw DatabaseError(
                QStringLiteral("Die Konfigurationsdatei '%1' enthält für den Alias '%2' ein "
                               "Kennwort. Kennwörter gehören nicht in diese Datei: bitte "
                               "entfernen Sie die Zeile und legen Sie das Kennwort in ~/.pgpass "
                               "oder in PGPASSWORD ab.")
                    .arg(configFilePath(), alias));
        if (a->onServer())
            return serverDatabase(*a);
    }
    // An unknown alias also arrives here, and aliasDirectory() throws the error that names it.
    const QString dir = aliasDirectory(alias);
    const QFileInfo dirInfo(dir);
    if (dir.isEmpty() || !dirInfo.isDir())
        throw DatabaseError(
            QStringLiteral("Das Verzeichnis '%1' des Alias '%2' existiert nicht").arg(dir, alias));
    // The absolute path makes the key independent of how the alias spells a relative directory:
    // with /opt as working directory, data and /opt/data both give /opt/data/kestrova.sqlite.
    const QString file =
        QDir(dirInfo.absoluteFilePath()).filePath(QString::fromLatin1(databaseFileName));
    if (auto it = databases_.find(file); it != databases_.end())
        return *it.value();
    if (!QFileInfo::exists(file) && newDatabaseHook_)
        buildNewDatabase(file);
    auto db = std::make_shared<Database>(file);
    databases_.insert(file, db);
    closeAtExit();
    return *db;
}

void Session::closeAtExit()
{
    // The connections must close while Qt Sql still knows them, before static destruction.
    static bool postRoutine = false;
    // Registered once per process. If no application object exists yet the flag stays false, and
    // the next database opened tries again.
    if (!postRoutine && QCoreApplication::instance()) {
        postRoutine = true;
        qAddPostRoutine([] { Session::defaultSession().closeDatabases(); });
    }
}

namespace {
void removeDatabaseFiles(const QString& file)
{
    // Removing a file that does not exist merely returns false, so this works whichever of the
    // side files SQLite left behind.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}
} // namespace

// A new database is built under a name of its own and renamed into place only when it is
// complete, never over a file that is there: a half-made file is never seen by anyone, and
// a failure removes nothing but our own. When another program created the file meanwhile,
// its file is the one used.
void Session::buildNewDatabase(const QString& file)
{
    QString building;
    {
        // The temporary file only reserves a unique name, next to the target so that the rename
        // stays within one directory. The inner scope closes it before SQLite opens it by name; an
        // empty file is a valid new SQLite database.
        QTemporaryFile temp(file + QStringLiteral(".neu-XXXXXX"));
        // Otherwise the end of the scope would delete the file whose name was just reserved.
        temp.setAutoRemove(false);
        if (!temp.open())
            throw DatabaseError(QStringLiteral("Die Datenbank '%1' kann nicht angelegt werden: %2")
                                    .arg(file, temp.errorString()));
        building = temp.fileName();
    }
    try {
        // Declared inside the try block so that the connection is closed on both ways out, before
        // the rename as well as before the handler deletes the files.
        Database db(building);
        db.transaction([&] { newDatabaseHook_(db); });
    } catch (...) {
        removeDatabaseFiles(building);
        throw;
    }
    // the connection is closed: the journal is in the file and its side files are gone
    if (!QFile::rename(building, file)) {
        // QFile::rename() does not overwrite, so a failure may just mean that another program was
        // faster. Ours is then dropped without an error, and database() opens the file that is
        // there; only a target still missing is a failure.
        removeDatabaseFiles(building);
        if (!QFileInfo::exists(file))
            throw DatabaseError(
                QStringLiteral("Die Datenbank '%1' kann nicht angelegt werden").arg(file));
    }
}

void Session::closeDatabases()
{
    // An open table points at its database, so that one stays until a later call finds it
    // unused.
    for (auto it = databases_.begin(); it != databases_.end();) {
        // A count of 1 means that the cache is the sole owner. Tables hold a plain pointer that
        // this count does not see, so inUse() is asked as well.
        if (it.value().use_count() == 1 && !it.value()->inUse())
            it = databases_.erase(it);
        else
            ++it;
    }
}

} // namespace engine
