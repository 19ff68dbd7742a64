#include "exchange/sicherung/Datensicherung.h"

#include "engine/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <map>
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

std::optional<Sicherung> ausName(const QFileInfo& info)
{
    static const QRegularExpression muster(
        u"^Kestrova_(\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2})(?:-(\\d{1,3}))?"
        u"(_auto|_vor-Wiederherstellung)?\\.(sqlite|dump)$"_s);
    const QRegularExpressionMatch m = muster.match(info.fileName());
    if (!m.hasMatch())
        return std::nullopt;
    Sicherung s;
    s.zeitpunkt = QDateTime::fromString(m.captured(1), u"yyyy-MM-dd_HH-mm-ss"_s);
    if (!s.zeitpunkt.isValid())
        return std::nullopt;
    s.datei = info.absoluteFilePath();
    s.folge = m.hasCaptured(2) ? m.captured(2).toInt() : 1;
    const QString art = m.captured(3);
    s.art = art == u"_auto"_s                    ? Sicherungsart::Automatisch
            : art == u"_vor-Wiederherstellung"_s ? Sicherungsart::VorWiederherstellung
                                                 : Sicherungsart::Manuell;
    s.groesse = info.size();
    s.format = m.captured(4) == u"dump"_s ? Sicherungsformat::Server : Sicherungsformat::Datei;
    return s;
}

} // namespace

QList<Sicherung> sicherungen(const QString& ordner)
{
    QList<Sicherung> liste;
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

void automatischeAufraeumen(const QString& ordner, int behalten)
{
    std::map<Sicherungsformat, int> automatische;
    for (const Sicherung& s : sicherungen(ordner)) {
        if (s.art != Sicherungsart::Automatisch || ++automatische[s.format] <= behalten)
            continue;
        if (!QFile::remove(s.datei))
            throw engine::DatabaseError(
                u"Die alte automatische Sicherung „%1“ kann nicht gelöscht werden."_s.arg(
                    QDir::toNativeSeparators(s.datei)));
    }
}

QString sicherungsOrdner(const QString& datenVerzeichnis)
{
    const QSettings einstellungen(organisation(), QCoreApplication::applicationName());
    const QString gewaehlt = einstellungen.value(schluesselOrdner).toString();
    if (!gewaehlt.isEmpty())
        return gewaehlt;
    const QFileInfo daten(QDir::cleanPath(datenVerzeichnis));
    return QDir::cleanPath(daten.absolutePath() + u"/Sicherung"_s);
}

void setSicherungsOrdner(const QString& ordner)
{
    QSettings einstellungen(organisation(), QCoreApplication::applicationName());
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
    return ok ? std::clamp(anzahl, 1, behaltenHoechstens) : behaltenVorgabe;
}

void setSicherungenBehalten(int anzahl)
{
    QSettings einstellungen(organisation(), QCoreApplication::applicationName());
    einstellungen.setValue(schluesselBehalten, std::clamp(anzahl, 1, behaltenHoechstens));
}

} // namespace exchange
