/*
 * Puts a fixed-size message window on screen and keeps it current while the caller works without
 * returning to the event loop. The constructor only builds and fills the widgets. MostraSubito
 * then shows the window and pumps events until it is painted, and the remaining methods act
 * directly on the label and the bar.
 */
#include "session/ComunicazioneForm.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "platform/sys/ProgramFolder.h"

TComunicazioneForm::TComunicazioneForm(QWidget* owner, const QString& message, bool barVisible)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("ComunicazioneForm");
    setWindowTitle("Comunicazione");
    setFixedSize(400, 200);

    LabelMessaggio = new QLabel(this);
    LabelMessaggio->setObjectName("LabelMessaggio");
    LabelMessaggio->setAlignment(Qt::AlignCenter);
    LabelMessaggio->setWordWrap(true);

    BarraProgresso = new QProgressBar(this);
    BarraProgresso->setObjectName("BarraProgresso");
    BarraProgresso->setRange(0, 100);
    BarraProgresso->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelMessaggio, 1);
    layout->addWidget(BarraProgresso);

    LabelMessaggio->setText(message);
    BarraProgresso->setValue(0);
    BarraProgresso->setVisible(barVisible);

    const QString icon = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    if (QFileInfo::exists(icon))
        setWindowIcon(QIcon(icon));
}

void TComunicazioneForm::MostraSubito()
{
    show();
    // The system exposes a new window a moment after it is shown: it is
    // waited for, briefly, so that the window paints before the work.
    const QDeadlineTimer limite(2000);
    // windowHandle() is null until the native window exists, so it is tested first. After two
    // seconds the loop gives up and the work goes on, exposed or not.
    while (!(windowHandle() && windowHandle()->isExposed()) && !limite.hasExpired()) {
        // User input stays queued, so a click cannot start another operation in the middle of the
        // caller's.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TComunicazioneForm::ImpostaMessaggio(const QString& text)
{
    LabelMessaggio->setText(text);
    LabelMessaggio->repaint();
}

void TComunicazioneForm::ImpostaPosizione(int position)
{
    // QProgressBar ignores a value outside its range, so without the clamp 180 would leave the bar
    // where it stood instead of showing 100.
    BarraProgresso->setValue(std::clamp(position, 0, 100));
}

void TComunicazioneForm::MostraBarra(bool visible)
{
    BarraProgresso->setVisible(visible);
}
