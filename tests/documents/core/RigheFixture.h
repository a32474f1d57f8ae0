#pragma once

#include <QLineEdit>
#include <memory>

#include "documents/DocumentiFixture.h"
#include "platform/data/EditableDataSet.h"

// The rows of a document being entered, as an entry form holds them, and
// the form's article-code edit.
class RigheTest : public DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        const struct {
            const char* nome;
            FieldType tipo;
        } campi[] = {{"NRIGA", FieldType::Integer}, {"CODICEARTICOLO", FieldType::String},
            {"ESTENSIONECODICE", FieldType::String}, {"DESCRIZIONE", FieldType::String}, {"UDM", FieldType::String},
            {"QUANTITAINCIFRE", FieldType::Float}, {"PREZZOUNITARIO", FieldType::Float}, {"SCONTO", FieldType::Float},
            {"SCONTO2", FieldType::Float}, {"SCONTO3", FieldType::Float}, {"CODIVA", FieldType::Integer},
            {"PERCPROVVIGIONE", FieldType::Float}, {"AGENTE", FieldType::String}, {"IMPORTO", FieldType::Float},
            {"SERIALE", FieldType::String}};
        for (const auto& campo : campi)
            righe.AddField(campo.nome, campo.tipo);
        righe.Open();
        righe.SetReadOnly("NRIGA", true);
    }

    // A new row being entered with the code typed and the given values.
    void NuovaRiga(const QString& codice, std::initializer_list<std::pair<const char*, QVariant>> valori = {})
    {
        righe.SetReadOnly("NRIGA", false);
        righe.Append();
        righe.SetField("NRIGA", righe.RecordCount() + 1);
        righe.SetField("CODICEARTICOLO", codice);
        for (const auto& [campo, valore] : valori)
            righe.SetField(campo, valore);
        righe.SetReadOnly("NRIGA", true);
    }

    // What the test committed since becomes visible, as to a new call of the host.
    void NuovaChiamata()
    {
        doc.reset();
        if (hub->IBTransaction1.Active())
            hub->IBTransaction1.Commit();
    }

    QVariant Campo(const char* nome) { return righe.GetField(nome); }

    EditableDataSet righe;
    QLineEdit editCodice;
};
