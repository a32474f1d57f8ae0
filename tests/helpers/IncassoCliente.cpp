// A program of its own that posts a customer collection through the
// collection form, as a second user at another desk would: it opens a
// session for a user of the program folder, lists the customer's
// instalments, says "ready", waits for a line on its input, then posts the
// first instalment with the causal given and writes "ok <entry code>", or
// "M <message>" for each box it was shown, answering every question yes.
//
//     incasso-cliente <program folder> <user> <customer> <payment causal>

#include <QApplication>
#include <iostream>
#include <string>

#include "SessioneContabile.h"
#include "accounting/journal/IncCliPagFor.h"
#include "dataservices/DataModuleContabF.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"

#include <QLineEdit>

namespace {

class DialoghiSi final : public DialogService {
public:
    void ShowMessage(MessageKind, const QString& text, const QString&) override { Scrivi(text); }
    bool Confirm(const QString&, const QString&) override { return true; }
    int Question(const QString& text, const QStringList&, const QString&) override { return Scrivi(text), -1; }
    bool InputQuery(const QString&, const QString& prompt, QString&) override { return Scrivi(prompt), false; }
    int ExecModal(QDialog&) override { return Scrivi("modal"), 0; }

private:
    static void Scrivi(const QString& text) { std::cout << "M " << text.simplified().toStdString() << std::endl; }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DialoghiSi dialoghi;
    ScopedDialogService scope(dialoghi);
    auto hub = SessioneContabile(argv);
    TIncCliPagForForm form(nullptr, std::make_shared<TDataModuleContabF>(hub), 0);
    form.EditSoggetto->setText(QString::fromLocal8Bit(argv[3]));
    form.EditCausalePag->setText(QString::fromLocal8Bit(argv[4]));
    form.ButtonAnalizzaScadenzeClick();
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    try {
        form.ButtonContabilizzaClick();
    } catch (const std::exception& error) {
        std::cout << "E " << error.what() << std::endl;
    }
    if (!form.CodiceRegistrazione.isEmpty())
        std::cout << "ok " << form.CodiceRegistrazione.toStdString() << std::endl;
    return 0;
}
