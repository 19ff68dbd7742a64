#pragma once

#include "dbui/controls/DBGrid.h"
#include "engine/Database.h"
#include "engine/Field.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>

// Types text as a keyboard does, one character a key; QTest::keyClicks takes ASCII only, so
// "ä" and "🚜" go as the text of a key. Empty text deletes what the widget has selected.
inline void tippen(QWidget* widget, const QString& text)
{
    if (text.isEmpty()) {
        QTest::keyClick(widget, Qt::Key_Delete);
        return;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        const qsizetype laenge = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, laenge),
                            Qt::NoModifier);
        i += laenge - 1;
    }
}

// What the file holds, read past every cursor and edit buffer: the rows of `sql`, each as
// column name → stored value.
inline QList<QVariantMap> gespeicherteZeilen(engine::Database& db, const QString& sql)
{
    QSqlQuery& q = db.prepared(sql);
    db.exec(q);
    QList<QVariantMap> zeilen;
    while (q.next()) {
        QVariantMap zeile;
        for (int i = 0; i < q.record().count(); ++i)
            zeile.insert(q.record().fieldName(i), q.value(i));
        zeilen << zeile;
    }
    q.finish();
    return zeilen;
}

// The row without one column, to check that nothing but that column changed.
inline QVariantMap ohne(QVariantMap zeile, const QString& spalte)
{
    zeile.remove(spalte);
    return zeile;
}

// One value for a grid cell and what becomes of it.
struct Zelle {
    QString feld, text;
    bool einfuegen = false;   // from the clipboard into the open cell editor
    QString meldung = {};     // empty: the cell takes the value
    QString gespeichert = {}; // the saved row's value
};

// Into the cell of `feld` on the grid's current row, committed with Return: typed, or pasted
// over everything in the editor, opened as a double click does (F2 may belong to a navigator).
inline void inZelle(dbui::DBGrid& grid, const QString& feld, const QString& text, bool einfuegen)
{
    QCoreApplication::processEvents(); // the grid follows the cursor to a new row late
    grid.setFocus();
    for (int spalte = 0; spalte < grid.columnCount(); ++spalte)
        if (grid.columnField(spalte)->fieldName() == feld)
            grid.setSelectedColumn(spalte);
    ASSERT_EQ(grid.columnField(grid.selectedColumn())->fieldName(), feld);
    if (einfuegen) {
        grid.edit(grid.currentIndex());
        QWidget* editor = grid.cellEditor();
        ASSERT_NE(editor, nullptr);
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    } else {
        tippen(&grid, text.left(1));
        QWidget* editor = grid.cellEditor();
        ASSERT_NE(editor, nullptr);
        tippen(editor, text.mid(1));
    }
    QTest::keyClick(grid.cellEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
}

// The messages a refused value gets, as the user reads them.
inline QString keinDatum(const QString& text, const QString& feld)
{
    return QStringLiteral("'%1' ist kein gültiges Datum für das Feld '%2'").arg(text, feld);
}
inline QString keineZahl(const QString& text, const QString& feld)
{
    return QStringLiteral("'%1' ist keine gültige Zahl für das Feld '%2'").arg(text, feld);
}
inline QString nurEineZeile(const QString& feld)
{
    return QStringLiteral("Der Text für das Feld '%1' enthält Tabulatoren, Zeilenumbrüche oder "
                          "Steuerzeichen. Bitte geben Sie nur einen Wert in einer Zeile ein.")
        .arg(feld);
}
