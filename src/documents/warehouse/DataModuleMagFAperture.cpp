// Brings an older company database to stock progressives per opening: PROGMAG
// rebuilt through the work table TMPPROGMAG with every old row in opening
// "0", and the openings table APERTUREMAG created.
//
// Each step is committed on its own, so an upgrade can stop between any two
// of them (an error, a killed process). The rows are then in PROGMAG or in
// TMPPROGMAG, never only in a table about to be dropped, and the next call
// takes the upgrade up where it stopped: the work table is dropped only while
// the old PROGMAG still holds the rows, and the new PROGMAG is filled before
// its indexes are built, so that a new-layout PROGMAG without its last index
// beside a work table is an upgrade still to be finished.

#include "documents/warehouse/DataModuleMagF.h"

#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"

namespace {

// The openings table: every read of the stock per opening names it, so the
// module's own upgrade makes it on a company that predates it.
const QStringList apertureMagDdl {"CREATE TABLE APERTUREMAG(", "MAGAZZINO Integer NOT NULL,", "IDAPERTURA Integer NOT NULL,",
    "DATAAPERTURA Date,", "DATACHIUSURACOLLEGATA Date,", "NOTE Blob,", "CONSTRAINT APERTUREMAG_CHIAVEPRIMARIA PRIMARY KEY",
    "(MAGAZZINO,IDAPERTURA))"};

// The old layout, that of the work table, in column order.
const char* const apertureVecchieColonne[] = {"ID Integer NOT NULL", "MAGAZZINO Integer", "CODICE Varchar(30)", "ESTENSIONE Varchar(3)",
    "QUANTITAPRESENTE Decimal(15,2)", "GIACENZAINIZIALE Decimal(15,2)", "PREZZOMEDIOINIZIALE Decimal(15,3)", "PREZZOMEDIO Decimal(15,3)",
    "ORDINICLI Decimal(15,2)", "ORDINIFOR Decimal(15,2)", "QACQUISTATA Decimal(15,2)", "QVENDUTA Decimal(15,2)",
    "QALTRICARICHI Decimal(15,2)", "QALTRISCARICHI Decimal(15,2)", "SCORTAMINIMA Decimal(15,2)", "QUANTITADIRIPRISTINO Decimal(15,2)",
    "UBICAZIONE Varchar(12)", "QUANTITADIFETT Decimal(15,2)", "ULTIMOPREZZOACQUISTO Decimal(15,3)", "ULTIMADATAACQUISTO Date",
    "ULTIMADATAVENDITA Date", "QPRECARICATA Decimal(15,2)", "QPRESCARICATA Decimal(15,2)", "PREZZOMEDIOPONDERATO Decimal(15,2)",
    "GIACENZAINIZIALEDIF Decimal(15,2)", "QNOECOMMERCECLI Decimal(15,2)", "QNOECOMMERCEFOR Decimal(15,2)"};

// The new layout: the old one with the opening after the warehouse, and the
// opening date and the negative flag after the initial average price.
QStringList apertureNuoveColonne()
{
    QStringList colonne;
    for (const char* colonna : apertureVecchieColonne) {
        colonne << colonna;
        const QString nome = QString(colonna).section(' ', 0, 0);
        if (nome == "MAGAZZINO")
            colonne << "IDAPERTURA Integer";
        else if (nome == "PREZZOMEDIOINIZIALE")
            colonne << "DATAAPERTURA Date";
        else if (nome == "PREZZOMEDIO")
            colonne << "STATUSNEGATIVITA Smallint";
    }
    return colonne;
}

struct ApertureIndice {
    const char* nome;
    QStringList sql;
};

const ApertureIndice apertureIndici[] = {
    {"PROGMAG_CODEST", {"CREATE INDEX PROGMAG_CODEST ON PROGMAG (CODICE,ESTENSIONE);"}},
    {"PROGMAG_UBICAZIONE", {"CREATE INDEX PROGMAG_UBICAZIONE ON PROGMAG (UBICAZIONE);"}},
    {"PROGMAG_RICERCA", {"CREATE INDEX PROGMAG_RICERCA ON PROGMAG", "(MAGAZZINO,IDAPERTURA,CODICE,ESTENSIONE)"}},
};

} // namespace

bool TDataModuleMagF::DiagnosticaApertureMag()
{
    // A statement of the module still prepared would keep PROGMAG in use.
    QueryAux2.Unprepare();
    const auto esiste = [this](const QStringList& sql, const QString& nome) {
        QueryAux1.Close();
        QueryAux1.SetSQL(sql);
        QueryAux1.ParamByName("NOME").SetString(nome);
        QueryAux1.Open();
        const bool trovato = !QueryAux1.Eof();
        QueryAux1.Close();
        return trovato;
    };
    const auto tabella = [&](const QString& nome) {
        return esiste({"SELECT *", "FROM RDB$RELATIONS", "WHERE RDB$RELATION_NAME=:NOME"}, nome);
    };
    const auto indice = [&](const QString& nome) {
        return esiste({"SELECT *", "FROM RDB$INDICES", "WHERE RDB$INDEX_NAME=:NOME"}, nome);
    };
    // One committed step; a failure is undone, shown and ends the upgrade.
    const auto passo = [this](const QStringList& sql, const QString& errore) {
        try {
            QueryAux1.Close();
            QueryAux1.SetParamCheck(false);
            QueryAux1.SetSQL(sql);
            QueryAux1.ExecQuery();
            QueryAux1.SetParamCheck(true);
            hub_->IBTransaction1.CommitRetaining();
            return true;
        } catch (const std::exception&) {
            QueryAux1.SetParamCheck(true);
            hub_->IBTransaction1.RollbackRetaining();
            Dialogs().ShowMessage(MessageKind::Error, errore);
            return false;
        }
    };

    const bool nuovoLayout = esiste({"SELECT *", "FROM RDB$RELATION_FIELDS", "WHERE (RDB$RELATION_NAME='PROGMAG')",
                                        "AND(RDB$FIELD_NAME=:NOME)"},
        "IDAPERTURA");
    const bool lavoro = tabella("TMPPROGMAG");
    const bool daFinire = nuovoLayout && lavoro && !indice("PROGMAG_RICERCA");
    if (!nuovoLayout || daFinire) {
        if (!Dialogs().Confirm(QString::fromUtf8("Attenzione: la tabella PROGMAG non è aggiornata. Procedere all'aggiornamento?\r\n"
                                                 "(Non consentendo l'aggiornamento, non sarà possibile aprire l'anagrafica di magazzino)")))
            return false;

        QStringList vecchie, nuove;
        for (const char* colonna : apertureVecchieColonne)
            vecchie << QString(colonna).section(' ', 0, 0);
        for (const QString& colonna : apertureNuoveColonne())
            nuove << colonna.section(' ', 0, 0);
        const bool progmag = tabella("PROGMAG");

        if (!nuovoLayout && progmag) {
            // PROGMAG still holds the rows: the work table starts again from them.
            if (lavoro && !passo({"DROP TABLE TMPPROGMAG"}, "Errore interno durante l'azzeramento della tabella temporanea TMPPROGMAG"))
                return false;
            QStringList crea{"CREATE TABLE TMPPROGMAG("};
            for (const char* colonna : apertureVecchieColonne)
                crea << QString(colonna) + ",";
            crea << "CONSTRAINT TMPPROGMAG_CHIAVEPRIMARIA PRIMARY KEY (ID));";
            if (!passo(crea, "Errore interno durante la creazione della tabella temporanea TMPPROGMAG")
                || !passo({"INSERT INTO TMPPROGMAG SELECT * FROM PROGMAG"},
                    "Errore interno durante il riversamento dati nella tabella temporanea TMPPROGMAG")
                || !passo({"DROP TABLE PROGMAG"}, "Errore interno durante la ristrutturazione di PROGMAG"))
                return false;
        }
        if (!nuovoLayout) {
            QStringList crea{"CREATE TABLE PROGMAG("};
            for (const QString& colonna : apertureNuoveColonne())
                crea << colonna + ",";
            crea << "CONSTRAINT PROGMAG_CHIAVEPRIMARIA PRIMARY KEY (ID));";
            if (!passo(crea, "Errore interno durante la creazione della tabella PROGMAG"))
                return false;
        }
        // The copy back is one statement: PROGMAG is either still empty or whole.
        QueryAux1.SetSQL("SELECT FIRST 1 ID FROM PROGMAG");
        QueryAux1.Open();
        const bool vuota = QueryAux1.Eof();
        QueryAux1.Close();
        if (vuota && tabella("TMPPROGMAG")) {
            QStringList seleziona = nuove;
            seleziona.removeAll("DATAAPERTURA");
            QStringList dalLavoro = seleziona;
            dalLavoro.replace(dalLavoro.indexOf("IDAPERTURA"), "'0' AS IDAPERTURA");
            dalLavoro.replace(dalLavoro.indexOf("STATUSNEGATIVITA"), "'0' AS STATUSNEGATIVITA");
            if (!passo({"INSERT INTO PROGMAG (" + seleziona.join(",") + ")", "SELECT " + dalLavoro.join(","), "FROM TMPPROGMAG"},
                    "Errore interno durante il riversamento dati nella tabella PROGMAG"))
                return false;
        }
        for (const ApertureIndice& nuovo : apertureIndici) {
            if (!indice(nuovo.nome) && !passo(nuovo.sql, "Errore interno durante la creazione della tabella PROGMAG"))
                return false;
        }
    }

    if (tabella("APERTUREMAG"))
        return true;
    Dialogs().ShowMessage(MessageKind::Information, "Creazione tabella APERTUREMAG");
    return passo(apertureMagDdl, "Errore interno durante la creazione della tabella APERTURAMAG");
}

const OggettoSchema& TDataModuleMagF::OggettoApertureMag()
{
    static const OggettoSchema oggetto {OggettoSchema::Tipo::Tabella, "APERTUREMAG", {apertureMagDdl.join('\n')}};
    return oggetto;
}
