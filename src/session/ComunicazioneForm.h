#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// Modeless "Comunicazione" window that long operations keep on screen: a
// message and an optional progress bar, updated as the work advances.
class TComunicazioneForm : public QDialog {
public:
    TComunicazioneForm(QWidget* owner, const QString& message, bool barVisible);

    QLabel* LabelMessaggio;
    QProgressBar* BarraProgresso;

    // Shows the window painted: the caller is about to work (or wait) without
    // returning to the event loop, and a window the system maps only later
    // would stay empty meanwhile.
    void MostraSubito();
    // Repaints at once: the caller is busy and may not return to the event
    // loop for a while.
    void ImpostaMessaggio(const QString& text);
    // 0 to 255 accepted; the bar shows 0 to 100.
    void ImpostaPosizione(int position);
    void MostraBarra(bool visible);
};
