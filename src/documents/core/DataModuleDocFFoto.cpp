/*
 * Hands loading and saving of the print configuration to the global functions of the same names,
 * together with hub_.
 */
#include "documents/core/DataModuleDocF.h"
#include "session/VaziviVivPrintConf.h"

std::unique_ptr<TVaziviVivPrintConf> TDataModuleDocF::LoadVaziviVivPrintConf()
{
    // Without the leading :: the name would resolve to this member.
    return ::LoadVaziviVivPrintConf(*hub_);
}

bool TDataModuleDocF::SaveVaziviVivPrintConf(const TVaziviVivPrintConf& conf)
{
    return ::SaveVaziviVivPrintConf(*hub_, conf);
}
