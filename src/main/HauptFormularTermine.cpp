// Rolling a machine's appointment forward by its interval.

#include "main/HauptFormular.h"

#include "data/DataMod.h"
#include "data/Globals.h"
#include "dbui/Dialogs.h"
#include "dbui/controls/DBEdit.h"
#include "main/StammdatenSeite.h"
#include "main/Terminfortschreibung.h"

#include <QLabel>
#include <cmath>

using namespace Qt::StringLiterals;
using dbui::Button;
using dbui::MessageKind;

namespace {

// Moves one appointment of the current machine on by the interval from the settings and saves the
// record. A call names the appointment by its edit or by a short code; both end in
// NchstenTermin1Click, which takes the edit's position in the list of appointment edits as the
// index into a table of these entries. Dates go through NaechstenTerminBerechnen, while the
// operating-hours limit is a plain sum. The edits, the table and the codes must therefore keep the
// same order.
struct Termin {
    // Field of the main table that holds the value to be moved on.
    QString feld;
    // Field of the general settings that holds the matching interval.
    QString intervall;
    QString art; // empty: the operating-hours limit
    QString erfolg;
    QString fehler;
};

// One text for two causes, a missing value and a missing interval, because the caller tests both
// in one condition.
QString fehlerText(const QString& was)
{
    return u"Terminfortschreibung nicht möglich - Sie haben entweder keinen "_s + was +
           u" eingetragen"_s +
           u" oder kein entsprechendes Terminintervall im Einstellungen-Formular definiert."_s;
}

} // namespace

// Changes datum in place. An unknown art returns early and leaves the date as it was, so the
// caller gets no sign of it.
void THauptFormular::NaechstenTerminBerechnen(QDate& datum, const QString& art)
{
    static const QHash<QString, QString> intervalle{
        {u"TÜV"_s, u"TÜVTIntervall"_s},
        {u"UVV"_s, u"UVVTIntervall"_s},
        {u"WartungKlein"_s, u"WartungKleinTIntervall"_s},
        {u"WartungGross"_s, u"WartungGrossTIntervall"_s},
        {u"FreierTermin1"_s, u"FreierT1Intervall"_s},
        {u"FreierTermin2"_s, u"FreierT2Intervall"_s},
        {u"FreierTermin3"_s, u"FreierT3Intervall"_s}};
    const auto it = intervalle.constFind(art);
    if (it == intervalle.constEnd())
        return;
    // The interval is read as a whole number of months.
    const int monate = int(DataModule1->TTblEinstellungenAllgem->fieldByName(*it)->asInteger());
    datum = naechsterTermin(datum, monate);
}

void THauptFormular::NchstenTermin1Click()
{
    if (NurLeserechte) {
        dbui::dialogs().message(MessageKind::Information, nurLeserechteText(), {Button::Ok});
        return;
    }
    const QList<dbui::DBEdit*> edits = stammdaten_->terminEdits();
    // A popup target that is no DBEdit becomes null in the cast and is not found, so the command
    // ends quietly.
    const int index = edits.indexOf(qobject_cast<dbui::DBEdit*>(stammdaten_->popupZiel()));
    if (index < 0)
        return;
    auto frei = [this](int n) { return stammdaten_->LabelFreierTermin(n)->text(); };
    // Built anew on each call, because the names of the three free appointments come from labels
    // whose text can change. The row order is the index: 0 is the TÜV date, 4 the operating hours,
    // 5 to 7 the free appointments.
    const QList<Termin> termine{
        {u"TÜVTermin"_s, u"TÜVTIntervall"_s, u"TÜV"_s, u"TÜV-Termin erfolgreich fortgeschrieben."_s,
         fehlerText(u"TÜV-Termin"_s)},
        {u"UVVTermin"_s, u"UVVTIntervall"_s, u"UVV"_s, u"UVV Termin erfolgreich fortgeschrieben."_s,
         fehlerText(u"UVV Termin"_s)},
        {u"WartungKleinTermin"_s, u"WartungKleinTIntervall"_s, u"WartungKlein"_s,
         u"Kleine Wartungstermin erfolgreich fortgeschrieben."_s,
         fehlerText(u"Kl. Wartungstermin"_s)},
        {u"WartungGrossTermin"_s, u"WartungGrossTIntervall"_s, u"WartungGross"_s,
         u"Große Wartungstermin erfolgreich fortgeschrieben."_s,
         fehlerText(u"Gr. Wartungstermin"_s)},
        {u"BetriebsstundenTermin"_s, u"BetriebsstundenTIntervall"_s, QString(),
         u"Betriebsstunden erfolgreich fortgeschrieben."_s, fehlerText(u"Betriebsstundentermin"_s)},
        {u"FreierTermin1"_s, u"FreierT1Intervall"_s, u"FreierTermin1"_s,
         frei(1) + u" erfolgreich fortgeschrieben."_s, fehlerText(frei(1))},
        {u"FreierTermin2"_s, u"FreierT2Intervall"_s, u"FreierTermin2"_s,
         frei(2) + u" erfolgreich fortgeschrieben."_s, fehlerText(frei(2))},
        {u"FreierTermin3"_s, u"FreierT3Intervall"_s, u"FreierTermin3"_s,
         frei(3) + u" erfolgreich fortgeschrieben."_s, fehlerText(frei(3))}};
    const Termin& t = termine[index];

    engine::Table* main = DataModule1->TTblMain;
    engine::Field* feld = main->fieldByName(t.feld);
    engine::Field* intervall = DataModule1->TTblEinstellungenAllgem->fieldByName(t.intervall);
    // Tested before the record is put into edit mode, so a refusal leaves it unchanged.
    if (feld->asString().isEmpty() || intervall->asString().isEmpty()) {
        dbui::dialogs().message(MessageKind::Warning, t.fehler, {Button::Ok});
        return;
    }
    if (!t.art.isEmpty()) {
        QDate datum = feld->asDate();
        NaechstenTerminBerechnen(datum, t.art); // an impossible date fails before the edit
        // A record already being edited stays in that state, so entries typed before are kept and
        // saved along with the new date by the post below.
        if (!main->isEditing())
            main->edit();
        feld->setAsDate(datum);
    } else {
        // both rounded to whole hours, halves to even
        const double summe = std::nearbyint(feld->asFloat()) + std::nearbyint(intervall->asFloat());
        if (!main->isEditing())
            main->edit();
        // Each part is rounded by itself: 1250.5 and 250.5 become 1250 + 250 = 1500, whereas their
        // unrounded sum is 1501.
        feld->setAsFloat(summe);
    }
    main->post();
    dbui::dialogs().message(MessageKind::Information, t.erfolg, {Button::Ok});
}

// The edit must be stored first, since NchstenTermin1Click takes no argument and reads its target
// from there.
void THauptFormular::terminFortschreiben(QWidget* edit)
{
    stammdaten_->setPopupZiel(edit);
    NchstenTermin1Click();
}

void THauptFormular::terminFortschreiben(const QString& code)
{
    // the codes in the order of the appointment edits
    static const QStringList codes{u"TUV"_s, u"UVV"_s, u"KLW"_s, u"GRW"_s,
                                   u"BST"_s, u"FT1"_s, u"FT2"_s, u"FT3"_s};
    // An unknown code gives -1 and nothing happens. "BST" gives 4, the fifth edit, and so leads to
    // the operating-hours branch.
    const qsizetype index = codes.indexOf(code);
    if (index >= 0)
        terminFortschreiben(stammdaten_->terminEdits().at(index));
}
