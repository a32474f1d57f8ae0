// Stand-in for the registration search of the instalment library: the
// older accounting archives it keeps are, here, the journal (PNOTA) of the
// user's company database. The number proposed for a date is the one after
// the last registration of that date.

#include <QDate>
#include <QString>
#include <exception>
#include <string>

#include "SiblingAbi.h"
#include "SiblingAnswer.h"
#include "SiblingCompany.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace {

std::string ZaruzProssimaRegistrazione(int32_t user, const QDate& date)
{
    Database company;
    SiblingConnect(company, SiblingArchivio(user, SiblingFolderOf(reinterpret_cast<const void*>(&ZaruzProssimaRegistrazione))));
    Transaction transaction(&company);
    Query query(&company, &transaction);
    query.SetSQL({"SELECT COALESCE(MAX(NREGISTRAZIONE),0)+1 AS NUMERO", "FROM PNOTA", "WHERE DATAREGISTRAZIONE=:DATA"});
    query.ParamByName("DATA").SetDate(date);
    query.Open();
    const std::string number = query.FieldByName("NUMERO").AsString().toStdString();
    query.Close();
    transaction.Rollback();
    return number;
}

} // namespace

SIBLING_EXPORT int32_t CercaUtltimaOperE(int32_t user, const char* date, char* buffer, int32_t size)
{
    const QDate day = date ? QDate::fromString(QString::fromUtf8(date), QStringLiteral("dd/MM/yyyy")) : QDate::currentDate();
    if (!day.isValid())
        return 0;
    try {
        return SiblingAnswer(ZaruzProssimaRegistrazione(user, day), buffer, size);
    } catch (const std::exception&) {
        return -1;
    }
}
