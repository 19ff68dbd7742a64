#pragma once

#include "main/MainFixture.h"

#include "dbui/controls/DBCheckBox.h"
#include "dbui/controls/DBEdit.h"
#include "dbui/controls/DBRadioGroup.h"
#include "engine/Table.h"
#include "settings/EinstellungenFormular.h"
#include "settings/PasswordDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <optional>

// Types text key by key into a widget; QTest::keyClicks takes ASCII only, "Bär" needs its "ä"
// sent as the text of a key.
inline void tasten(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The program on a fresh installation (MainWindowTest), with the settings window at hand and
// the password dialog answered from a queue instead of by a user.
class SettingsTest : public MainWindowTest {
protected:
    // One opening of the password dialog: the text typed before OK, or nullopt: "Abbrechen".
    using Antwort = std::optional<QString>;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        TPasswordDlg::beimOeffnen = [this](TPasswordDlg& dialog) {
            // what the user finds when the dialog opens
            geoeffnet.append(
                {dialog.Password()->text(), QApplication::focusWidget() == dialog.Password() ||
                                                dialog.focusWidget() == dialog.Password()});
            if (antworten.isEmpty()) {
                ADD_FAILURE() << "the password dialog opened once more than expected";
                dialog.CancelBtn()->click();
                return;
            }
            const Antwort antwort = antworten.takeFirst();
            if (!antwort) {
                dialog.CancelBtn()->click();
                return;
            }
            tasten(dialog.Password(), *antwort);
            dialog.OKBtn()->click();
        };
    }
    void TearDown() override
    {
        TPasswordDlg::beimOeffnen = nullptr;
        MainWindowTest::TearDown();
    }

    TEinstellungenFormular& fenster() { return *EinstellungenFormular; }
    template <typename T> T* steuer(const QString& name)
    {
        T* w = EinstellungenFormular->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << qPrintable(name);
        return w;
    }
    dbui::DBEdit* edit(const QString& name) { return steuer<dbui::DBEdit>(name); }
    void klick(const QString& knopf) { steuer<QPushButton>(knopf)->click(); }

    // The settings window as "Einstellungen" shows it, without its modal loop.
    void oeffnen()
    {
        fenster().show();
        fenster().raise();
        fenster().activateWindow();
        // focus must move inside it as it does for the user: leaving an edit writes its text
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &fenster(); }));
    }
    // Types into an edit as a user does: focus, select all, type, leave it for the next one.
    void tippe(const QString& name, const QString& text)
    {
        dbui::DBEdit* e = edit(name);
        fenster().PageCtrlEinstellungen()->setCurrentWidget(reiterVon(e));
        e->setFocus();
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            tasten(e, text);
        steuer<QPushButton>(u"TBitBtnSpeichern"_s)->setFocus();
    }
    QWidget* reiterVon(QWidget* w)
    {
        QTabWidget* reiter = fenster().PageCtrlEinstellungen();
        for (int i = 0; i < reiter->count(); ++i)
            if (reiter->widget(i)->isAncestorOf(w))
                return reiter->widget(i);
        return nullptr;
    }

    // A field of a settings table as the file holds it, read through a cursor of its own.
    static QString gespeichert(const QString& alias, const QString& tabelle, const QString& feld)
    {
        engine::Table t(u"TTblPruefen"_s);
        t.setDatabaseName(alias);
        t.setTableName(tabelle);
        t.open();
        const QString wert = t.fieldByName(feld)->asString();
        t.close();
        return wert;
    }
    static QString allgemein(const QString& feld)
    {
        return gespeichert(u"Kestrova"_s, u"Kfzsyste.DB"_s, feld);
    }
    static QString privat(const QString& feld)
    {
        return gespeichert(u"KestrovaPriv"_s, u"Kfzsyspr.DB"_s, feld);
    }

    // The program ends as after "Beenden" › "Ja" and starts again on the same files.
    void neustart(const std::function<void(TDataModule1&)>& prepare = {})
    {
        if (HauptFormular && HauptFormular->isVisible()) {
            dialogs_.queueAnswer(dbui::Button::Yes);
            trigger(u"Beenden1"_s);
            EXPECT_FALSE(HauptFormular->isVisible());
        }
        program_.reset();
        dialogs_.messages.clear();
        start(prepare);
    }

    QList<Antwort> antworten;
    struct Oeffnung {
        QString textBeimOeffnen;
        bool fokusImFeld;
    };
    QList<Oeffnung> geoeffnet;
};
