#include "exchange/paradox/StromLeser.h"

#include "engine/Errors.h"
#include "exchange/paradox/Strom.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace exchange::pxstrom {

char rahmenArt(QByteArrayView kopf, quint32& laenge)
{
    if (kopf.size() < rahmenKopf)
        throw Kaputt{};
    laenge = qFromLittleEndian<quint32>(kopf.data() + 1);
    if (laenge > rahmenHoechstens)
        throw Kaputt{};
    return kopf[0];
}

QString Leser::text(qsizetype laenge)
{
    if (laenge < 0 || pos_ + laenge > daten_.size())
        throw Kaputt{};
    const QString s = QString::fromUtf8(daten_.sliced(pos_, laenge));
    pos_ += laenge;
    return s;
}

void Empfang::zuruecksetzen()
{
    *this = Empfang();
}

char Empfang::rahmen(char art, QByteArray nutzlast)
{
    // the rows of the last frame point into rahmen_, which is about to go
    zeilen_.setzen({});
    rahmen_ = std::move(nutzlast);
    Leser r;
    r.setzen(rahmen_);
    switch (art) {
    case kopf:
        kopfLesen(r);
        break;
    case hinweis:
        hinweise_ << r.rest();
        break;
    case zeilen:
        if (!kopfGelesen_)
            throw Kaputt{};
        zeilen_.setzen(rahmen_);
        break;
    case ende:
        if (r.zahl<quint32>() != quint32(nummer_))
            throw Kaputt{};
        break;
    case fehler:
        throw Meldung{r.rest()};
    default:
        throw Kaputt{};
    }
    return art;
}

void Empfang::kopfLesen(Leser& r)
{
    r.zahl<quint32>(); // record count of the header; the end frame confirms the rows
    r.zahl<quint16>();
    const int anzahl = r.zahl<quint16>();
    for (int i = 0; i < anzahl; ++i) {
        QuellFeld f;
        const int typ = r.zahl<quint8>();
        if (typ > int(engine::FieldType::Memo))
            throw Kaputt{};
        f.typ = engine::FieldType(typ);
        f.groesse = r.zahl<quint16>();
        f.name = r.text(r.zahl<quint16>());
        felder_.append(f);
    }
    kopfGelesen_ = true;
}

void Empfang::zeileLesen(QVariantList& werte)
{
    nummer_ = zeilen_.zahl<quint32>();
    werte.resize(felder_.size());
    for (qsizetype i = 0; i < felder_.size(); ++i) {
        if (zeilen_.zahl<quint8>() == 0) {
            werte[i] = QVariant();
            continue;
        }
        switch (felder_[i].typ) {
        case engine::FieldType::Text:
        case engine::FieldType::Memo:
            werte[i] = zeilen_.text(zeilen_.zahl<quint32>());
            break;
        case engine::FieldType::Date:
            werte[i] = QDate::fromJulianDay(zeilen_.zahl<qint64>());
            break;
        case engine::FieldType::Money:
        case engine::FieldType::Number:
            werte[i] = zeilen_.zahl<double>();
            break;
        case engine::FieldType::Integer:
            werte[i] = qlonglong(zeilen_.zahl<qint64>());
            break;
        case engine::FieldType::Logical:
            werte[i] = zeilen_.zahl<quint8>() != 0;
            break;
        }
    }
}

Inhalt stromLesen(QByteArrayView bytes)
{
    const auto beschaedigt = [] {
        return engine::DatabaseError(u"Die Ausgabe des Lesehilfsprogramms ist beschädigt."_s);
    };
    Empfang empfang;
    Inhalt inhalt;
    try {
        if (!bytes.startsWith(QByteArrayView(kennung, sizeof kennung)))
            throw Kaputt{};
        qsizetype pos = sizeof kennung;
        bool amEnde = false;
        while (!amEnde) {
            if (bytes.size() - pos < rahmenKopf)
                throw engine::DatabaseError(
                    u"Die Ausgabe des Lesehilfsprogramms bricht mitten in der Tabelle ab."_s);
            quint32 laenge = 0;
            const char art = rahmenArt(bytes.sliced(pos, rahmenKopf), laenge);
            if (bytes.size() - pos - rahmenKopf < qsizetype(laenge))
                throw engine::DatabaseError(
                    u"Die Ausgabe des Lesehilfsprogramms bricht mitten in der Tabelle ab."_s);
            // rows and the end only after the head, as the program reads them
            if (!empfang.kopfGelesen() && (art == zeilen || art == ende))
                throw Kaputt{};
            empfang.rahmen(art, bytes.sliced(pos + rahmenKopf, laenge).toByteArray());
            pos += rahmenKopf + qsizetype(laenge);
            while (!empfang.zeilenFertig()) {
                QVariantList werte;
                empfang.zeileLesen(werte);
                inhalt.zeilen.append(werte);
            }
            amEnde = art == ende;
        }
        if (pos != bytes.size())
            throw Kaputt{};
    } catch (const Kaputt&) {
        throw beschaedigt();
    } catch (const Meldung& m) {
        throw engine::DatabaseError(m.text);
    }
    inhalt.felder = empfang.felder();
    inhalt.hinweise = empfang.hinweise();
    return inhalt;
}

} // namespace exchange::pxstrom
