/*
 * Reads Paradox tables through a separate helper process, so that a damaged file can bring down
 * the helper but not the program. Opening a table starts the helper, checks its signature and
 * reads frames until the header is complete. After that naechsteZeile() fetches further frames
 * only when the rows already received are used up. Bytes pass from the pipe into `puffer_`, are
 * cut into frames by rahmenLesen() and interpreted by `empfang_`. Failures end the helper and
 * surface as engine::DatabaseError naming the table; the functions at the end find the tables of a
 * folder and the helper program.
 */
#include "exchange/paradox/Paradox.h"

#include "engine/Errors.h"
#include "exchange/paradox/Strom.h"
#include "exchange/paradox/StromLeser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstring>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

namespace ps = pxstrom;

const QString helferName = u"kestrova-pxread"_s;

// How long the helper may stay silent before it counts as hung. A helper that computes in
// circles ends much sooner, through its own CPU limit (HelferGrenzen.h).
constexpr int antwortFrist = 120'000;
// Every wait for the helper is cut into slices of this many milliseconds; between two the
// table asks its Warten, so the window stays responsive and "Abbrechen" works.
constexpr int warteScheibe = 50;

class ParadoxTabelle final : public QuellTabelle {
public:
    // helfer: the helper program, or empty to look for it in paradoxHelferOrte()
    ParadoxTabelle(const QString& datei, const QString& helfer, const Warten& warten)
        : datei_(datei), helfer_(helfer), warten_(warten)
    {
        // When this throws, the destructor does not run; starten() therefore ends the helper
        // itself before passing the exception on.
        starten();
        warten_ = {}; // belongs to the caller's opening only
    }
    ~ParadoxTabelle() override { beenden(); }

    QString tabellenName() const override { return QFileInfo(datei_).fileName(); }
    QString datei() const override { return datei_; }
    const QList<QuellFeld>& felder() const override { return empfang_.felder(); }
    QStringList hinweise() const override { return empfang_.hinweise(); }
    qint64 zeilenNummer() const override { return empfang_.nummer(); }

    bool naechsteZeile(QVariantList& werte) override
    {
        // `prozess_` is empty only after a failure, not after the regular end. Asking again after
        // an error thus throws again, and a table that broke off cannot be mistaken for one that
        // was read to its end.
        if (!prozess_)
            throw fehler(u"Das Lesen wurde nach einem Fehler abgebrochen."_s);
        try {
            // A loop, because a frame need not bring rows. After the end frame `amEnde_` is set
            // and further calls keep returning false.
            while (empfang_.zeilenFertig()) {
                if (amEnde_)
                    return false;
                rahmenLesen();
            }
            empfang_.zeileLesen(werte);
            return true;
        } catch (const ps::Kaputt&) {
            beenden();
            throw fehler(u"Die Ausgabe des Lesehilfsprogramms ist beschädigt."_s);
        } catch (...) {
            beenden();
            throw;
        }
    }

    void zurueck() override
    {
        // A pipe cannot be rewound, so the table is read again by a new helper from the start. If
        // that fails, the object is left without a process and naechsteZeile() throws.
        beenden();
        starten();
    }

    void setWarten(Warten warten) override { warten_ = std::move(warten); }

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
        // Everything left from an earlier run must go before the new helper starts; leftover bytes
        // would otherwise be taken for its signature.
        puffer_.clear();
        pos_ = 0;
        amEnde_ = false;
        empfang_.zuruecksetzen();

        if (!QFileInfo(datei_).isFile())
            throw fehler(u"Die Datei ist nicht vorhanden."_s);
        QString helfer = helfer_;
        if (helfer.isEmpty()) {
            try {
                helfer = paradoxHelferSuchen(paradoxHelferOrte());
            } catch (const engine::DatabaseError& e) {
                throw fehler(e.message());
            }
        }
        prozess_ = std::make_unique<QProcess>();
        // pxlib talks on stderr; the helper's own verdict comes through the frames
        prozess_->setStandardErrorFile(QProcess::nullDevice());
        prozess_->start(helfer, {datei_}, QIODevice::ReadOnly);
        if (!prozess_->waitForStarted())
            throw fehler(u"Das Lesehilfsprogramm „%1“ lässt sich nicht starten."_s.arg(helfer));

        try {
            bytesLesen(sizeof ps::kennung);
            // Comparing from the start of the buffer is right only because `pos_` was set to 0
            // above and the signature is the first thing read.
            if (std::memcmp(puffer_.constData(), ps::kennung, sizeof ps::kennung) != 0)
                throw ps::Kaputt{};
            pos_ = sizeof ps::kennung;
            while (!empfang_.kopfGelesen()) {
                const char art = rahmenLesen();
                // Rows cannot be interpreted before the field list is known, and an end without a
                // header is no table.
                if (art == ps::zeilen || art == ps::ende)
                    throw ps::Kaputt{};
            }
        } catch (const ps::Kaputt&) {
            throw fehler(u"Die Ausgabe des Lesehilfsprogramms ist beschädigt."_s);
        }
    }

    void beenden()
    {
        // Does nothing without a process, so it may be called repeatedly and from any error path.
        // The wait after kill() collects the process before the object is destroyed.
        if (!prozess_)
            return;
        if (prozess_->state() != QProcess::NotRunning) {
            prozess_->kill();
            prozess_->waitForFinished();
        }
        prozess_.reset();
    }

    // Between two slices of a wait: throws when the user stopped the reading.
    void weiter()
    {
        // An empty `warten_` means that nobody is asked and the wait goes on.
        if (warten_ && !warten_())
            throw fehler(u"Das Lesen wurde abgebrochen."_s);
    }

    // Makes at least n bytes from pos_ on available, or explains why they never come.
    void bytesLesen(qsizetype n)
    {
        QElapsedTimer still;
        still.start();
        while (puffer_.size() - pos_ < n) {
            // Consumed bytes are dropped only when more are needed, which saves moving the buffer
            // for each frame. With 100 bytes buffered, `pos_` at 90 and n = 20, the first 90 go
            // and 10 more are awaited. `pos_` may therefore change in this call: callers must not
            // keep views or offsets into the buffer across it.
            if (pos_ > 0) {
                puffer_.remove(0, pos_);
                pos_ = 0;
            }
            if (prozess_->bytesAvailable() == 0) {
                QElapsedTimer scheibe;
                scheibe.start();
                if (!prozess_->waitForReadyRead(warteScheibe) && prozess_->bytesAvailable() == 0) {
                    // a pipe that fails at once must not make this loop spin
                    if (prozess_->state() != QProcess::NotRunning &&
                        scheibe.elapsed() < warteScheibe / 2)
                        prozess_->waitForFinished(warteScheibe);
                    // The bytes are checked once more because a helper's last output may arrive
                    // together with its exit; it has to be read before the exit is treated as a
                    // failure.
                    if (prozess_->state() == QProcess::NotRunning && prozess_->bytesAvailable() == 0)
                        throw fehler(abbruchGrund());
                    if (still.hasExpired(antwortFrist))
                        throw fehler(abbruchGrund());
                    weiter();
                    continue;
                }
            }
            puffer_.append(prozess_->readAll());
            // The time limit applies to silence, not to the whole transfer, so a large table may
            // take longer as long as data keeps coming.
            still.restart();
        }
    }

    QString abbruchGrund()
    {
        // A helper whose output has ended may need a moment to exit, and its exit code tells more
        // than the broken pipe. One that has to be killed here is reported at once, since the kill
        // would otherwise show up below as a crash.
        if (prozess_->state() != QProcess::NotRunning && !prozess_->waitForFinished(1000)) {
            prozess_->kill();
            prozess_->waitForFinished();
            return u"Das Lesehilfsprogramm antwortet nicht mehr."_s;
        }
        if (prozess_->exitStatus() == QProcess::CrashExit)
            return u"Das Lesehilfsprogramm ist abgestürzt."_s;
        switch (prozess_->exitCode()) {
        case 0:
            return u"Die Ausgabe des Lesehilfsprogramms bricht mitten in der Tabelle ab."_s;
        case ps::exitRechenzeit:
            return u"Das Lesehilfsprogramm hat die ihm erlaubte Rechenzeit aufgebraucht und "
                   "aufgegeben; die Datei ist vermutlich beschädigt."_s;
        case ps::exitSpeicher:
            return u"Das Lesehilfsprogramm hat mehr Speicher verlangt, als ihm erlaubt ist, und "
                   "aufgegeben; die Datei ist vermutlich beschädigt."_s;
        default:
            return u"Das Lesehilfsprogramm hat mit dem Fehlercode %1 aufgehört."_s.arg(
                prozess_->exitCode());
        }
    }

    // Reads one frame; a row frame becomes the current one.
    char rahmenLesen()
    {
        bytesLesen(ps::rahmenKopf);
        quint32 laenge = 0;
        const char art = ps::rahmenArt(QByteArrayView(puffer_).sliced(pos_), laenge);
        // `pos_` still points at the frame's head, so the length asked for covers head and payload
        // together, and the head stays available if the buffer is moved.
        bytesLesen(ps::rahmenKopf + qsizetype(laenge));
        // mid() makes a copy, so the payload outlives later changes to the buffer.
        QByteArray nutzlast = puffer_.mid(pos_ + ps::rahmenKopf, laenge);
        pos_ += ps::rahmenKopf + qsizetype(laenge);
        try {
            empfang_.rahmen(art, std::move(nutzlast));
        } catch (const ps::Meldung& m) {
            // An error the helper reported itself becomes a DatabaseError with the table's name;
            // ps::Kaputt passes through to the callers, which word it the same way.
            throw fehler(m.text);
        }
        if (art == ps::ende)
            endeAbwarten();
        return art;
    }

    // The end frame alone does not count as success: the helper must also exit normally with code
    // 0. Only then is `amEnde_` set, so a failure after the last row still makes the reading fail.
    void endeAbwarten()
    {
        QElapsedTimer still;
        still.start();
        while (prozess_->state() != QProcess::NotRunning &&
               !prozess_->waitForFinished(warteScheibe)) {
            if (still.hasExpired(antwortFrist))
                throw fehler(abbruchGrund());
            weiter();
        }
        if (prozess_->exitStatus() != QProcess::NormalExit || prozess_->exitCode() != 0)
            throw fehler(abbruchGrund());
        amEnde_ = true;
    }

    QString datei_;
    QString helfer_;
    Warten warten_;
    std::unique_ptr<QProcess> prozess_;
    QByteArray puffer_;
    // Start of the unread bytes in `puffer_`; what lies before it is consumed.
    qsizetype pos_ = 0;
    ps::Empfang empfang_;
    bool amEnde_ = false;
};

} // namespace

QStringList paradoxTabellenImOrdner(const QString& ordner)
{
    QDir dir(ordner);
    QStringList tabellen;
    // The ending is compared without regard to case, as old tables are often named "KOSTEN.DB". A
    // folder that does not exist gives an empty list.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (name.endsWith(u".db"_s, Qt::CaseInsensitive))
            tabellen << dir.filePath(name);
    return tabellen;
}

std::unique_ptr<QuellTabelle> paradoxTabelleOeffnen(const QString& dbDatei, const Warten& warten)
{
    return std::make_unique<ParadoxTabelle>(dbDatei, QString(), warten);
}

std::unique_ptr<QuellTabelle> paradoxTabelleMitHelfer(const QString& dbDatei,
                                                      const QString& helfer, const Warten& warten)
{
    return std::make_unique<ParadoxTabelle>(dbDatei, helfer, warten);
}

QStringList paradoxHelferOrte()
{
    QStringList orte;
    for (const QString& ort : {QCoreApplication::applicationDirPath(),
                               QString::fromUtf8(KESTROVA_INSTALL_BINDIR)}) {
        // Cleaned paths make different spellings of one folder equal, so it is neither searched
        // nor named twice. The program's own folder comes first and wins over the installed one.
        const QString sauber = QDir::cleanPath(ort);
        if (!ort.isEmpty() && !orte.contains(sauber))
            orte << sauber;
    }
    return orte;
}

QString paradoxHelferSuchen(const QStringList& ordner)
{
    QStringList genannt;
    for (const QString& ort : ordner) {
        const QFileInfo helfer(QDir(ort).filePath(helferName));
        // isFile() is needed as well, because a folder of that name would also count as
        // executable.
        if (helfer.isFile() && helfer.isExecutable())
            return helfer.filePath();
        genannt << u"„%1“"_s.arg(QDir::toNativeSeparators(ort));
    }
    throw engine::DatabaseError(
        u"Das Lesehilfsprogramm „%1“ wurde nicht gefunden (gesucht in %2)."_s.arg(
            helferName, genannt.isEmpty() ? u"keinem Ordner"_s : genannt.join(u", "_s)));
}

} // namespace exchange
