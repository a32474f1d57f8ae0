// Stand-in for the stock-commitment library: commits to a customer order the
// serials its rows carry, in the serial registry (ANASERMAG) of the user's
// company database. A serial already committed to another order is left to
// that order.

#include <QString>
#include <exception>

#include "SiblingAbi.h"
#include "SiblingCompany.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace {

int32_t ZezarImpegna(int32_t user, int32_t idOrdC)
{
    Database company;
    SiblingConnect(company, SiblingArchivio(user, SiblingFolderOf(reinterpret_cast<const void*>(&ZezarImpegna))));
    Transaction transaction(&company);
    Query query(&company, &transaction);
    query.SetSQL({"UPDATE ANASERMAG S SET S.RIFIDORDIMPEGNO = :ID,",
        "  S.RIFNRIGAORDIMPEGNO = (SELECT MIN(R.NRIGA) FROM RIGHEORDC R WHERE R.CODICEDOCUMENTO = :ID AND R.SERIALE = S.CODICEBARCODE)",
        "WHERE S.CODICEBARCODE IN (SELECT R.SERIALE FROM RIGHEORDC R WHERE R.CODICEDOCUMENTO = :ID)",
        "  AND (S.RIFIDORDIMPEGNO IS NULL OR S.RIFIDORDIMPEGNO = :ID)"});
    query.ParamByName("ID").SetInteger(idOrdC);
    query.ExecQuery();
    const int committed = query.RowsAffected();
    transaction.Commit();
    return committed;
}

} // namespace

/* The number of serials committed; -1 when the company database could not
 * be reached or written. mode 1: commit (the only mode the module uses). */
SIBLING_EXPORT int32_t AnteImpegnoArticoliOrdC(int32_t user, int32_t idOrdC, int32_t mode)
{
    if (mode != 1)
        return 0;
    try {
        return ZezarImpegna(user, idOrdC);
    } catch (const std::exception&) {
        return -1;
    }
}
