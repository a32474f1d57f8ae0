/*
 * Shows a text under a label, with one set of widgets serving two modes. solaLettura, fixed at
 * construction, decides which buttons appear and whether the box accepts typing. LeggiNote returns
 * what the box holds whichever button ended the dialog, so a caller that must respect Cancel has
 * to look at the dialog's result first.
 */
#include "accounting/journal/NoteContabF.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/sys/ProgramFolder.h"

TNoteContabFForm::TNoteContabFForm(
    QWidget* owner, const QString& titolo, const QString& etichetta, const QString& testo, bool solaLettura)
    : QDialog(owner)
{
    setObjectName("NoteContabFForm");
    setWindowTitle(titolo);
    const QString icona = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));
    LabelTitolo = new QLabel(etichetta, this);
    LabelTitolo->setObjectName("LabelTitolo");
    MemoNote = new QPlainTextEdit(this);
    // Tab leaves the box instead of typing a tab character, so the buttons can be reached from the
    // keyboard.
    MemoNote->setTabChangesFocus(true);
    MemoNote->setObjectName("MemoNote");
    MemoNote->setPlainText(testo);
    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonOk2 = new QPushButton("Ok", this);
    ButtonOk2->setObjectName("ButtonOk2");
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);
    pulsanti->addWidget(ButtonOk2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelTitolo);
    layout->addWidget(MemoNote, 1);
    layout->addLayout(pulsanti);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Closing a visible QDialog rejects it, so viewing in read-only mode does not end as Accepted.
    connect(ButtonOk2, &QPushButton::clicked, this, &QDialog::close);

    ButtonOk->setVisible(!solaLettura);
    ButtonCancel->setVisible(!solaLettura);
    ButtonOk2->setVisible(solaLettura);
    MemoNote->setReadOnly(solaLettura);
    if (solaLettura) {
        MemoNote->setStyleSheet("QPlainTextEdit { background: palette(window); }");
        ButtonOk2->setDefault(true);
        ButtonOk2->setFocus();
    }
    resize(600, 400);
    // Needs the size set just before: on a free area of 1920 by 1040 the centre (959, 519) less
    // the dialog's own (299, 199) puts its corner at (660, 320). Without a primary screen the
    // position is left alone.
    if (const QScreen* schermo = QGuiApplication::primaryScreen())
        move(schermo->availableGeometry().center() - rect().center());
}

QString TNoteContabFForm::LeggiNote() const
{
    return MemoNote->toPlainText();
}

void TNoteContabFForm::ImpostaNote(const QString& testo)
{
    MemoNote->setPlainText(testo);
}
