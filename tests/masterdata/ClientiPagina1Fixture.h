#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "dataservices/DataModuleCliForF.h"
#include "platform/data/QueryDataSet.h"
#include "session/DataModuleDittaF.h"
#include "session/TabXForm.h"
#include "support/TestDatabases.h"

// A company with the code tables of customer page 1, an account, a payment,
// two banks and two customers: C1 filled in every page-1 column, C2 another
// customer with VAT number 01234560157. User 1 "mario" is the session's.
class ClientiPagina1Test : public SessionFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The session of user 1 with its data modules and the list the frames
    // follow, open on all customers by code. Settings go in before it.
    void ApriSessione();
    void ApriLista();
    void Setting(const QString& nome, const QString& valore);

    // Typing as a user: the field takes the focus, its text is replaced.
    static void Digita(QLineEdit* edit, const QString& testo);
    // Leaves the focused field with Tab.
    static void Esci(QWidget* campo);

    std::shared_ptr<TTabXForm> hub;
    std::unique_ptr<TDataModuleCliForF> cliFor;
    std::shared_ptr<TDataModuleDittaF> ditta;
    std::unique_ptr<QueryDataSet> lista;
};
