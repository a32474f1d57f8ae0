/*
 * A 50 ms timer polls for the preview, since its ticks still arrive in the event loop of the modal
 * dialog that holds up the print.
 */
#include "support/AnteprimaStampa.h"

#include <QApplication>
#include <QDialog>

AnteprimaStampa::AnteprimaStampa(std::function<void(QDialog&)> guarda)
{
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, [this, guarda = std::move(guarda)] {
        auto* finestra = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!finestra || finestra->objectName() != "ReportPreview")
            return;
        // Stopped first: an event loop run inside `guarda` would otherwise tick into it again.
        timer_.stop();
        guarda(*finestra);
        finestra->reject();
    });
    timer_.start();
}
