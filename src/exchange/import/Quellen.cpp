/*
 * Opens the chosen sources, hands them to an Import and words the German lines shown before and
 * after an import. Sources are opened one after another, and one that fails with a DatabaseError
 * costs only a line in `unlesbar`, while an unusable choice throws to the caller. That list later
 * comes back as the flag `quellenUnlesbar`, which blocks the import in importierbar() and changes
 * the closing sentence of ergebnisZeile().
 */
#include "exchange/import/Quellen.h"

#include "engine/Errors.h"
#include "exchange/csv/Csv.h"
#include "exchange/import/Import.h"
#include "exchange/paradox/Paradox.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

QString zahl(qint64 n)
{
    // The locale is fixed to German, so 1250 becomes "1.250" whatever the system is set to.
    return QLocale(QLocale::German).toString(n);
}

} // namespace

void quellenHinzufuegen(Import& imp, const ImportQuellen& quellen, QStringList& unlesbar,
                        const Warten& warten)
{
    auto oeffnen = [&](const QString& datei, bool csv) {
        // Asked before the file is touched: a refusal skips this source without a note in
        // `unlesbar`. A stop while a table's reader starts arrives as a DatabaseError instead and
        // does get a line there.
        if (!warten())
            return;
        try {
            imp.hinzufuegen(csv ? csvTabelleOeffnen(datei) : paradoxTabelleOeffnen(datei, warten));
        } catch (const engine::DatabaseError& e) {
            unlesbar << e.message();
        }
    };
    if (!quellen.ordner.isEmpty()) {
        const QString ordner = quellen.ordner;
        if (!QFileInfo(ordner).isDir())
            throw engine::DatabaseError(
                u"Bitte wählen Sie einen vorhandenen Ordner mit den Daten."_s);
        const QStringList tabellen = paradoxTabellenImOrdner(ordner);
        // Qt matches name filters without regard to case unless told otherwise, so "KOSTEN.CSV" is
        // found too.
        const QStringList csv =
            QDir(ordner).entryList({u"*.csv"_s}, QDir::Files | QDir::Readable, QDir::Name);
        if (tabellen.isEmpty() && csv.isEmpty())
            throw engine::DatabaseError(
                u"Im Ordner „%1“ gibt es keine Tabellen (.db) und keine CSV-Dateien."_s.arg(
                    QDir::toNativeSeparators(ordner)));
        for (const QString& t : tabellen)
            oeffnen(QDir(ordner).filePath(QFileInfo(t).fileName()), false);
        for (const QString& c : csv)
            oeffnen(QDir(ordner).filePath(c), true);
        imp.setBezeichnung(QDir::toNativeSeparators(ordner));
        return;
    }
    if (quellen.csvDateien.isEmpty())
        throw engine::DatabaseError(u"Bitte wählen Sie mindestens eine CSV-Datei."_s);
    QStringList namen;
    for (const QString& datei : quellen.csvDateien) {
        oeffnen(datei, true);
        // The name is noted even when the file could not be opened, so the import's name reflects
        // the choice, not the success.
        namen << QFileInfo(datei).fileName();
    }
    imp.setBezeichnung(namen.join(u", "_s));
}

bool importierbar(const ImportBericht& probe, bool quellenUnlesbar)
{
    return !quellenUnlesbar && probe.neu() > 0;
}

QString ergebnisZeile(const ImportBericht& b, bool quellenUnlesbar)
{
    QString text = u"%1 gelesen: %2 neu, %3 schon vorhanden, %4 abgelehnt."_s.arg(
        zeilenText(b.gelesen()), zahl(b.neu()), zahl(b.vorhanden()), zahl(b.abgelehnt()));
    if (b.weitereAblehnungen > 0)
        text += u" Die Liste zeigt die ersten %1 abgelehnten Zeilen."_s.arg(
            zahl(ImportBericht::maxAblehnungen));
    // With the sources readable but nothing new, neither sentence is added and the line ends after
    // the counts.
    if (quellenUnlesbar)
        text += u" Mindestens eine Datei ist nicht lesbar (siehe Hinweise); so wird nicht "
                "importiert."_s;
    else if (importierbar(b, quellenUnlesbar))
        text += u" Mit „Importieren“ werden die neuen Zeilen übernommen."_s;
    return text;
}

QString wurdenImportiertText(qint64 zeilen)
{
    return zeilen == 1 ? u"1 Zeile wurde importiert."_s
                       : u"%1 Zeilen wurden importiert."_s.arg(zahl(zeilen));
}

QString importiertZeile(qint64 zeilen)
{
    return wurdenImportiertText(zeilen) +
           u" „Datei“ › „Letzten Import rückgängig machen“ nimmt den Import wieder heraus."_s;
}

} // namespace exchange
