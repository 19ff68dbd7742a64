#include "main/Program.h"

#include "main/GuardedTabWidget.h"
#include "main/HauptFormular.h"
#include "main/MonatsauswertungSeite.h"
#include "main/MonatsuebersichtSeite.h"

#include "appointments/TerminFormular.h"
#include "data/DataMod.h"
#include "dbui/Dialogs.h"
#include "dbui/controls/DBGrid.h"
#include "engine/Database.h"
#include "engine/Errors.h"
#include "engine/Session.h"
#include "exchange/sicherung/Datensicherung.h"
#include "exchange/sicherung/Startpruefung.h"
#include "exchange/widgets/Exportieren.h"
#include "fleetcosts/FuhrparkKostenFormular.h"
#include "reportengine/Engine.h"
#include "reportengine/widgets/ProgressBox.h" // QtFrontend.h needs it complete
#include "reportengine/widgets/QtFrontend.h"
#include "reports/Report1.h"
#include "settings/Copyright.h"
#include "settings/EinstellungenFormular.h"
#include "settings/HilfeFormular.h"
#include "settings/PasswordDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTranslator>

#include <stdexcept>

using namespace Qt::StringLiterals;

Program::Program()
{
    if (HauptFormular)
        throw std::logic_error("Program: another Program is still alive");
    // the data module's and the rules' questions are answered by message boxes
    dbui::useQtDialogs();

    DatendateiPruefen();
    // every grid of every window offers "Exportieren…"
    dbui::DBGrid::setExportHandler(&exchange::gridExportieren);
    try {
        // The data module is created first: the windows open their tables through it.
        new TDataModule1();

        try {
            HauptFormular = new THauptFormular();
        } catch (...) {
            // the window named itself while it was being built; it is gone now
            HauptFormular = nullptr;
            DataModule1->setHauptFormular(nullptr);
            throw;
        }
        TerminFormular = new TTerminFormular(HauptFormular);
        // the report engine belongs to the main window: ready before the settings window,
        // which shows the due list at start when the user asked for that
        DruckerEinrichten();
        // reads the rights, and shows the due appointments before the main window when the
        // user asked for that
        EinstellungenFormular = new TEinstellungenFormular(HauptFormular);
        Copyright = new TCopyright(HauptFormular);
        PasswordDlg = new TPasswordDlg(HauptFormular);
        HilfeFormular = new THilfeFormular(HauptFormular);
        FuhrparkKostenFormular = new TFuhrparkKostenFormular(
            HauptFormular->StartJahrText, HauptFormular->StartDatum.month(), HauptFormular);
        DruckquellenVervollstaendigen();

        // The desktop session ends: records still being edited are posted first; one that
        // the file refuses holds the logout while the user decides, or, where the session
        // allows no questions, stops it, so that nothing typed is lost without a word.
        sitzungsende_ = QObject::connect(
            qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager& manager) {
                if (!HauptFormular)
                    return;
                const bool fragen = manager.allowsInteraction();
                const bool gesichert = HauptFormular->DatenSichernVorDemBeenden(
                    fragen ? THauptFormular::BeimBeenden::Fragen
                           : THauptFormular::BeimBeenden::Behalten);
                if (fragen)
                    manager.release();
                if (!gesichert)
                    manager.cancel();
            });
    } catch (...) {
        tearDown();
        throw;
    }
}

bool qtDialogeAufDeutsch()
{
    static QTranslator* uebersetzung = nullptr;
    if (uebersetzung)
        return true;
    auto neu = std::make_unique<QTranslator>();
    if (!neu->load(QLocale(QLocale::German, QLocale::Germany), u"qtbase"_s, u"_"_s,
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    uebersetzung = neu.release(); // lives as long as the application
    QCoreApplication::installTranslator(uebersetzung);
    return true;
}

void Program::DatendateiPruefen()
{
    engine::Session& session = engine::Session::defaultSession();
    session.reload();
    if (!session.hasAlias(u"Kestrova"_s))
        return; // the data module says what is missing
    // a server keeps its database sound itself; there is no file to look at
    if (session.aliasOnServer(u"Kestrova"_s))
        return;
    const QString verzeichnis = session.aliasDirectory(u"Kestrova"_s);
    const QString datei =
        QDir(verzeichnis).filePath(QString::fromLatin1(engine::Session::databaseFileName));
    // what a backup or restore killed at the last logout left behind
    exchange::resteEntfernen(verzeichnis);
    exchange::resteEntfernen(exchange::sicherungsOrdner(verzeichnis));
    // every page only when the last run ended uncleanly or met damage: on a large park that
    // read takes longer than the rest of the start, so it otherwise runs after the window is up
    exchange::Startpruefoptionen optionen;
    optionen.vollstaendig = exchange::vollpruefungNoetig(datei);
    const exchange::Startbefund befund = exchange::datendateiPruefen(datei, optionen);
    if (befund.befund == exchange::Dateibefund::InOrdnung) {
        datendateiInOrdnung(datei, optionen.vollstaendig);
        return;
    }
    const bool zuRetten = befund.befund == exchange::Dateibefund::Beschaedigt ||
                          befund.befund == exchange::Dateibefund::KeineDatenbank;
    const QString sicherung =
        zuRetten ? exchange::letzteGuteSicherung(exchange::sicherungsOrdner(verzeichnis),
                                                 exchange::parkkennungDerDatei(datei))
                 : QString();
    if (sicherung.isEmpty()) {
        dbui::dialogs().message(
            dbui::MessageKind::Error,
            zuRetten ? befund.meldung + u"\n\nEs gibt keine Datensicherung, die zurückgespielt "
                                        "werden könnte. Das Programm wird beendet; die Datei "
                                        "bleibt unverändert."_s
                     : befund.meldung,
            {dbui::Button::Ok});
        throw ProgramStartAbgebrochen();
    }
    const QString zeit = QFileInfo(sicherung).fileName();
    if (dbui::dialogs().message(
            dbui::MessageKind::Confirmation,
            befund.meldung +
                u"\n\nMöchten Sie die letzte Datensicherung „%1“ zurückspielen? "
                "Die beschädigte Datei wird nicht gelöscht, sondern beiseitegelegt."_s.arg(zeit),
            {dbui::Button::Yes, dbui::Button::No}) != dbui::Button::Yes)
        throw ProgramStartAbgebrochen();
    QString beiseite;
    try {
        beiseite = exchange::beschaedigteDateiErsetzen(datei, sicherung);
    } catch (const engine::DatabaseError& fehler) {
        dbui::dialogs().message(dbui::MessageKind::Error, fehler.message(), {dbui::Button::Ok});
        throw ProgramStartAbgebrochen();
    }
    dbui::dialogs().message(
        dbui::MessageKind::Information,
        u"Die Datensicherung „%1“ wurde zurückgespielt. Die beschädigte Datei liegt als „%2“ "
        "im Datenverzeichnis."_s.arg(zeit, QFileInfo(beiseite).fileName()),
        {dbui::Button::Ok});
    datendateiInOrdnung(datei, true); // the backup passed its full check before it was offered
}

void Program::datendateiInOrdnung(const QString& datei, bool vollGeprueft)
{
    datendatei_ = datei;
    vollGeprueft_ = vollGeprueft;
    if (vollGeprueft)
        QFile::remove(engine::Database::vollpruefungsMarke(datei));
    // this run's marker: still there at the next start, it tells of an unclean end
    QFile marke(exchange::laufMarke(datei));
    laufMarkeGesetzt_ = marke.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (laufMarkeGesetzt_)
        marke.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
}

void Program::vollpruefungStarten()
{
    if (datendatei_.isEmpty() || pruefFaden_.joinable())
        return;
    vollpruefung_ = std::make_unique<exchange::Vollpruefung>(datendatei_);
    pruefEmpfaenger_ = std::make_unique<QObject>();
    QObject* empfaenger = pruefEmpfaenger_.get();
    exchange::Vollpruefung* pruefung = vollpruefung_.get();
    const QString datei = datendatei_;
    const bool dateiPruefen = !vollGeprueft_;
    std::atomic<bool>* beenden = &pruefungBeenden_;
    pruefFaden_ = std::thread([pruefung, empfaenger, datei, dateiPruefen, beenden] {
        const exchange::Startbefund befund =
            dateiPruefen ? pruefung->ausfuehren() : exchange::Startbefund{};
        if (befund.befund != exchange::Dateibefund::InOrdnung) {
            // the next start reads every page and offers the last good backup
            engine::Database::vollpruefungAnfordern(datei);
            // shown on the window's thread; dropped when the program ends first
            QMetaObject::invokeMethod(
                empfaenger,
                [meldung = befund.meldung] {
                    dbui::dialogs().message(
                        dbui::MessageKind::Error,
                        meldung + u"\n\nBitte beenden Sie das Programm: bei seinem nächsten "
                                  "Start bietet es an, die letzte Datensicherung "
                                  "zurückzuspielen."_s,
                        {dbui::Button::Ok});
                },
                Qt::QueuedConnection);
            return;
        }
        // The automatic backup at the last end was checked page by page only: the full check
        // of the park's newest backup now, so that the backup window lists it as "geprüft".
        // One that fails stays unmarked (a restore refuses it) and the user is told. Here, not
        // before the thread: the backup folder may be on a slow share.
        if (beenden->load())
            return;
        try {
            const QList<exchange::Sicherung> sicherungen =
                exchange::sicherungen(exchange::sicherungsOrdner(QFileInfo(datei).absolutePath()),
                                      exchange::parkkennungDerDatei(datei));
            if (sicherungen.isEmpty() ||
                sicherungen.constFirst().format != exchange::Sicherungsformat::Datei ||
                exchange::vollGeprueft(sicherungen.constFirst().datei) || beenden->load())
                return;
            exchange::vollPruefenUndMerken(sicherungen.constFirst().datei);
        } catch (const std::exception& fehler) {
            // the user counts on this backup: said, with what to do; nothing else leaves
            // the thread, which would end the program
            const auto* engineFehler = dynamic_cast<const engine::DatabaseError*>(&fehler);
            const QString meldung =
                engineFehler ? engineFehler->message()
                             : u"Die neueste Datensicherung konnte nicht geprüft werden."_s;
            QMetaObject::invokeMethod(
                empfaenger,
                [meldung] {
                    dbui::dialogs().message(dbui::MessageKind::Warning,
                                            meldung +
                                                u"\n\nBitte legen Sie eine neue Datensicherung an "
                                                "(„Datei“ › „Datensicherung…“)."_s,
                                            {dbui::Button::Ok});
                },
                Qt::QueuedConnection);
        }
    });
}

Program::~Program()
{
    tearDown();
}

void Program::tearDown() noexcept
{
    pruefungBeenden_ = true;
    if (vollpruefung_)
        vollpruefung_->abbrechen();
    if (pruefFaden_.joinable())
        pruefFaden_.join();
    pruefEmpfaenger_.reset(); // a finding still queued goes with it
    vollpruefung_.reset();
    if (laufMarkeGesetzt_)
        QFile::remove(exchange::laufMarke(datendatei_));
    laufMarkeGesetzt_ = false;
    QObject::disconnect(sitzungsende_);
    dbui::DBGrid::setExportHandler({});
    setDruckQuellen({});
    if (druckwerk_ && reportEngine() == druckwerk_.get())
        setReportEngine(nullptr);
    // Windows first, in reverse order of creation ...
    delete FuhrparkKostenFormular;
    FuhrparkKostenFormular = nullptr;
    delete HilfeFormular;
    HilfeFormular = nullptr;
    delete PasswordDlg;
    PasswordDlg = nullptr;
    delete Copyright;
    Copyright = nullptr;
    delete EinstellungenFormular; // its pending edits go with it, never into the file
    EinstellungenFormular = nullptr;
    delete TerminFormular;
    TerminFormular = nullptr;
    if (HauptFormular) {
        // Still with its controls: what the user typed is posted where the file takes it.
        HauptFormular->schliessenErzwingen();
        HauptFormular->close();
        delete HauptFormular;
        HauptFormular = nullptr;
    }
    // ... then the data module, which closes the tables, and the report engine.
    delete DataModule1;
    druckwerk_.reset();
    druckFenster_.reset();
}

DruckQuellen fensterDruckQuellen()
{
    DruckQuellen quellen;
    quellen.hauptFenster = HauptFormular;
    quellen.terminFenster = TerminFormular;
    quellen.fuhrparkFenster = FuhrparkKostenFormular;
    quellen.einstellungenFenster = EinstellungenFormular;
    quellen.hauptfensterWerte = [] {
        HauptfensterWerte werte;
        if (!HauptFormular)
            return werte;
        werte.monatsauswertung = HauptFormular->monatsauswertung()->gezeigteWerte();
        werte.uebersichtsJahr = HauptFormular->monatsuebersicht()->gezeigtesJahr();
        werte.namen = HauptFormular->namen();
        return werte;
    };
    quellen.terminart = [] {
        return TerminFormular ? TerminFormular->TLblTerminart()->text() : QString();
    };
    quellen.fuhrparkZeitraum = [] {
        return FuhrparkKostenFormular ? FuhrparkKostenFormular->Zeitraumtext() : QString();
    };
    return quellen;
}

void Program::DruckerEinrichten()
{
    druckFenster_ = std::make_unique<reportengine::QtFrontend>();
    druckwerk_ = std::make_unique<reportengine::Engine>(*druckFenster_);
    // the compiled-in projects, unless the working directory has its own
    druckwerk_->setDefaultProjectDirectory(u":/berichte"_s);
    setReportEngine(druckwerk_.get());

    setDruckQuellen(fensterDruckQuellen());
    TerminFormular->reportDrucken = ReportDrucken;
}

void Program::DruckquellenVervollstaendigen()
{
    setDruckQuellen(fensterDruckQuellen());
    FuhrparkKostenFormular->reportDrucken = ReportDrucken;
}

void Program::show()
{
    HauptFormular->show();
    vollpruefungStarten();
}

int Program::run()
{
    show();
    const int ergebnis = QApplication::exec();
    // the data as they were left, for the user who deleted the wrong machine today
    if (HauptFormular)
        HauptFormular->SicherungBeimBeenden();
    return ergebnis;
}
