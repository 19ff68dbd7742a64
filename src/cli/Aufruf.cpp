/*
 * Reads the arguments once from left to right into an Aufruf and supplies the German help texts.
 * The first free-standing argument has to be a known command and later ones become its values. An
 * option is checked against the command read so far, so a command's own options must come after
 * it. Every mistake found leaves through falsch as an Abbruch, so the caller never sees a
 * half-read Aufruf. Whether a command got the values it needs is not checked here, and
 * nichtErlaubt lets the caller refuse options that do not fit the chosen case.
 */
#include "cli/Aufruf.h"

#include "cli/Abbruch.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// A command added here also needs its options in optionenVon and its text in hilfeText; otherwise
// its options are refused and its help is the general one.
const QStringList befehle{u"report"_s, u"export"_s, u"calendar"_s, u"backup"_s, u"import"_s};

// The options each command takes, by their long name; all of them take a value but
// --dry-run.
QStringList optionenVon(const QString& befehl)
{
    // --pdf is missing from these lists because aufrufLesen has already renamed it to --output
    // when it looks here.
    if (befehl == u"report")
        return {u"--machine"_s, u"--year"_s, u"--month"_s, u"--output"_s, u"--kind"_s};
    if (befehl == u"export")
        return {u"--machine"_s, u"--year"_s,   u"--month"_s,
                u"--output"_s,  u"--format"_s, u"--kind"_s};
    if (befehl == u"calendar")
        return {u"--kind"_s, u"--output"_s};
    if (befehl == u"import")
        return {u"--dry-run"_s};
    // Reached by "backup", which takes no options of its own, and by the empty name while no
    // command has been read.
    return {};
}

// Because it never returns, callers need no else branch or return after it. The text passed in has
// to be a whole sentence, since the hint to the help is appended as a second one.
[[noreturn]] void falsch(const QString& text)
{
    throw Abbruch(FalscherAufruf, text + u" „kestrova --help“ beschreibt den Aufruf."_s);
}

// Reads a number from von to bis, both included; was names the expected thing in the message, such
// as "einen Monat".
int zahlLesen(const QString& option, const QString& wert, int von, int bis, const QString& was)
{
    static const QRegularExpression ziffern(u"^[0-9]{1,4}$"_s);
    bool ok = false;
    // The pattern lets one to four digits through, so toInt cannot overflow, and "-5" or "20245"
    // leave ok false. "03" is read as 3, while "13" for a month passes the pattern and fails the
    // range test.
    const int zahl = ziffern.match(wert).hasMatch() ? wert.toInt(&ok) : 0;
    // The user's own text is filled in last, so that a "%1" typed in it is not taken for a
    // placeholder.
    if (!ok || zahl < von || zahl > bis)
        falsch(u"%1 braucht %2 von %3 bis %4, nicht „%5“."_s.arg(option, was)
                   .arg(von)
                   .arg(bis)
                   .arg(wert));
    return zahl;
}

} // namespace

Aufruf aufrufLesen(const QStringList& argumente)
{
    Aufruf aufruf;
    bool optionenZuEnde = false;
    for (qsizetype i = 0; i < argumente.size(); ++i) {
        const QString& argument = argumente[i];
        // A lone "-" counts as a value, and after "--" everything does: "import -- -alt.csv" gives
        // the command import and the value "-alt.csv".
        if (optionenZuEnde || !argument.startsWith(u'-') || argument == u"-") {
            if (aufruf.befehl.isEmpty()) {
                if (!befehle.contains(argument))
                    falsch(u"Den Befehl „%1“ gibt es nicht."_s.arg(argument));
                aufruf.befehl = argument;
            } else {
                aufruf.werte << argument;
            }
            continue;
        }
        if (argument == u"--") {
            optionenZuEnde = true;
            continue;
        }
        // Help and version only set a flag and reading goes on, so a mistake further along is
        // still reported as one.
        if (argument == u"-h" || argument == u"--help") {
            aufruf.hilfe = true;
            continue;
        }
        if (argument == u"--version") {
            aufruf.version = true;
            continue;
        }
        QString name = argument;
        std::optional<QString> wert;
        // Only the first "=" separates, so a value may contain more of them: "--output=a=b.pdf"
        // gives the name --output and the value "a=b.pdf".
        if (const qsizetype gleich = argument.indexOf(u'='); gleich > 0) {
            name = argument.left(gleich);
            wert = argument.mid(gleich + 1);
        }
        // Renamed before any check, so --pdf and --output together count as the same option given
        // twice, and gesetzt only ever holds --output.
        if (name == u"--pdf")
            name = u"--output"_s;
        const bool schalter = name == u"--dry-run";
        // --config is accepted anywhere. Before the command the option list is empty, so any other
        // option that reaches this point is refused, with a message of its own for that case.
        if (name != u"--config" && !optionenVon(aufruf.befehl).contains(name)) {
            if (aufruf.befehl.isEmpty())
                falsch(
                    u"Die Option „%1“ gehört zu keinem Befehl oder steht vor ihm."_s.arg(argument));
            falsch(u"Die Option „%1“ gibt es für „%2“ nicht."_s.arg(argument, aufruf.befehl));
        }
        // wert is also set for "--dry-run=", where the value is empty, so that form is refused
        // too.
        if (schalter && wert)
            falsch(u"Die Option „%1“ nimmt keinen Wert."_s.arg(name));
        if (!schalter && !wert) {
            if (i + 1 >= argumente.size())
                falsch(u"Der Option „%1“ fehlt ihr Wert."_s.arg(name));
            // The next argument is taken as the value even if it begins with "-", and moving i on
            // keeps the loop from reading it a second time.
            wert = argumente[++i];
        }
        if (aufruf.gesetzt.contains(name))
            falsch(u"Die Option „%1“ steht zweimal da."_s.arg(name));
        aufruf.gesetzt << name;
        // Catches "--year=" as well as an empty argument. An empty text in the Aufruf therefore
        // means that the option was not given.
        if (!schalter && wert->isEmpty())
            falsch(u"Der Option „%1“ fehlt ihr Wert."_s.arg(name));
        // Past the checks above, every option but the switch has a value, so *wert can be read.
        // Format and kind are lowered, so "CSV" equals "csv"; whether such a value exists is not
        // tested here.
        if (name == u"--config")
            aufruf.config = *wert;
        else if (name == u"--machine")
            aufruf.maschine = *wert;
        else if (name == u"--year")
            aufruf.jahr = zahlLesen(name, *wert, 1900, 2999, u"ein Jahr"_s);
        else if (name == u"--month")
            aufruf.monat = zahlLesen(name, *wert, 1, 12, u"einen Monat"_s);
        else if (name == u"--output")
            aufruf.ausgabe = *wert;
        else if (name == u"--format")
            aufruf.format = wert->toLower();
        else if (name == u"--kind")
            aufruf.terminart = wert->toLower();
        else if (name == u"--dry-run")
            aufruf.probelauf = true;
    }
    // Can only be tested after the loop, because --month may stand before --year: "--month 3
    // --year 2024" is valid.
    if (aufruf.monat && !aufruf.jahr)
        falsch(u"--month gilt nur zusammen mit --year."_s);
    return aufruf;
}

void nichtErlaubt(const Aufruf& aufruf, const QStringList& optionen, const QString& wofuer)
{
    // The names must be the long ones kept in gesetzt, so --output also covers --pdf. The first
    // match in the order of optionen is the one named in the message.
    for (const QString& option : optionen)
        if (aufruf.hat(option))
            falsch(u"Die Option „%1“ gilt nicht für %2."_s.arg(option, wofuer));
}

// The raw strings are returned exactly as written, with their line breaks and indentation. A
// closing parenthesis directly before a double quote would end the text early.
QString hilfeText(const QString& befehl)
{
    if (befehl == u"report")
        return uR"(Aufruf: kestrova report ART [--machine IDENT] [--year JJJJ [--month M]] --pdf DATEI

Druckt einen Report so, wie das Programm ihn druckt, als PDF-Datei. Die Report-Projekte
kommen aus dem Arbeitsverzeichnis, sonst die eingebauten (wie im Programm).

Arten:
  0  Monatsübersicht einer Maschine    --machine; --year: nur dieses Jahr
  1  Monatsauswertung einer Maschine   --machine; --year und --month (sonst der laufende Monat)
  2  Variable Kosten einer Maschine    --machine
  4  Stammdaten einer Maschine         --machine
  5  Fällige Termine                   --kind (siehe „kestrova calendar --help“)
  6  Historie einer Maschine           --machine
  7  Stammdatenliste aller Maschinen
  8  Maschinenpark-Kosten              alle Daten; --year: ein Jahr; --year und --month: ein Monat

Optionen:
  --machine IDENT        die Maschine (Ident-Nummer)
  --year JJJJ            das Jahr
  --month M              der Monat (1 bis 12), nur mit --year
  --kind ART             bei Art 5: welche Termine
  --pdf DATEI            die PDF-Datei (--output DATEI ist dasselbe)
  -h, --help             diese Hilfe

Hat die Maschine nichts zu drucken, lehnt kestrova ab wie der Knopf im Programm
(Rückgabewert 5). Art 8 legt wie das Programm das Diagramm „Fuhrpks~.wmf“ im
Arbeitsverzeichnis ab; Art 5 und 8 füllen ihre Arbeitstabellen (Termine.DB, KfzFuKst.db).)"_s;
    // For --kind this text and the one for report point to the calendar help, so the list of kinds
    // has to be maintained only there.
    if (befehl == u"export")
        return uR"(Aufruf: kestrova export TABELLE [--machine IDENT] [--year JJJJ [--month M]] --output DATEI [--format csv|xlsx]

Schreibt eine Tabelle mit den Spalten und Spaltentiteln, die das Programm zeigt (auch die in
den Einstellungen umbenannten Kostenarten), als CSV-Datei (Semikolon, UTF-8) oder
Excel-Arbeitsmappe.

Tabellen:
  maschinen   die Stammdaten               --machine: nur diese Maschine
  kosten      die variablen Kosten         --machine; --year/--month nach dem Belegdatum
  monate      die Monatszeilen             --machine; --year/--month nach Auswertungsmonat
  historie    die Historie                 --machine; --year/--month nach dem Datum
  termine     die fälligen Termine         --kind (siehe „kestrova calendar --help“)
  fuhrpark    die Maschinenpark-Kosten     --year, --year und --month (sonst alle Daten)
Ohne --machine: alle Maschinen.

Optionen:
  --output DATEI         die Datei
  --format csv|xlsx      das Format; ohne: nach der Endung der Datei (.csv, .xlsx)
  -h, --help             diese Hilfe)"_s;
    if (befehl == u"calendar")
        return uR"(Aufruf: kestrova calendar [--kind ART] --output DATEI.ics

Schreibt die fälligen Termine, wie das Fenster „Termine“ sie listet, als iCalendar-Datei:
ein ganztägiger Termin je fälligem Termin einer Maschine, mit ihrem Standort. Eine erneut
geschriebene Datei ersetzt die Termine im Kalender, statt sie zu verdoppeln.

Arten (--kind):
  alle (ohne --kind), tuev, uvv, wartung-klein, wartung-gross, betriebsstunden,
  frei1, frei2, frei3 (die freien Termine mit den Namen aus den Einstellungen)

Optionen:
  --kind ART             welche Termine
  --output DATEI         die Kalenderdatei
  -h, --help             diese Hilfe)"_s;
    if (befehl == u"backup")
        return uR"(Aufruf: kestrova backup create
       kestrova backup verify DATEI

create  sichert die Daten wie das Fenster „Datensicherung“ in den Sicherungsordner
        (<Installation>/Sicherung oder den dort gewählten) und gibt die Datei aus.
verify  prüft eine Datensicherung; eine beschädigte gibt Rückgabewert 7.)"_s;
    if (befehl == u"import")
        return uR"(Aufruf: kestrova import [--dry-run] ORDNER
       kestrova import [--dry-run] DATEI.csv...

Importiert wie „Datei“ › „Daten importieren…“ den Ordner der alten Daten (Tabellen und
CSV-Dateien darin) oder einzelne CSV-Dateien, in einer Transaktion, und gibt den Bericht
aus (je Tabelle gelesen, neu, vorhanden, abgelehnt; die abgelehnten Zeilen).

Optionen:
  --dry-run              nur der Probelauf: liest und prüft, schreibt nichts
  -h, --help             diese Hilfe

Rückgabewert 7: der Probelauf lehnt Zeilen ab, oder eine Datei ist nicht lesbar (dann wird
auch nicht importiert). Abgelehnte Zeilen hindern den Import nicht; er übernimmt die neuen.)"_s;
    // Reached for an empty name and for one without a text of its own. The return values listed
    // here mirror the enum Rueckgabe and have to change together with it.
    return uR"(Aufruf: kestrova [--config DATEI] BEFEHL [OPTIONEN]

Der Maschinenpark ohne Bildschirm, für die Shell und für cron: Reports als PDF, Tabellen als
CSV oder Excel, die fälligen Termine als Kalender, Datensicherungen und der Import. Die Daten
sind die des Programms (Aliase Kestrova und KestrovaPriv).

Befehle:
  report ART             einen Report als PDF (Arten 0, 1, 2, 4, 5, 6, 7, 8)
  export TABELLE         eine Tabelle als CSV- oder Excel-Datei
  calendar               die fälligen Termine als iCalendar-Datei (.ics)
  backup create          eine Datensicherung anlegen
  backup verify DATEI    eine Datensicherung prüfen
  import ORDNER|DATEI... Daten importieren (--dry-run: nur der Probelauf)

Optionen:
  --config DATEI         die Engine-Konfiguration (sonst $KESTROVA_ENGINE_CONFIG, dann
                         ~/.config/kestrova/engine.ini)
  -h, --help             diese Hilfe; „kestrova BEFEHL --help“ beschreibt einen Befehl
  --version              die Version

Rückgabewerte:
  0  erledigt
  1  ein anderer Fehler (z. B. die Datendatei ist beschädigt)
  2  falscher Aufruf (unbekannter Befehl oder Option, fehlender Wert, falsches Jahr)
  3  Konfiguration (Alias nicht eingerichtet, Datenordner fehlt)
  4  die Daten sind gesperrt: das Programm oder ein anderer schreibt gerade
  5  nicht gefunden (Maschine, Report-Art, Tabelle; nichts zu drucken)
  6  die Ausgabedatei lässt sich nicht schreiben
  7  eine Prüfung ist fehlgeschlagen (Sicherung beschädigt, Import lehnt Zeilen ab)
Jeder Fehler nennt seinen Grund in einer Zeile auf der Fehlerausgabe.)"_s;
}

} // namespace cli
