#pragma once

// How a stand-in finds the company database the way the ERP's own programs
// do: the user database beside the library names the user's company and,
// among the user's parameters, its "Archivio".

#include <QString>
#include <cstdint>

class Database;

// The folder the library holding `anchor` was loaded from, ending with "/".
QString SiblingFolderOf(const void* anchor);
void SiblingConnect(Database& database, const QString& name);
// A parameter of the user's company in the user database; empty when unset.
QString SiblingParametro(int32_t user, const QString& libraryFolder, const QString& parameter);
QString SiblingArchivio(int32_t user, const QString& libraryFolder);
