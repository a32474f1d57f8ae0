/*
 * Shows a column of advanced operations and reports which one was chosen, without carrying it out.
 * The constructor receives the state of the query as flags, and each operation's button hands
 * Scegli a command name with the conditions that forbid it. Scegli either warns and rejects, or
 * stores the name in comando_ and accepts. The command is therefore meaningful only after
 * Accepted.
 */
#include "query/editing/ElabAvan.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"

TElabAvanForm::TElabAvanForm(QWidget* owner, int numeroQuerySuccessiva, bool successiva, bool affiancata, bool bloccata,
    const QString& sezione)
    : QDialog(owner)
{
    setObjectName("ElabAvanForm");
    setWindowTitle(QStringLiteral("Elaborazioni avanzate - Ditta: ") + sezione);
    auto* layout = new QVBoxLayout(this);
    // Adds each button to the layout at once, so the order of the calls is the order on screen.
    auto pulsante = [&](const char* nome, const QString& testo) {
        auto* button = new QPushButton(testo, this);
        button->setObjectName(nome);
        button->setMinimumWidth(240);
        layout->addWidget(button);
        return button;
    };
    ButtonCampiVisibili = pulsante("ButtonCampiVisibili", QStringLiteral("&Campi visibili"));
    ButtonBloccaQuery = pulsante("ButtonBloccaQuery", QStringLiteral("&Blocca Query"));
    ButtonAggiungiAffiancata = pulsante("ButtonAggiungiAffiancata", QStringLiteral("Affiancamento tramite UNION"));
    ButtonTogliAffiancata = pulsante("ButtonTogliAffiancata", QStringLiteral("&Togli query affiancata"));
    ButtonPassaPrecedente = pulsante("ButtonPassaPrecedente", QStringLiteral("Passa a query &precedente"));
    ButtonPassaSuccessiva = pulsante("ButtonPassaSuccessiva", QStringLiteral("Passa a query &successiva"));
    ButtonEliminaSuccessiva = pulsante("ButtonEliminaSuccessiva", QStringLiteral("&Elimina query successiva"));
    layout->addSpacing(8);
    ButtonChiudi = pulsante("ButtonChiudi", QStringLiteral("Ch&iudi"));

    // Number 0 marks the initial query, which has none before it.
    const bool iniziale = numeroQuerySuccessiva == 0;
    // The flags are captured by copy because the constructor's parameters no longer exist when a
    // click arrives. They are a snapshot: a change to the query while the dialog is open is not
    // seen.
    connect(ButtonCampiVisibili, &QPushButton::clicked, this, [=, this] {
        Scegli("CampiVisibili", {{bloccata, "Attenzione: operazione non possibile, la Query è bloccata!"},
                                    {successiva, "Attenzione: operazione non possibile, la Query è successiva!"}});
    });
    connect(ButtonBloccaQuery, &QPushButton::clicked, this, [=, this] {
        Scegli("BloccaQuery", {{affiancata, "Attenzione: operazione non possibile, la Query è affiancata!"}});
    });
    connect(ButtonAggiungiAffiancata, &QPushButton::clicked, this, [=, this] {
        // The opposite of the other lock tests: a union needs a query that is already locked.
        Scegli("QueryAffiancata", {{!bloccata, "Attenzione: operazione non possibile, la Query deve essere bloccata!"}});
    });
    connect(ButtonTogliAffiancata, &QPushButton::clicked, this, [=, this] {
        Scegli("TogliQueryAffiancata",
            {{!affiancata, "Attenzione: operazione non possibile, la Query deve avere almeno un affiancamento!"}});
    });
    // The order decides the message. With successiva false the first one appears even for number
    // 0; the second needs successiva true and number 0.
    connect(ButtonPassaPrecedente, &QPushButton::clicked, this, [=, this] {
        Scegli("PassaPrecedente", {{!successiva, "Attenzione: operazione non possibile, la Query non è successiva!"},
                                      {iniziale, "Attenzione: operazione non possibile, nessuna query precedente!"}});
    });
    // No condition forbids this one, so the empty list leads straight to accept.
    connect(ButtonPassaSuccessiva, &QPushButton::clicked, this, [this] { Scegli("PassaSuccessiva", {}); });
    connect(ButtonEliminaSuccessiva, &QPushButton::clicked, this, [=, this] {
        Scegli("EliminaSuccessiva", {{!successiva, "Attenzione: operazione non possibile, nessuna query successiva presente!"},
                                        {iniziale, "Attenzione: operazione non possibile, query iniziale!"},
                                        {bloccata, "Attenzione: operazione non possibile, query bloccata!"}});
    });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
}

// The conditions are tried in the given order and the first true one ends the dialog, so put the
// most telling reason first. comando_ is left untouched on a refusal.
void TElabAvanForm::Scegli(const QString& comando, std::initializer_list<std::pair<bool, const char*>> controlli)
{
    for (const auto& [rifiutato, messaggio] : controlli)
        if (rifiutato) {
            // The messages hold accented letters, so they are decoded explicitly as UTF-8.
            Dialogs().ShowMessage(MessageKind::Warning, QString::fromUtf8(messaggio));
            reject();
            return;
        }
    comando_ = comando;
    accept();
}
