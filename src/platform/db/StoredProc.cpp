/*
 * Runs a stored procedure through one Query, whose text is built on first use from the input
 * parameters the catalogue lists. A new name drops that text, and the next ParamByName or ExecProc
 * builds it again.
 */
#include "platform/db/StoredProc.h"

StoredProc::StoredProc(Database* database, Transaction* transaction)
    : query_(database, transaction)
{
}

void StoredProc::SetStoredProcName(const QString& name)
{
    if (name_ == name)
        return;
    name_ = name;
    prepared_ = false;
    query_.SetSQL(QStringList());
}

void StoredProc::Prepare()
{
    if (prepared_)
        return;
    // The input parameters, in declaration order, come from the catalogue.
    Query inputs(query_.GetDatabase(), query_.GetTransaction());
    inputs.SetSQL(QStringLiteral(
        "SELECT TRIM(RDB$PARAMETER_NAME) AS NOME FROM RDB$PROCEDURE_PARAMETERS\n"
        "WHERE RDB$PROCEDURE_NAME=:PROC AND RDB$PARAMETER_TYPE=0\n"
        "ORDER BY RDB$PARAMETER_NUMBER"));
    inputs.ParamByName("PROC").SetString(name_);
    QStringList names;
    for (inputs.Open(); !inputs.Eof(); inputs.Next())
        names << ':' + inputs.FieldByName("NOME").AsString();
    inputs.Close();
    // A procedure P with inputs A and B gives "EXECUTE PROCEDURE P(:A,:B)"; without inputs the
    // parentheses are left out.
    QString text = QStringLiteral("EXECUTE PROCEDURE ") + name_;
    if (!names.isEmpty())
        text += '(' + names.join(',') + ')';
    query_.SetSQL(text);
    // Set last, so that a failed lookup is tried again.
    prepared_ = true;
}

Param& StoredProc::ParamByName(const QString& name)
{
    Prepare();
    return query_.ParamByName(name);
}

void StoredProc::ExecProc()
{
    Prepare();
    query_.ExecQuery();
}
