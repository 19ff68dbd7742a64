/*
 * Finds the backups in a folder by their file names, decides which of them count as a given
 * park's, prunes old automatic ones and keeps the two backup settings. Each listing starts in
 * sicherungen(ordner), where ausName() turns a name into a Sicherung and the result is sorted
 * newest first; the clean-up depends on that order when it counts. The notes beside checked
 * backups are written and compared through geprueftInhalt(), so both sides build the same text.
 * The settings are read from QSettings on each call and not cached.
 */
#include "exchange/sicherung/Datensicherung.h"

#include "engine/Errors.h"
#include "exchange/sicherung/SqliteDatei.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

const QString schluesselOrdner = u"Datensicherung/Ordner"_s;
const QString schluesselBehalten = u"Datensicherung/Behalten"_s;
constexpr int behaltenVorgabe = 10;
constexpr int behaltenHoechstens = 999;

// The program names only itself; its settings file goes by that name then.
QString organisation()
{
    const QString org = QCoreApplication::organizationName();
    return org.isEmpty() ? QCoreApplication::applicationName() : org;
}

// The name is the only source for time, kind, format and park; the file is not opened. A name
// ending in "-2_auto_Park-0000002a-1f2e3d4c.sqlite" gives folge 2, Automatisch, the number 42
// (hexadecimal 2a) and the text "1f2e3d4c". A name that does not fit gives nullopt, so foreign
// files in the folder are passed over.
std::optional<Sicherung> ausName(const QFileInfo& info)
{
    static const QRegularExpression muster(
        u"^Kestrova_(\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2})(?:-(\\d{1,3}))?"
        u"(_auto|_vor-Wiederherstellung)?"
        u"(?:_Park-([0-9a-f]{8})-([0-9a-f]{8})|_Server-([0-9a-f]{8}))?\\.(sqlite|dump)$"_s);
    const QRegularExpressionMatch m = muster.match(info.fileName());
    if (!m.hasMatch())
        return std::nullopt;
    Sicherung s;
    s.zeitpunkt = QDateTime::fromString(m.captured(1), u"yyyy-MM-dd_HH-mm-ss"_s);
    // The pattern only counts digits, so a month 13 gets this far and is turned away here.
    if (!s.zeitpunkt.isValid())
        return std::nullopt;
    s.datei = info.absoluteFilePath();
    // A name without a number counts as 1, so "-2" of the same second sorts as the newer one.
    s.folge = m.hasCaptured(2) ? m.captured(2).toInt() : 1;
    const QString art = m.captured(3);
    s.art = art == u"_auto"_s                    ? Sicherungsart::Automatisch
            : art == u"_vor-Wiederherstellung"_s ? Sicherungsart::VorWiederherstellung
                                                 : Sicherungsart::Manuell;
    s.groesse = info.size();
    s.format = m.captured(7) == u"dump"_s ? Sicherungsformat::Server : Sicherungsformat::Datei;
    if (m.hasCaptured(4)) {
        // a copy of a data file names a park, a dump a server
        if (s.format != Sicherungsformat::Datei)
            return std::nullopt;
        s.park = Parkkennung{s.format, m.captured(4).toUInt(nullptr, 16), m.captured(5)};
    } else if (m.hasCaptured(6)) {
        if (s.format != Sicherungsformat::Server)
            return std::nullopt;
        s.park = Parkkennung{s.format, 0, m.captured(6)};
    }
    return s;
}

// Whether a backup that names no park may count as `park`'s: only while no backup of another
// park of its format shares the folder.
bool unbekannteGehoerenDazu(const QList<Sicherung>& alle, const Parkkennung& park)
{
    return std::none_of(alle.begin(), alle.end(), [&park](const Sicherung& s) {
        return s.format == park.format && zugehoerigkeit(s, park) == Zugehoerigkeit::Fremde;
    });
}

} // namespace

QList<Sicherung> sicherungen(const QString& ordner)
{
    QList<Sicherung> liste;
    // The wildcards are a coarse filter, ausName() has the last word. A folder that does not exist
    // gives an empty list.
    const QFileInfoList dateien = QDir(ordner).entryInfoList(
        {u"Kestrova_*.sqlite"_s, u"Kestrova_*.dump"_s}, QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& info : dateien)
        if (auto s = ausName(info))
            liste << *s;
    std::sort(liste.begin(), liste.end(), [](const Sicherung& a, const Sicherung& b) {
        return a.zeitpunkt != b.zeitpunkt ? a.zeitpunkt > b.zeitpunkt : a.folge > b.folge;
    });
    return liste;
}

// Keeps backups that name no park in every case, even when another park shares the folder. Code
// that deletes or restores unasked uses the stricter detail::eigeneSicherungen().
QList<Sicherung> sicherungen(const QString& ordner, const Parkkennung& park)
{
    QList<Sicherung> liste = sicherungen(ordner);
    liste.removeIf([&park](const Sicherung& s) {
        return s.format != park.format || zugehoerigkeit(s, park) == Zugehoerigkeit::Fremde;
    });
    return liste;
}

void automatischeAufraeumen(const QString& ordner, const Parkkennung& park, int behalten)
{
    int automatische = 0;
    for (const Sicherung& s : detail::eigeneSicherungen(ordner, park)) {
        // The counter moves for automatic backups only; manual ones and those made before a
        // restore are neither counted nor deleted. With behalten = 2 and four automatic backups,
        // newest first, the third and fourth go.
        if (s.art != Sicherungsart::Automatisch || ++automatische <= behalten)
            continue;
        // The first file that cannot be deleted ends the clean-up; the older ones after it stay.
        if (!QFile::remove(s.datei))
            throw engine::DatabaseError(
                u"Die alte automatische Sicherung „%1“ kann nicht gelöscht werden."_s.arg(
                    QDir::toNativeSeparators(s.datei)));
        // The result does not matter: a note without its backup is ignored, because
        // geprueftInhalt() is empty for a missing file.
        QFile::remove(detail::geprueftNotiz(s.datei));
    }
}

bool vollGeprueft(const QString& datei)
{
    QFile notiz(detail::geprueftNotiz(datei));
    const QByteArray erwartet = detail::geprueftInhalt(datei);
    // One byte more than expected is read, so a longer note that merely begins with the right text
    // does not match.
    return !erwartet.isEmpty() && notiz.open(QIODevice::ReadOnly) &&
           notiz.read(erwartet.size() + 1) == erwartet;
}

namespace detail {

QString geprueftNotiz(const QString& datei)
{
    return datei + u".geprueft"_s;
}

// Ties the note to size and time of change: 8192 bytes changed 5000 ms after the epoch give "8192
// 5000" and a newline. A backup that is rewritten or touched later no longer matches and counts as
// unchecked.
QByteArray geprueftInhalt(const QString& datei)
{
    const QFileInfo info(datei);
    if (!info.isFile())
        return {};
    return QByteArray::number(info.size()) + ' ' +
           QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '\n';
}

// QSaveFile puts the note in place only at commit(), so a failed write leaves no half note. Call
// it once the backup has its final size and time.
void alsGeprueftMerken(const QString& datei)
{
    const QByteArray inhalt = geprueftInhalt(datei);
    QSaveFile notiz(geprueftNotiz(datei));
    if (!inhalt.isEmpty() && notiz.open(QIODevice::WriteOnly) && notiz.write(inhalt) >= 0 &&
        notiz.flush())
        notiz.commit();
}

QList<Sicherung> eigeneSicherungen(const QString& ordner, const Parkkennung& park)
{
    const QList<Sicherung> alle = sicherungen(ordner);
    // Judged once over the whole folder, before filtering: a single foreign backup of the same
    // format excludes all that name no park.
    const bool unbekannteDazu = unbekannteGehoerenDazu(alle, park);
    QList<Sicherung> eigene;
    for (const Sicherung& s : alle) {
        const Zugehoerigkeit z = zugehoerigkeit(s, park);
        if (z == Zugehoerigkeit::Eigene || (z == Zugehoerigkeit::Unbekannt && unbekannteDazu))
            eigene << s;
    }
    return eigene;
}

} // namespace detail

QString sicherungsOrdner(const QString& datenVerzeichnis)
{
    const QSettings einstellungen(organisation(), QCoreApplication::applicationName());
    const QString gewaehlt = einstellungen.value(schluesselOrdner).toString();
    if (!gewaehlt.isEmpty())
        return gewaehlt;
    // cleanPath() drops a trailing slash, so "/a/daten/" gives "/a/Sicherung" beside the data;
    // with the slash kept, the folder would end up inside "/a/daten".
    const QFileInfo daten(QDir::cleanPath(datenVerzeichnis));
    return QDir::cleanPath(daten.absolutePath() + u"/Sicherung"_s);
}

void setSicherungsOrdner(const QString& ordner)
{
    QSettings einstellungen(organisation(), QCoreApplication::applicationName());
    // An empty folder removes the entry, which brings the default beside the data directory back.
    if (ordner.isEmpty())
        einstellungen.remove(schluesselOrdner);
    else
        einstellungen.setValue(schluesselOrdner, QDir::cleanPath(ordner));
}

int sicherungenBehalten()
{
    const QSettings einstellungen(organisation(), QCoreApplication::applicationName());
    bool ok = false;
    const int anzahl = einstellungen.value(schluesselBehalten).toInt(&ok);
    // A missing or non-numeric entry gives 10; a number out of range is pulled to the nearest
    // limit, 0 to 1 and 5000 to 999.
    return ok ? std::clamp(anzahl, 1, behaltenHoechstens) : behaltenVorgabe;
}

void setSicherungenBehalten(int anzahl)
{
    QSettings einstellungen(organisation(), QCoreApplication::applicationName());
    einstellungen.setValue(schluesselBehalten, std::clamp(anzahl, 1, behaltenHoechstens));
}

} // namespace exchange
