/*
 * Prepares window and focus before sending the key, since a widget has keyboard focus only while
 * its window is active.
 */
#include "support/Tastiera.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

void PremiDa(QWidget* campo, int tasto, Qt::KeyboardModifiers modificatori)
{
    QWidget* finestra = campo->window();
    if (!finestra->isVisible())
        finestra->show();
    if (QApplication::activeWindow() != finestra) {
        finestra->activateWindow();
        // Activation arrives through the event loop, hence the wait; a failure is recorded and the
        // key still sent.
        EXPECT_TRUE(QTest::qWaitForWindowActive(finestra)) << finestra->objectName().toStdString();
    }
    campo->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(campo->hasFocus()) << campo->objectName().toStdString() << " takes no focus";
    QTest::keyClick(campo, Qt::Key(tasto), modificatori);
}
