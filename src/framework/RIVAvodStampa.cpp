/*
 * Lets a print job read the list grid through the GrigliaStampabile interface. The adapter holds
 * only a reference and asks the grid anew at each call. RegistraStampaGriglia installs the print
 * action, which builds an adapter and passes it to StampaGriglia.
 */
#include "framework/RIVAvod.h"
#include "framework/VoVIZIzar.h"
#include "platform/data/QueryDataSet.h"

namespace {

// The list grid as its print job sees it.
class GrigliaRIVAvodStampabile final : public GrigliaStampabile {
public:
    explicit GrigliaRIVAvodStampabile(TRIVAvod& griglia) : griglia_(griglia) {}

    bool SorgenteQuery() const override { return Query() != nullptr; }
    void SalvaAspettoGriglia() override { griglia_.SalvaAspettoGriglia(); }
    int CodiceProgetto() const override { return griglia_.CodiceProgetto; }
    int GetSituazione() const override { return griglia_.Situazione(); }
    int Utente() const override { return griglia_.Utente; }
    QString NomeTabella() const override { return griglia_.NomeTabella; }
    QString BinDir() const override { return griglia_.BinDir; }
    // The statement as it ran, search values included.
    QString TestoSQL() const override { return Query() ? Query()->TextWithValues() : QString(); }
    Database* DatabaseGriglia() override { return griglia_.DatabaseGriglia(); }
    QFont Font() const override { return griglia_.font(); }

private:
    // Null when the source is absent or of another kind; SorgenteQuery is then false and TestoSQL
    // empty.
    QueryDataSet* Query() const { return dynamic_cast<QueryDataSet*>(griglia_.SorgenteDati()); }

    TRIVAvod& griglia_;
};

} // namespace

std::unique_ptr<GrigliaStampabile> GrigliaDaStampare(TRIVAvod& griglia)
{
    return std::make_unique<GrigliaRIVAvodStampabile>(griglia);
}

void RegistraStampaGriglia(TRIVAvodServizi& servizi)
{
    // The adapter is a temporary that dies once StampaGriglia returns, so no reference to it may
    // outlive the call.
    servizi.StampaGriglia = [](TRIVAvod& griglia) { StampaGriglia(*GrigliaDaStampare(griglia)); };
}
