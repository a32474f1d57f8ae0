/*
 * Gives the host's commands a table of forms to open by name, each name paired with a description
 * and an opening function. A lookup by name runs the entry's function inside the guard the export
 * calls use, on a session made for that user just before. The function builds its form on the
 * stack and shows it modally, so form and session last only for that one call. The list of names
 * and descriptions is drawn from the same table, so a new entry there is both listed and openable.
 */
#include "host/MenuForms.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>

#include "accounting/intra/FtFornIntra.h"
#include "accounting/journal/PartitaForm.h"
#include "accounting/withholding/FattRaForm.h"
#include "dataservices/DataModuleContabF.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/session/IntScadSQL.h"
#include "host/CallFrame.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/suppliers/FornitoForm.h"
#include "platform/data/TableDataSet.h"
#include "platform/ui/Dialogs.h"
#include "query/form/IBLquery.h"
#include "session/TabXForm.h"
#include "web/ExportWorkers.h"

namespace {

using Sessione = std::shared_ptr<TTabXForm>;

// What a menu item does with the user's session and the command's argument.
using ApriFormFn = std::function<void(const Sessione&, const QString&)>;

Sessione MenuSessione(int user)
{
    // MenuQuery asks the session for BinDir and LavoroDir by these same keys, so a key renamed
    // here must change there too.
    return CreaSessioneUtente(user, {
        {"Archivio", "Archivio"},
        {"BinDir", "Directory bin"},
        {"LavoroDir", "Directory di lavoro"},
        {"TabTempDir", "Directory tabelle temporanee"},
    });
}

void MenuModale(QDialog& form)
{
    // The dialog's result is dropped: a form closed by Cancel counts as opened just like a
    // confirmed one.
    Dialogs().ExecModal(form);
}

// The query tool as a list grid's F8 opens it, on a table of the company.
void MenuQuery(const Sessione& hub, const QString& tabella)
{
    TableDataSet dati(&hub->IBDatabase1, &hub->IBTransaction1);
    // The name must be set before Open; "fornitori" becomes FORNITORI, and an empty argument gives
    // CLIENTI.
    dati.SetTableName(tabella.isEmpty() ? QStringLiteral("CLIENTI") : tabella.toUpper());
    dati.Open();
    ApriQueryToolUtente(dati, hub->IBDatabase1, hub->GetV("BinDir"), hub->GetV("LavoroDir"), hub->GetDitta(), false, {},
        hub->GetNumUser());
}

struct VoceMenu {
    FormMenu form;
    ApriFormFn apri;
};

const QList<VoceMenu>& VociMenu()
{
    // Built once, at the first call. The functions capture nothing and get the session as an
    // argument, so no user's state stays in the table.
    static const QList<VoceMenu> voci = {
        {{"clienti", "anagrafica clienti"},
            [](const Sessione& hub, const QString&) {
                TClientiForm form(nullptr, hub);
                MenuModale(form);
            }},
        {{"fornitori", "anagrafica fornitori"},
            [](const Sessione& hub, const QString&) {
                TFornitoForm form(nullptr, hub);
                MenuModale(form);
            }},
        {{"primanota", "prima nota: registrazioni in partita doppia"},
            [](const Sessione& hub, const QString&) {
                TPartitaForm form(nullptr, hub);
                MenuModale(form);
            }},
        {{"ritenute", "fatture con ritenute d'acconto"},
            [](const Sessione& hub, const QString&) {
                TFattRaForm form(nullptr, std::make_shared<TDataModuleContabF>(hub));
                MenuModale(form);
            }},
        {{"intra", "inserimento fattura fornitore INTRA"},
            [](const Sessione& hub, const QString&) {
                // Made before the form because it proposes the registration date from today's,
                // then is handed to the form as its data module.
                auto modulo = std::make_shared<TDataModuleContabF>(hub);
                TFtFornIntraForm form(nullptr, modulo->ProponiDataRegistrazione(QDate::currentDate()), modulo);
                MenuModale(form);
            }},
        {{"scadenzeclienti", "scadenze clienti"},
            [](const Sessione& hub, const QString&) {
                TIntScadForm form(nullptr, false, ScadenzeClienti, hub);
                MenuModale(form);
            }},
        {{"scadenzefornitori", "scadenze fornitori"},
            [](const Sessione& hub, const QString&) {
                TIntScadForm form(nullptr, false, ScadenzeFornitori, hub);
                MenuModale(form);
            }},
        {{"query", "query sulla tabella indicata (CLIENTI se nessuna)"}, MenuQuery},
    };
    return voci;
}

} // namespace

const QList<FormMenu>& FormsMenu()
{
    static const QList<FormMenu> forms = [] {
        QList<FormMenu> elenco;
        for (const VoceMenu& voce : VociMenu())
            elenco << voce.form;
        return elenco;
    }();
    return forms;
}

int ApriFormMenu(const QString& nome, int user, const QString& argomento)
{
    for (const VoceMenu& voce : VociMenu()) {
        // The match is exact, case included: "Clienti" does not find "clienti".
        if (nome != QLatin1String(voce.form.nome))
            continue;
        // Kept in a local because the guard takes a bare pointer, which must stay valid throughout
        // the call; it names the command, such as "form clienti", when there is no display.
        const QByteArray chiamata = ("form " + nome).toUtf8();
        return EseguiEsportazioneForm(chiamata.constData(), 0, [&] {
            // The session is made inside the guard, so the application object already exists and a
            // failed start ends in 0 instead of an exception reaching the caller.
            voce.apri(MenuSessione(user), argomento);
            return 1;
        });
    }
    // An unknown name gives the same 0 as a form that could not open, with no message.
    return 0;
}
