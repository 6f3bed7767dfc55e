#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

// Types the text key by key, a character beyond ASCII as a key event carrying it.
inline void typeText(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        // A line break is the Return key; a control character no key makes comes as its text.
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(field, Qt::Key_Return);
            continue;
        }
        const ushort u = c.unicode();
        if ((u >= 0x20 && u < 0x7f) || u == 0x08 || u == 0x09 || u == 0x0d || u == 0x1b) {
            QTest::keyClicks(field, QString(c));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
    }
}
