/*
 * Checks how the rows of a delivery note are grouped, each group having one head row marked 1 in
 * CAPOGRUPPO. Every case writes its rows to document 12, announces the expected messages, runs
 * VerificaGruppiDDT and reads the heads back. The later tests make the database refuse a repair
 * with a trigger, to show what is undone and that the caller's own pending work on the shared
 * transaction stays.
 */
#include <vector>

#include "documents/DocumentiFixture.h"
#include "support/ScriptedDialogs.h"

namespace {

const QVariant senzaValore;

// A null descrizione and an empty one are kept apart when written, but both count as no
// description when a head is chosen.
struct RigaGruppo {
    QVariant gruppo;
    QVariant capo;
    const char* descrizione; // nullptr: NULL
};

struct MessaggioGruppi {
    MessageKind tipo;
    const char* testo;
};

struct CasoGruppi {
    const char* nome;
    std::vector<RigaGruppo> righe; // rows 1, 2, ... in order
    bool risultato;
    std::vector<MessaggioGruppi> messaggi;
    std::vector<QVariant> capiDopo; // CAPOGRUPPO of each row afterwards
};

void PrintTo(const CasoGruppi& caso, std::ostream* out)
{
    *out << caso.nome;
}

// A new head is the first row of its group with a description. In DueCapi the heads on rows 1 and
// 3 are both cleared and row 2 is chosen, although row 3 was a head and has text. In
// CapoSenzaDescrizioneEGruppoMuto the head is cleared and stays so, as no row can replace it. A
// value of 2 or a head outside a group stops the check with nothing changed, while -1 is left
// alone without a message.
const std::vector<CasoGruppi> casiGruppi = {
    {"SenzaGruppi", {{senzaValore, senzaValore, "A"}, {senzaValore, senzaValore, nullptr}}, true, {}, {senzaValore, senzaValore}},
    {"CapoDue", {{1, 2, "A"}, {1, senzaValore, "B"}}, false,
        {{MessageKind::Error, "Attenzione: la colonna Capogruppo, se valorizzata, ammette solo il valore \"1\""}}, {2, senzaValore}},
    {"CapoFuoriGruppo", {{senzaValore, 1, "A"}, {1, 1, "B"}}, false,
        {{MessageKind::Error, "Attenzione: la colonna Capogruppo va valorizzata solo nei gruppi"}}, {1, 1}},
    {"GruppoValido", {{1, senzaValore, "A"}, {1, 1, "B"}, {2, 1, "C"}}, true, {}, {senzaValore, 1, 1}},
    // The other groups are repaired and committed all the same.
    {"SenzaCapoNeDescrizioni", {{1, senzaValore, nullptr}, {1, senzaValore, ""}, {2, senzaValore, ""}, {2, senzaValore, "D"}}, false,
        {{MessageKind::Error, "Attenzione: il gruppo 1 non ha un capo e non ha righe con descrizione"}},
        {senzaValore, senzaValore, senzaValore, 1}},
    {"DueCapi", {{3, 1, ""}, {3, senzaValore, "B"}, {3, 1, "C"}, {3, senzaValore, "D"}}, true,
        {{MessageKind::Warning, "Attenzione: nel gruppo 3 sono presenti più capi.\rVerranno annullati e ne verrà assegnato uno "
                                "automaticamente"}},
        {senzaValore, 1, senzaValore, senzaValore}},
    {"CapoSenzaDescrizione", {{4, senzaValore, "A"}, {4, 1, ""}, {4, senzaValore, "C"}}, true,
        {{MessageKind::Warning, "Attenzione: il gruppo 4 ha la riga capo che è senza descrizione.\rVerrà annullato e ne verrà "
                                "assegnato uno automaticamente"}},
        {1, senzaValore, senzaValore}},
    {"CapoSenzaDescrizioneEGruppoMuto", {{4, 1, nullptr}, {4, senzaValore, nullptr}}, false,
        {{MessageKind::Warning, "ha la riga capo che è senza descrizione"},
            {MessageKind::Error, "Attenzione: il gruppo 4 non ha righe con descrizione"}},
        {senzaValore, senzaValore}},
    {"CapiNegativiNonToccati", {{5, -1, "A"}, {5, senzaValore, "B"}}, true, {}, {-1, senzaValore}},
};

class GruppiDDTTest : public DocumentiTest, public ::testing::WithParamInterface<CasoGruppi> {
protected:
    void Righe(const std::vector<RigaGruppo>& righe)
    {
        for (size_t i = 0; i < righe.size(); ++i)
            Scrivi("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, GRUPPO, CAPOGRUPPO, DESCRIZIONE) VALUES (12, :N, :G, :C, :D)",
                {int(i + 1), righe[i].gruppo, righe[i].capo,
                    righe[i].descrizione ? QVariant(QString(righe[i].descrizione)) : QVariant()});
    }

    void ControllaCapi(const std::vector<QVariant>& attesi)
    {
        for (size_t i = 0; i < attesi.size(); ++i) {
            const QVariant capo = Leggi("SELECT CAPOGRUPPO FROM RIGHEDDT WHERE CODICEDOCUMENTO=12 AND NRIGA=:N", {int(i + 1)});
            // Null is compared first because toInt turns NULL into 0, which would hide the
            // difference between the two.
            EXPECT_EQ(capo.isNull(), attesi[i].isNull()) << "row " << i + 1;
            if (!attesi[i].isNull()) {
                EXPECT_EQ(capo.toInt(), attesi[i].toInt()) << "row " << i + 1;
            }
        }
    }
};

TEST_P(GruppiDDTTest, VerificaERipara)
{
    const CasoGruppi& caso = GetParam();
    Righe(caso.righe);
    ScriptedDialogs dialogs;
    // The expected text may be a fragment of the message, as some cases give only its middle part.
    for (const MessaggioGruppi& messaggio : caso.messaggi)
        dialogs.ExpectMessage(messaggio.testo, messaggio.tipo);
    EXPECT_EQ(Doc().VerificaGruppiDDT("12"), caso.risultato);
    ControllaCapi(caso.capiDopo); // read by another transaction: committed
}

INSTANTIATE_TEST_SUITE_P(Casi, GruppiDDTTest, ::testing::ValuesIn(casiGruppi),
    [](const auto& info) { return std::string(info.param.nome); });

// A repair the database refuses undoes the repairs made before it.
TEST_F(GruppiDDTTest, RiparazioneRifiutataNonLasciaNulla)
{
    // Group 1 has no head, so row 1 is marked first. Group 2 then loses its two heads and row 3 is
    // to be marked again, which the trigger refuses. Clearing passes the trigger, since it fires
    // only for a 1 on row 3. Afterwards row 1 is empty again and rows 3 and 4 have their old heads
    // back.
    Righe({{1, senzaValore, "A"}, {1, senzaValore, "B"}, {2, 1, "C"}, {2, 1, "D"}});
    Exec("CREATE EXCEPTION CAPO_BLOCCATO 'bloccato'");
    Exec("CREATE TRIGGER RIGHEDDT_CAPO FOR RIGHEDDT BEFORE UPDATE AS BEGIN "
         "IF (NEW.NRIGA=3 AND NEW.CAPOGRUPPO=1) THEN EXCEPTION CAPO_BLOCCATO; END");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("sono presenti più capi", MessageKind::Warning);
    dialogs.ExpectMessage("Errore interno durante l'assegnazione del capo al gruppo 2:", MessageKind::Error);
    EXPECT_FALSE(Doc().VerificaGruppiDDT("12"));
    ControllaCapi({senzaValore, senzaValore, 1, 1});
}

// What the caller has pending on the shared main transaction is neither
// discarded by a check that stops early nor by a repair that fails.
class GruppiDDTLavoroChiamanteTest : public GruppiDDTTest { };

TEST_P(GruppiDDTLavoroChiamanteTest, LavoroInSospesoResta)
{
    const CasoGruppi& caso = GetParam();
    Righe(caso.righe);
    // Compared through std::string, as comparing two char pointers would compare addresses.
    if (caso.nome == std::string("RiparazioneRifiutata")) {
        Exec("CREATE EXCEPTION CAPO_BLOCCATO 'bloccato'");
        Exec("CREATE TRIGGER RIGHEDDT_CAPO FOR RIGHEDDT BEFORE UPDATE AS BEGIN "
             "IF (NEW.CAPOGRUPPO=1) THEN EXCEPTION CAPO_BLOCCATO; END");
    }
    // Left pending before the check, under document 99 so that it takes no part in the groups of
    // document 12. If the check rolled back the whole transaction, the commit below would have
    // nothing to save and the read after it would find no row.
    Query pendente(&hub->IBDatabase1, &hub->IBTransaction1);
    pendente.SetSQL("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, DESCRIZIONE) VALUES (99, 1, 'del chiamante')");
    pendente.ExecQuery();
    ScriptedDialogs dialogs;
    for (const MessaggioGruppi& messaggio : caso.messaggi)
        dialogs.ExpectMessage(messaggio.testo, messaggio.tipo);
    EXPECT_EQ(Doc().VerificaGruppiDDT("12"), caso.risultato);
    hub->IBTransaction1.Commit();
    EXPECT_EQ(Leggi("SELECT DESCRIZIONE FROM RIGHEDDT WHERE CODICEDOCUMENTO=99").toString(), "del chiamante");
    ControllaCapi(caso.capiDopo);
}

// The first three cases are taken by position and are the ones that make no repair, so new cases
// belong further down in casiGruppi. The added case fails on its only repair, whose message says
// "nel gruppo" because the group had no head to begin with.
INSTANTIATE_TEST_SUITE_P(Casi, GruppiDDTLavoroChiamanteTest,
    ::testing::Values(casiGruppi[0], casiGruppi[1], casiGruppi[2],
        CasoGruppi{"RiparazioneRifiutata", {{1, senzaValore, "A"}}, false,
            {{MessageKind::Error, "Errore interno durante l'assegnazione del capo nel gruppo 1:"}}, {senzaValore}}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
