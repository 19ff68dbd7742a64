/*
 * Enforces what must hold when machine and cost line records are inserted, stored or deleted,
 * through handlers that RegelnBinden hangs on the two tables. A posted cost line passes three of
 * them: it is checked and completed first, the hour meter is raised while it is being stored, and
 * the appointment question follows afterwards. Deleting a machine takes its detail rows along; the
 * counts for the question beforehand use the same test for history rows. Messages go through
 * dbui::dialogs(), and the main window is optional: without one, the steps that need it are
 * skipped.
 */
#include "data/Regeln.h"

#include "data/DataMod.h"
#include "data/Kinds.h"
#include "data/Kostenzeile.h"
#include "dbui/Dialogs.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Table.h"

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

namespace data {

namespace {

void fehler(const QString& text)
{
    dbui::dialogs().message(MessageKind::Error, text, {Button::Ok});
}

bool leer(const engine::Table& table, const QString& field)
{
    return table.fieldByName(field)->asString().isEmpty();
}

// Lookup lists grow with every new name a machine is stored with; the row is posted at once.
void listeErgaenzen(engine::Table& liste, const QString& feld, const QString& text)
{
    // An empty text or a name already in the list adds nothing, so storing a machine again makes
    // no duplicates.
    if (text.isEmpty() || liste.findKey({text}))
        return;
    liste.insert();
    liste.fieldByName(feld)->setAsString(text);
    liste.post();
}

} // namespace

void TTblMainBeforePost(TDataModule1& dm, engine::Table& table)
{
    THauptFormularSchnittstelle* fenster = dm.hauptFormular();
    if (leer(table, u"IdentNummer"_s)) {
        fehler(u"Bitte geben Sie unbedingt eine Indentifikationsnummer ein oder brechen Sie die "
               "Eingabe ab (X-Symboltaste)"_s);
        if (fenster) {
            fenster->zeigeStammdaten();
            fenster->fokusIdentNr();
        }
        // The user has already been told why; the throw leaves the handler before the lookup lists
        // are touched.
        throw engine::SilentAbort();
    }
    // The group and location texts come from the window, so without one there is nothing to add to
    // the lists.
    if (!fenster)
        return;
    listeErgaenzen(*dm.TTblGruppe, u"Gruppe"_s, fenster->gruppeText());
    listeErgaenzen(*dm.TblStandort, u"Standort"_s, fenster->standortText());
}

namespace {

QString historienNummer(const QString& ident)
{
    // History rows carry only this prefix: "AB-1234567-89" and "AB-1234567-90" both give
    // "AB-1234567", so their rows cannot be told apart.
    return ident.left(10);
}

// The history rows of a machine unless another machine shares the ten characters they carry.
bool historieGehoertNurIhr(TDataModule1& dm, const QString& ident)
{
    // The count includes the machine itself, so 1 means that no other shares the prefix. This
    // holds only while the machine is still stored: asked after the delete, a count of 1 could be
    // another machine, whose history would then be lost.
    engine::Table& maschine = *dm.TTblMain;
    return maschine.database()->countWhereStartsWith(maschine.tableName(), u"IdentNummer"_s,
                                                     historienNummer(ident)) <= 1;
}

} // namespace

MaschinenDetails MaschinenDetailsZaehlen(TDataModule1& dm)
{
    MaschinenDetails details;
    engine::Table& maschine = *dm.TTblMain;
    // With no current machine all counts stay 0.
    if (!maschine.isActive() || maschine.isEmpty())
        return details;
    const QString ident = maschine.fieldByName(u"IdentNummer"_s)->asString();
    engine::Database& db = *maschine.database();
    details.kostenzeilen =
        db.countWhereEqual(dm.TTblVarKosten->tableName(), u"IdentNummer"_s, ident);
    details.monatsauswertungen =
        db.countWhereEqual(dm.TTblMonatKosten->tableName(), u"IdentNummer"_s, ident);
    // For a shared prefix the count stays 0, so the question does not announce history rows that
    // TTblMainBeforeDelete will leave in place.
    if (historieGehoertNurIhr(dm, ident))
        details.historieneintraege =
            db.countWhereEqual(dm.TTblHistorie->tableName(), u"KfzNr"_s, historienNummer(ident));
    return details;
}

QString MaschineLoeschenFrage(const MaschinenDetails& details)
{
    QStringList teile;
    auto anzahl = [&teile](qint64 n, const QString& eins, const QString& mehrere) {
        if (n > 0)
            teile << QString::number(n) + u' ' + (n == 1 ? eins : mehrere);
    };
    anzahl(details.kostenzeilen, u"Kostenzeile"_s, u"Kostenzeilen"_s);
    anzahl(details.monatsauswertungen, u"Monatsauswertung"_s, u"Monatsauswertungen"_s);
    anzahl(details.historieneintraege, u"Historieneintrag"_s, u"Historieneinträgen"_s);
    if (teile.isEmpty())
        return u"Möchten Sie diese Maschine wirklich löschen."_s;
    // The last part is taken off to be joined with "und", the others with commas: one cost line
    // and two history rows give "1 Kostenzeile und 2 Historieneinträgen", a single part stands
    // alone.
    QString liste = teile.takeLast();
    if (!teile.isEmpty())
        liste = teile.join(u", "_s) + u" und "_s + liste;
    return u"Möchten Sie diese Maschine mit "_s + liste + u" wirklich löschen."_s;
}

void TTblMainBeforeDelete(TDataModule1& dm, engine::Table& table)
{
    const QString ident = table.fieldByName(u"IdentNummer"_s)->asString();
    // An empty number would match detail rows that have no number themselves and delete those.
    if (ident.isEmpty())
        return;
    // A detail row left in edit mode could still be posted after its machine is gone.
    for (engine::Table* detail : {dm.TTblVarKosten, dm.TTblHistorie, dm.TTblMonatKosten})
        if (detail->isActive() && detail->isEditing())
            detail->cancel();
    engine::Database& db = *table.database();
    db.deleteWhereEqual(dm.TTblVarKosten->tableName(), u"IdentNummer"_s, ident);
    db.deleteWhereEqual(dm.TTblMonatKosten->tableName(), u"IdentNummer"_s, ident);
    if (historieGehoertNurIhr(dm, ident))
        db.deleteWhereEqual(dm.TTblHistorie->tableName(), u"KfzNr"_s, historienNummer(ident));
}

void TTblVarKostenBeforeInsert(TDataModule1& dm, engine::Table&)
{
    if (THauptFormularSchnittstelle* fenster = dm.hauptFormular())
        fenster->kostenSichtAlle();
}

void TTblVarKostenBeforePost(TDataModule1& dm, engine::Table& table)
{
    THauptFormularSchnittstelle* fenster = dm.hauptFormular();
    // Refuses the post in any case; the window, if there is one, first moves the focus to the
    // column at fault.
    auto ablehnen = [fenster](const QString& spalte) {
        if (fenster)
            fenster->fokusKostenSpalte(spalte);
        throw engine::SilentAbort();
    };
    const Kostenzeile zeile = KostenzeileLesen(table);
    const Kostenzeilenmangel mangel = KostenzeilePruefen(zeile);
    if (mangel != Kostenzeilenmangel::Keiner) {
        fehler(KostenzeilenMeldung(mangel));
        ablehnen(KostenzeilenSpalte(mangel));
    }
    if (leer(table, u"Betriebsstunden"_s) &&
        dbui::dialogs().message(
            MessageKind::Confirmation,
            u"Möchten Sie bei diesem Kostendatensatz keine Betriebsstunden eingeben"_s,
            {Button::Yes, Button::No}) == Button::Yes)
        ablehnen(u"Betriebsstunden"_s);

    // Year and month are overwritten from the voucher date at each accepted post, so they follow a
    // changed date; a refused line does not get this far.
    table.fieldByName(u"Jahr"_s)->setAsString(KostenzeilenJahr(zeile.belegDatum));
    table.fieldByName(u"Monat"_s)->setAsString(KostenzeilenMonat(zeile.belegDatum));
}

void TTblVarKostenBeimSpeichern(TDataModule1& dm, engine::Table& table)
{
    // The meter of a machine nobody is editing rises in the line's own transaction; a machine
    // being edited gets the reading into its record, posted with it below.
    if (leer(table, u"Betriebsstunden"_s) || dm.TTblMain->isEditing())
        return;
    // The machine is found by the number in the line, not by the current row of TTblMain.
    BetriebsstundenAnheben(*dm.TTblMain->database(),
                           table.fieldByName(u"IdentNummer"_s)->asString(),
                           table.fieldByName(u"Betriebsstunden"_s)->asFloat());
}

void TTblVarKostenAfterPost(TDataModule1& dm, engine::Table& table)
{
    // everything of the posted line is read before the machine is posted
    const bool mitStunden = !leer(table, u"Betriebsstunden"_s);
    const double stunden = table.fieldByName(u"Betriebsstunden"_s)->asFloat();
    const QString code = table.fieldByName(u"TerminKz"_s)->asString();
    engine::Table& maschine = *dm.TTblMain;
    engine::Field* maschinenStunden = maschine.fieldByName(u"Betriebsstunden"_s);
    // a machine being edited takes the reading here; any other has it from the store already
    if (mitStunden && StundenSteigen(maschinenStunden->value(), stunden)) {
        // This post stores whatever else is pending in the machine record too, and
        // TTblMainBeforePost applies to it as to any other.
        maschine.edit();
        maschinenStunden->setAsFloat(stunden);
        maschine.post();
    }

    THauptFormularSchnittstelle* fenster = dm.hauptFormular();
    // the question only makes sense when there is a window to roll the appointment forward
    if (code.isEmpty() || !fenster)
        return;
    // A code without a known appointment kind ends here without a question.
    const Terminart* art = TerminartZumCode(code);
    if (!art)
        return;
    // The window is asked for a name only for a free appointment, as freierTerminName takes 1 to
    // 3; the other kinds have `frei` at 0 and pass an empty text.
    const QString frage =
        FortschreibenFrage(*art, art->frei > 0 ? fenster->freierTerminName(art->frei) : QString());
    if (dbui::dialogs().message(MessageKind::Confirmation, frage, {Button::Yes, Button::No}) ==
        Button::Yes)
        fenster->terminFortschreiben(art->code);
}

// The handlers keep a plain pointer to `dm`, so it must live as long as they can be called.
// Raising the meter belongs in whileStoring, inside the line's transaction; the question to the
// user belongs in afterPost, where no transaction waits for the answer.
void RegelnBinden(TDataModule1& dm)
{
    TDataModule1* m = &dm;
    dm.TTblMain->beforePost = [m](engine::Table& t) { TTblMainBeforePost(*m, t); };
    dm.TTblMain->beforeDelete = [m](engine::Table& t) { TTblMainBeforeDelete(*m, t); };
    dm.TTblVarKosten->beforeInsert = [m](engine::Table& t) { TTblVarKostenBeforeInsert(*m, t); };
    dm.TTblVarKosten->beforePost = [m](engine::Table& t) { TTblVarKostenBeforePost(*m, t); };
    dm.TTblVarKosten->afterPost = [m](engine::Table& t) { TTblVarKostenAfterPost(*m, t); };
    dm.TTblVarKosten->whileStoring = [m](engine::Table& t) { TTblVarKostenBeimSpeichern(*m, t); };
}

} // namespace data
