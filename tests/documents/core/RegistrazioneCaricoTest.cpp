/*
 * Checks what is proposed when a purchase invoice is to be registered: the next protocol number,
 * the registration date and the number the journal entry will get on that date. The fixture fills
 * a company archive with invoices and journal entries, opens a user session on it and builds the
 * document module on that session. The date follows a setting kept per user. The registration
 * number comes from the journal in the database or, without that mode, from a library looked up in
 * the program folder, so both sources are tried on the same data.
 */
#include <QFile>
#include <vector>

#include "dataservices/ScriviDBRegistrazione.h"
#include "documents/core/DataModuleDocF.h"
#include "platform/format/Formats.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "web/ExportWorkers.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The same day-first format as the proposed dates it is compared with.
QString dataOdierna()
{
    return QDate::currentDate().toString("dd/MM/yyyy");
}

// Purchase invoices of lines AC, AB and AD, of users 1 and 2 of a program
// folder of their own (where the instalment library is looked for), and a
// journal with two registrations on 7 March 2024 and one on 3 February 2024.
class RegistrazioneCaricoTest : public SessionFolderTest {
protected:
    // Both users point to the same company archive, so they see the same invoices and differ only
    // in their own settings. The session is opened after these rows are written, and the journal
    // entries need the session.
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        UserExec("INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA) VALUES (2, 'luigi', 'Segreto2', 'ACME')");
        UserExec("INSERT INTO ROZUZODUVA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) VALUES (2, 'ACME', 'Archivio', '"
            + companyPath + "', 3)");
        // Dates in these literals are month first: '03/07/2024' is 7 March. Invoice 3 is dated
        // 2023 and so belongs to another year's protocol count than the other AC invoices.
        const char* fatture[] = {
            "(1, 'AC', '03/05/2024', NULL, '03/07/2024 10:00:00', NULL)",
            "(2, 'AC', '01/20/2024', 7, '01/21/2024 09:00:00', '01/25/2024')",
            "(3, 'AC', '12/30/2023', 40, '02/01/2024 08:00:00', '02/03/2024')",
            "(4, 'AB', '02/10/2024', 12, NULL, NULL)",
            "(5, 'AD', '05/01/2024', NULL, NULL, NULL)",
            "(6, 'AC', '06/01/2024', NULL, '06/02/2024 11:00:00', NULL)", // received, not registered yet
        };
        for (const char* fattura : fatture)
            CompanyExec(QString("INSERT INTO FATTURECAR (ID, LINEA, DATADOCUMENTO, NPROTOCOLLO, RECEPTION_TIME, DATAREGISTRAZIONE) "
                                "VALUES ")
                + fattura);
        hub = Sessione(1);
        for (const QDate& data : {QDate(2024, 3, 7), QDate(2024, 3, 7), QDate(2024, 2, 3)})
            Registra(data);
    }

    // The module goes before the session it was built on, and both before the base class takes
    // down the folder they work in.
    void TearDown() override
    {
        doc.reset();
        hub.reset();
        SessionFolderTest::TearDown();
    }

    static std::shared_ptr<TTabXForm> Sessione(int utente)
    {
        return CreaSessioneUtente(utente, {{"Archivio", "Archivio"}, {"BinDir", "Directory bin"}});
    }

    // Built on first use, so whatever a test has set on the hub by then is already in place.
    TDataModuleDocF& Doc()
    {
        if (!doc)
            doc = std::make_unique<TDataModuleDocF>(hub);
        return *doc;
    }

    // A journal entry on the date, numbered by the journal writer.
    int Registra(const QDate& data)
    {
        TDataModuleContabF contabilita(hub);
        TScriviDBRegistrazione scrittore(hub->IBTransaction1, contabilita);
        TRegistrazione registrazione;
        registrazione.PNota.DataRegistrazione = data;
        scrittore.Scrivi(registrazione);
        return registrazione.PNota.NRegistrazione;
    }

    // Makes the registration number come from the journal in the database instead of the library.
    // The ASSERT ends only this helper, not the test that called it.
    void ContabilitaNelDatabase() { ASSERT_TRUE(hub->SettaValoreTabX("ModoContabScad", "1", false)); }

    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleDocF> doc;
};

struct CasoProposta {
    const char* nome;
    const char* proposta; // PropostaDataRegistrazCarico of the user, nullptr: none
    const char* id;
    const char* protocollo;
    // A QString rather than a literal, because some cases expect today's date.
    QString data;
    const char* registrazione;
};

void PrintTo(const CasoProposta& caso, std::ostream* out)
{
    *out << caso.nome;
}

// The protocol follows the highest one of the invoice's line and year: AC in 2024 has 7, so 8; AC
// in 2023 has 40, so 41; AB has 12, so 13; AD has none, so 1. For the date, "1" takes the
// invoice's reception, empty if missing. "2" takes the registration date of the latest received
// invoice that has one: invoice 6 was received last but is not registered, so invoice 3 gives 3
// February. Any other value, or none, gives today.
const std::vector<CasoProposta> casiProposta = {
    {"DataDiRicezione", "1", "1", "8", "07/03/2024", "3"},
    {"RicezioneMancanteNumeroDiOggi", "1", "5", "1", "", "1"},
    {"UltimaFatturaRicevutaRegistrata", "2", "1", "8", "03/02/2024", "2"},
    {"Oggi", nullptr, "4", "13", dataOdierna(), "1"},
    {"OggiPerOgniAltroValore", "3", "3", "41", dataOdierna(), "1"},
};

class PropostaRegistrazioneTest : public RegistrazioneCaricoTest, public ::testing::WithParamInterface<CasoProposta> { };

TEST_P(PropostaRegistrazioneTest, ContabilitaNelDatabase)
{
    const CasoProposta& caso = GetParam();
    ContabilitaNelDatabase();
    // Without the setting the date falls back to today, as the case Oggi expects.
    if (caso.proposta) {
        ASSERT_TRUE(hub->SettaValoreTabX("PropostaDataRegistrazCarico", caso.proposta, true));
    }
    QString protocollo, data, registrazione;
    ScriptedDialogs dialogs;
    EXPECT_TRUE(Doc().ProponiDatiRegistrazioneFtCarico(caso.id, protocollo, data, registrazione));
    EXPECT_EQ(protocollo, caso.protocollo);
    EXPECT_EQ(data, caso.data);
    EXPECT_EQ(registrazione, caso.registrazione);
    // The journal gives the entry of that date the number proposed.
    EXPECT_EQ(QString::number(Registra(data.isEmpty() ? QDate::currentDate() : StrToDate(data))), registrazione);
}

INSTANTIATE_TEST_SUITE_P(Casi, PropostaRegistrazioneTest, ::testing::ValuesIn(casiProposta),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(RegistrazioneCaricoTest, PropostaPerUtente)
{
    ContabilitaNelDatabase();
    // The last argument true stores the value for the session's user alone, so the second user can
    // hold a different one.
    ASSERT_TRUE(hub->SettaValoreTabX("PropostaDataRegistrazCarico", "1", true));
    auto luigi = Sessione(2);
    ASSERT_TRUE(luigi->SettaValoreTabX("PropostaDataRegistrazCarico", "2", true));
    TDataModuleDocF docLuigi(luigi);
    QString protocollo, data, registrazione;
    EXPECT_TRUE(Doc().ProponiDatiRegistrazioneFtCarico("1", protocollo, data, registrazione));
    EXPECT_EQ(data, "07/03/2024");
    // Same invoice and same archive as the call above; the other date can only come from the
    // user's setting.
    EXPECT_TRUE(docLuigi.ProponiDatiRegistrazioneFtCarico("1", protocollo, data, registrazione));
    EXPECT_EQ(data, "03/02/2024");
}

TEST_F(RegistrazioneCaricoTest, FatturaSenzaDataRifiutata)
{
    ContabilitaNelDatabase();
    QString protocollo, data, registrazione;
    // No invoice has this id. The text in the next call is not an id either and must not be taken
    // as a condition that matches invoices.
    EXPECT_THROW(Doc().ProponiDatiRegistrazioneFtCarico("99", protocollo, data, registrazione), ConvertError);
    EXPECT_THROW(Doc().ProponiDatiRegistrazioneFtCarico("1 OR 1=1", protocollo, data, registrazione), ConvertError);
    // The protocol is worked out before the date fails, so it is already filled in when the
    // exception leaves.
    EXPECT_EQ(protocollo, "1");
}

// Accounts kept in the older archives: the number comes from the instalment library.
TEST_F(RegistrazioneCaricoTest, NumeroDagliArchiviPrecedenti)
{
    ASSERT_TRUE(hub->SettaValoreTabX("PropostaDataRegistrazCarico", "1", true));
    QString protocollo, data, registrazione;
    {
        // The block ends this script of expected messages before the next one begins.
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Impossibile calcolare il n° registrazione: non trovato il file libZaruzIR.so", MessageKind::Error);
        // Only the registration number is lost when the library is missing: the call returns
        // false, yet the protocol and date it found are still handed back.
        EXPECT_FALSE(Doc().ProponiDatiRegistrazioneFtCarico("1", protocollo, data, registrazione));
        EXPECT_EQ(protocollo, "8");
        EXPECT_EQ(data, "07/03/2024");
        EXPECT_TRUE(registrazione.isEmpty());
    }
    {
        // A different library under the expected name: the file is found, but the function looked
        // up in it is not, which leads to the second message.
        ASSERT_TRUE(QFile::copy(BuildFolder() + "/libVidazi.so", programFolder + "libZaruzIR.so"));
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(
            "Impossibile calcolare il n° registrazione: non trovata funzione CercaUtltimaOperE nel file libZaruzIR.so",
            MessageKind::Error);
        EXPECT_FALSE(Doc().ProponiDatiRegistrazioneFtCarico("1", protocollo, data, registrazione));
        EXPECT_EQ(protocollo, "8");
        EXPECT_EQ(data, "07/03/2024");
    }
    ASSERT_TRUE(QFile::remove(programFolder + "libZaruzIR.so"));
    ASSERT_TRUE(QFile::copy(BuildFolder() + "/libZaruzIR.so", programFolder + "libZaruzIR.so"));
    ScriptedDialogs dialogs;
    EXPECT_TRUE(Doc().ProponiDatiRegistrazioneFtCarico("1", protocollo, data, registrazione));
    // The same number that the database journal gives for 7 March in the case DataDiRicezione.
    EXPECT_EQ(registrazione, "3");
    // No date: the library is asked for today.
    EXPECT_TRUE(Doc().ProponiDatiRegistrazioneFtCarico("5", protocollo, data, registrazione));
    // The proposed date stays empty for an invoice without a reception date, even though a number
    // is found.
    EXPECT_EQ(data, "");
    EXPECT_EQ(registrazione, "1");
}

} // namespace
