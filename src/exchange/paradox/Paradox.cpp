#include "exchange/paradox/Paradox.h"

#include "engine/Errors.h"
#include "exchange/paradox/Strom.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <cstring>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

namespace ps = pxstrom;

// How long the helper may stay silent before it counts as hung.
constexpr int antwortFrist = 120'000;

QString helferPfad()
{
    const QString daneben = QCoreApplication::applicationDirPath() + u"/kestrova-pxread"_s;
    if (QFileInfo(daneben).isExecutable())
        return daneben;
    const QString umgebung = qEnvironmentVariable("KESTROVA_PXREAD");
    if (!umgebung.isEmpty())
        return umgebung;
    return QString::fromUtf8(KESTROVA_PXREAD_BAUPFAD);
}

// Reads the values of one frame's payload; any read past its end marks the stream as garbled.
class Leser {
public:
    void setzen(QByteArrayView daten)
    {
        daten_ = daten;
        pos_ = 0;
    }
    bool fertig() const { return pos_ >= daten_.size(); }

    template <typename T> T zahl()
    {
        T v{};
        if (pos_ + qsizetype(sizeof v) > daten_.size())
            throw Kaputt{};
        std::memcpy(&v, daten_.data() + pos_, sizeof v);
        pos_ += sizeof v;
        return qFromLittleEndian(v);
    }
    QString text(qsizetype laenge)
    {
        if (laenge < 0 || pos_ + laenge > daten_.size())
            throw Kaputt{};
        const QString s = QString::fromUtf8(daten_.sliced(pos_, laenge));
        pos_ += laenge;
        return s;
    }
    QString rest() { return text(daten_.size() - pos_); }

    struct Kaputt {};

private:
    QByteArrayView daten_;
    qsizetype pos_ = 0;
};

class ParadoxTabelle final : public QuellTabelle {
public:
    explicit ParadoxTabelle(const QString& datei) : datei_(datei) { starten(); }
    ~ParadoxTabelle() override { beenden(); }

    QString tabellenName() const override { return QFileInfo(datei_).fileName(); }
    QString datei() const override { return datei_; }
    const QList<QuellFeld>& felder() const override { return felder_; }
    QStringList hinweise() const override { return hinweise_; }
    qint64 zeilenNummer() const override { return nummer_; }

    bool naechsteZeile(QVariantList& werte) override
    {
        if (!prozess_)
            throw fehler(u"Das Lesen wurde nach einem Fehler abgebrochen."_s);
        try {
            while (zeilen_.fertig()) {
                if (amEnde_)
                    return false;
                rahmenLesen();
            }
            zeileLesen(werte);
            return true;
        } catch (const Leser::Kaputt&) {
            beenden();
            throw fehler(u"Die Ausgabe des Lesehilfsprogramms ist beschädigt."_s);
        } catch (...) {
            beenden();
            throw;
        }
    }

    void zurueck() override
    {
        beenden();
        starten();
    }

private:
    engine::DatabaseError fehler(const QString& grund) const
    {
        return engine::DatabaseError(
            u"Die Tabelle „%1“ konnte nicht gelesen werden: %2"_s.arg(tabellenName(), grund));
    }

    void starten()
    {
        try {
            helferStarten();
        } catch (...) {
            beenden();
            throw;
        }
    }

    void helferStarten()
    {
        puffer_.clear();
        pos_ = 0;
        nummer_ = 0;
        amEnde_ = false;
        zeilen_.setzen({});
        felder_.clear();
        hinweise_.clear();

        if (!QFileInfo(datei_).isFile())
            throw fehler(u"Die Datei ist nicht vorhanden."_s);
        const QString helfer = helferPfad();
        prozess_ = std::make_unique<QProcess>();
        // pxlib talks on stderr; the helper's own verdict comes through the frames
        prozess_->setStandardErrorFile(QProcess::nullDevice());
        prozess_->start(helfer, {datei_}, QIODevice::ReadOnly);
        if (!prozess_->waitForStarted())
            throw fehler(u"Das Lesehilfsprogramm „%1“ lässt sich nicht starten."_s.arg(helfer));

        try {
            bytesLesen(sizeof ps::kennung);
            if (std::memcmp(puffer_.constData(), ps::kennung, sizeof ps::kennung) != 0)
                throw Leser::Kaputt{};
            pos_ = sizeof ps::kennung;
            while (!kopfGelesen_) {
                const char art = rahmenLesen();
                if (art == ps::zeilen || art == ps::ende)
                    throw Leser::Kaputt{};
            }
        } catch (const Leser::Kaputt&) {
            throw fehler(u"Die Ausgabe des Lesehilfsprogramms ist beschädigt."_s);
        }
    }

    void beenden()
    {
        if (!prozess_)
            return;
        if (prozess_->state() != QProcess::NotRunning) {
            prozess_->kill();
            prozess_->waitForFinished();
        }
        prozess_.reset();
        kopfGelesen_ = false;
    }

    // Makes at least n bytes from pos_ on available, or explains why they never come.
    void bytesLesen(qsizetype n)
    {
        while (puffer_.size() - pos_ < n) {
            if (pos_ > 0) {
                puffer_.remove(0, pos_);
                pos_ = 0;
            }
            if (prozess_->bytesAvailable() == 0 && !prozess_->waitForReadyRead(antwortFrist) &&
                prozess_->bytesAvailable() == 0)
                throw fehler(abbruchGrund());
            puffer_.append(prozess_->readAll());
        }
    }

    QString abbruchGrund()
    {
        if (prozess_->state() != QProcess::NotRunning && !prozess_->waitForFinished(1000)) {
            prozess_->kill();
            prozess_->waitForFinished();
            return u"Das Lesehilfsprogramm antwortet nicht mehr."_s;
        }
        if (prozess_->exitStatus() == QProcess::CrashExit)
            return u"Das Lesehilfsprogramm ist abgestürzt."_s;
        if (prozess_->exitCode() != 0)
            return u"Das Lesehilfsprogramm hat mit dem Fehlercode %1 aufgehört."_s.arg(
                prozess_->exitCode());
        return u"Die Ausgabe des Lesehilfsprogramms bricht mitten in der Tabelle ab."_s;
    }

    // Reads one frame; a row frame becomes the current one.
    char rahmenLesen()
    {
        bytesLesen(ps::rahmenKopf);
        const char art = puffer_.at(pos_);
        const auto laenge = qFromLittleEndian<quint32>(puffer_.constData() + pos_ + 1);
        if (laenge > ps::rahmenHoechstens)
            throw Leser::Kaputt{};
        bytesLesen(ps::rahmenKopf + qsizetype(laenge));
        rahmen_ = puffer_.mid(pos_ + ps::rahmenKopf, laenge);
        pos_ += ps::rahmenKopf + qsizetype(laenge);
        Leser r;
        r.setzen(rahmen_);
        switch (art) {
        case ps::kopf:
            kopfLesen(r);
            break;
        case ps::hinweis:
            hinweise_ << r.rest();
            break;
        case ps::zeilen:
            if (!kopfGelesen_)
                throw Leser::Kaputt{};
            zeilen_.setzen(rahmen_);
            break;
        case ps::ende:
            if (r.zahl<quint32>() != quint32(nummer_))
                throw Leser::Kaputt{};
            endeAbwarten();
            break;
        case ps::fehler:
            throw fehler(r.rest());
        default:
            throw Leser::Kaputt{};
        }
        return art;
    }

    void kopfLesen(Leser& r)
    {
        r.zahl<quint32>(); // record count of the header; the end frame confirms the rows
        r.zahl<quint16>();
        const int anzahl = r.zahl<quint16>();
        for (int i = 0; i < anzahl; ++i) {
            QuellFeld f;
            const int typ = r.zahl<quint8>();
            if (typ > int(engine::FieldType::Memo))
                throw Leser::Kaputt{};
            f.typ = engine::FieldType(typ);
            f.groesse = r.zahl<quint16>();
            f.name = r.text(r.zahl<quint16>());
            felder_.append(f);
        }
        kopfGelesen_ = true;
    }

    void endeAbwarten()
    {
        if (!prozess_->waitForFinished(antwortFrist) ||
            prozess_->exitStatus() != QProcess::NormalExit || prozess_->exitCode() != 0)
            throw fehler(abbruchGrund());
        amEnde_ = true;
    }

    void zeileLesen(QVariantList& werte)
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

    QString datei_;
    std::unique_ptr<QProcess> prozess_;
    QByteArray puffer_;
    qsizetype pos_ = 0;
    QByteArray rahmen_;
    Leser zeilen_;
    bool kopfGelesen_ = false;
    bool amEnde_ = false;
    qint64 nummer_ = 0;
    QList<QuellFeld> felder_;
    QStringList hinweise_;
};

} // namespace

QStringList paradoxTabellenImOrdner(const QString& ordner)
{
    QDir dir(ordner);
    QStringList tabellen;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (name.endsWith(u".db"_s, Qt::CaseInsensitive))
            tabellen << dir.filePath(name);
    return tabellen;
}

std::unique_ptr<QuellTabelle> paradoxTabelleOeffnen(const QString& dbDatei)
{
    return std::make_unique<ParadoxTabelle>(dbDatei);
}

} // namespace exchange
