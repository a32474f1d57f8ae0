/*
 * Moves the settings between TABX and an object in memory. Loading passes both integers through
 * the setters, which turn negatives into -1, while saving writes the public fields as they stand.
 */
#include "session/VaziviVivPrintConf.h"

#include "platform/format/Formats.h"
#include "session/TabXForm.h"

namespace {

const QString VaziviUrlKey = QStringLiteral("DocF_VaziviVivPrint_URL");
const QString VaziviOperatoreKey = QStringLiteral("DocF_VaziviVivPrint_Operatore");
const QString VaziviDittaKey = QStringLiteral("DocF_VaziviVivPrint_Ditta");

} // namespace

int TVaziviVivPrintConf::NormalizzaIntero(int value)
{
    return value < 0 ? -1 : value;
}

TVaziviVivPrintConf& TVaziviVivPrintConf::ImpostaOperatore(int value)
{
    Operatore = NormalizzaIntero(value);
    return *this;
}

TVaziviVivPrintConf& TVaziviVivPrintConf::ImpostaOpzione(int value)
{
    Opzione = NormalizzaIntero(value);
    return *this;
}

std::unique_ptr<TVaziviVivPrintConf> LoadVaziviVivPrintConf(TTabXForm& hub)
{
    auto conf = std::make_unique<TVaziviVivPrintConf>();
    conf->URL = hub.ValoreTabX(VaziviUrlKey, true);
    // Text that is not a number becomes 0 before the setter sees it, so only a stored negative
    // ends as -1: "-7" loads as -1, "abc" as 0.
    conf->ImpostaOperatore(StrToIntDef(hub.ValoreTabX(VaziviOperatoreKey, true), 0));
    conf->Ditta = hub.ValoreTabX(VaziviDittaKey, true);
    conf->ImpostaOpzione(0);
    return conf;
}

bool SaveVaziviVivPrintConf(TTabXForm& hub, const TVaziviVivPrintConf& conf)
{
    const std::pair<QString, QString> settings[] = {
        {VaziviUrlKey, conf.URL},
        {VaziviOperatoreKey, QString::number(conf.Operatore)},
        {VaziviDittaKey, conf.Ditta},
    };
    bool saved = true;
    for (const auto& [key, value] : settings) {
        if (!hub.SettaValoreTabX(key, value, true)) {
            // The return value does not tell which write failed; only the key logged here does.
            qWarning("Photo-print setting %s not saved", qPrintable(key));
            saved = false;
        }
    }
    return saved;
}
