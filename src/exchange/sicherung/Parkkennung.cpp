/*
 * Gives a database an identity and decides by it whether a backup belongs to it. The identity
 * pairs a number kept in the SQLite header, which moves along when the file is copied, with a
 * short hash of the place; a server has the place alone. Number 0 means "none" throughout, so a
 * failed read falls back to comparing places. An open connection and the bare file yield the same
 * kind of identity.
 */
#include "exchange/sicherung/Datensicherung.h"

#include "engine/Database.h"
#include "exchange/sicherung/SqliteDatei.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

QString ortAus(const QByteArray& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(8));
}

// where a data file lives, the same however its folder was named on the way
QString dateiOrt(const QString& datei)
{
    // canonicalFilePath() resolves symbolic links but is empty for a file that does not exist; the
    // absolute path then stands in.
    const QFileInfo info(datei);
    const QString kanonisch = info.canonicalFilePath();
    return ortAus(QFile::encodeName(kanonisch.isEmpty() ? info.absoluteFilePath() : kanonisch));
}

QString serverOrt(const engine::ServerAddress& server)
{
    // Host names ignore case, database names do not, so only the host is lowered. The line breaks
    // keep neighbouring parts from running together.
    return ortAus(
        (server.host.toLower() + u'\n' + QString::number(server.port) + u'\n' + server.database)
            .toUtf8());
}

} // namespace

QString Parkkennung::namensteil() const
{
    if (format == Sicherungsformat::Server)
        return u"Server-"_s + ort;
    // Number 6699 becomes "Park-00001a2b-" plus the place; without a number the digits are all
    // zero.
    return u"Park-%1-%2"_s.arg(uint(nummer), 8, 16, QChar(u'0')).arg(ort);
}

Parkkennung parkkennung(const engine::Database& db)
{
    if (db.onServer())
        return {Sicherungsformat::Server, 0, serverOrt(db.server())};
    Parkkennung park{Sicherungsformat::Datei, 0, dateiOrt(db.filePath())};
    const QVariant handle = db.nativeHandle();
    // The type name is checked before the cast, since the variant holds whatever handle the driver
    // uses.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData()))
            park.nummer = detail::parknummerLesen(h);
    return park;
}

Parkkennung parkkennungDerDatei(const QString& datenDatei)
{
    Parkkennung park{Sicherungsformat::Datei, 0, dateiOrt(datenDatei)};
    // the header as SQLite lays it out: the application id is bytes 68 to 71, big-endian
    QFile datei(datenDatei);
    if (QFileInfo(datenDatei).isFile() && datei.open(QIODevice::ReadOnly)) {
        const QByteArray kopf = datei.read(100);
        if (kopf.size() == 100 && kopf.startsWith(QByteArrayView("SQLite format 3\0", 16)))
            park.nummer = qFromBigEndian<quint32>(kopf.constData() + 68);
    }
    return park;
}

Zugehoerigkeit zugehoerigkeit(const Sicherung& s, const Parkkennung& park)
{
    // A backup numbered 7 belongs to a park numbered 7 even after a move; if either number is 0,
    // the place decides.
    if (s.format != park.format)
        return Zugehoerigkeit::Fremde;
    if (!s.park)
        return Zugehoerigkeit::Unbekannt;
    // a number known on both sides decides; else the place
    if (park.format == Sicherungsformat::Datei && s.park->nummer != 0 && park.nummer != 0)
        return s.park->nummer == park.nummer ? Zugehoerigkeit::Eigene : Zugehoerigkeit::Fremde;
    return s.park->ort == park.ort ? Zugehoerigkeit::Eigene : Zugehoerigkeit::Fremde;
}

namespace detail {

quint32 parknummerLesen(sqlite3* db)
{
    int code = SQLITE_OK;
    QString fehler;
    const QStringList zeile = ersteSpalte(db, "PRAGMA application_id", code, fehler);
    // SQLite hands the field out signed
    return code == SQLITE_OK && zeile.size() == 1 ? quint32(zeile[0].toInt()) : 0;
}

quint32 parknummerVergeben(sqlite3* db)
{
    if (const quint32 nummer = parknummerLesen(db))
        return nummer;
    // Takes the write lock before the second read, so no other connection can assign a number
    // between that read and the commit. Inside an open transaction it fails and the result is 0.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 0;
    // another program may have given it one meanwhile
    quint32 nummer = parknummerLesen(db);
    if (nummer == 0) {
        do
            nummer = QRandomGenerator::system()->generate();
        while (nummer == 0);
        const QByteArray sql = "PRAGMA application_id = " + QByteArray::number(qint32(nummer));
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return 0;
        }
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // A failed COMMIT can leave the transaction open, which would keep the lock on the
        // caller's connection.
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return 0;
    }
    return nummer;
}

QString parknummerSetzen(const QString& datei, quint32 nummer)
{
    SqliteVerbindung kopie;
    if (QString f = kopie.oeffnen(QFile::encodeName(datei), SQLITE_OPEN_READWRITE); !f.isEmpty())
        return f;
    // Leaving WAL mode first puts the number into the file itself, with no -wal file needed beside
    // it.
    const QByteArray sql =
        "PRAGMA journal_mode=DELETE; PRAGMA application_id = " + QByteArray::number(qint32(nummer));
    if (QString f = kopie.ausfuehren(sql.constData()); !f.isEmpty())
        return f;
    if (!kopie.schliessen())
        return kopie.letzterFehler();
    return {};
}

} // namespace detail

} // namespace exchange
