#pragma once

#include <QTimer>
#include <functional>

class QLineEdit;

// Decodes a code into its description a short time after the user stopped
// typing it: every change of the edit restarts the timer, and only its tick
// runs the decoding, so a code typed quickly is read from the database once.
class DecodificaRitardata : public QObject {
    Q_OBJECT

public:
    // `decodifica` runs inside a handler frame: a failure is shown, not thrown.
    DecodificaRitardata(QLineEdit* edit, int intervalloMs, std::function<void()> decodifica);

    // Decodes now when a tick is pending (before a save reads the description).
    void Completa();

    QTimer Timer;
    // When set, a change restarts the timer only while this holds.
    std::function<bool()> Condizione;

private:
    std::function<void()> decodifica_;
};
