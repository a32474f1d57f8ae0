// A program of its own that saves new journal entries through the edit
// frame, as a second user at another desk would: it opens a session for a
// user of the program folder, says "ready", waits for a line on its input,
// then for each entry named on the command line (a stub row already in
// PNOTA) gives the frame two squared lines and saves it, one line
// "code ok" (or "code E message", "code M message" for a message box) each.
//
//     partita-salva <program folder> <user> <entry code>...

#include <QApplication>
#include <iostream>
#include <string>

#include "SessioneContabile.h"
#include "accounting/journal/PartitaEdit2.h"
#include "dataservices/DataModuleContabF.h"
#include "platform/ui/Dialogs.h"

namespace {

// No one answers here: every box is written out and declined.
class DialoghiScritti final : public DialogService {
public:
    void ShowMessage(MessageKind, const QString& text, const QString&) override { Scrivi(text); }
    bool Confirm(const QString& text, const QString&) override { return Scrivi(text), false; }
    int Question(const QString& text, const QStringList&, const QString&) override { return Scrivi(text), -1; }
    bool InputQuery(const QString&, const QString& prompt, QString&) override { return Scrivi(prompt), false; }
    int ExecModal(QDialog&) override { return Scrivi("modal"), 0; }

private:
    static void Scrivi(const QString& text) { std::cout << "M " << text.simplified().toStdString() << ' '; }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DialoghiScritti dialoghi;
    ScopedDialogService scope(dialoghi);
    auto hub = SessioneContabile(argv);
    TPartitaEdit2Frame frame;
    frame.Hub = hub;
    frame.Modulo = std::make_shared<TDataModuleContabF>(hub);
    frame.Inizializza();
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    TMovimenti righe(2);
    righe[0].Conto = "04001000001";
    righe[0].DareAvere = "A";
    righe[0].ImportoTotale = 10;
    righe[1].Conto = "06001000001";
    righe[1].DareAvere = "D";
    righe[1].ImportoTotale = 10;
    for (int i = 3; i < argc; ++i) {
        std::cout << argv[i] << ' ';
        try {
            frame.SettaPerInserimento(QString(argv[i]));
            frame.AggiungiMovimentiSuGriglie(righe);
            std::cout << (frame.Memorizza(argv[i], 1) ? "ok" : "refused") << std::endl;
        } catch (const std::exception& error) {
            std::cout << "E " << QString::fromUtf8(error.what()).simplified().toStdString() << std::endl;
        }
    }
    return 0;
}
