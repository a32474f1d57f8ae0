/*
 * Ties an edit's changes to a single-shot timer whose tick, or an earlier Completa, runs the
 * decoding inside a handler frame.
 */
#include "framework/DecodificaRitardata.h"

#include <QLineEdit>

#include "platform/ui/Dialogs.h"

DecodificaRitardata::DecodificaRitardata(QLineEdit* edit, int intervalloMs, std::function<void()> decodifica)
    : QObject(edit)
    , decodifica_(std::move(decodifica))
{
    Timer.setSingleShot(true);
    Timer.setInterval(intervalloMs);
    connect(edit, &QLineEdit::textChanged, this, [this] {
        if (!Condizione || Condizione())
            Timer.start();
    });
    connect(&Timer, &QTimer::timeout, this, [this] { RunHandler(decodifica_); });
}

void DecodificaRitardata::Completa()
{
    if (!Timer.isActive())
        return;
    // Stopped before decoding, so the pending tick cannot run it again.
    Timer.stop();
    RunHandler(decodifica_);
}
