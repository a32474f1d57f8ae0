#include "platform/db/DbError.h"

#include <algorithm>
#include <cerrno>
#include <ibase.h>

DbError::DbError(const QString& message, int sqlCode, std::vector<long> statusCodes, QString sqlState, SystemCode system)
    : std::runtime_error(message.toStdString()),
      message_(message),
      sqlCode_(sqlCode),
      statusCodes_(std::move(statusCodes)),
      sqlState_(std::move(sqlState)),
      system_(system)
{
}

bool DbError::HasStatus(long code) const
{
    return std::find(statusCodes_.begin(), statusCodes_.end(), code) != statusCodes_.end();
}

bool DbError::IsLockConflict() const
{
    return HasStatus(isc_deadlock) || HasStatus(isc_update_conflict) || HasStatus(isc_lock_conflict)
        || HasStatus(isc_lock_timeout);
}

bool DbError::IsErasedMeanwhile() const
{
    return message_.contains(QLatin1String("cannot update erased record"));
}

bool DbError::IsDuplicateKey() const
{
    return HasStatus(isc_unique_key_violation) || HasStatus(isc_no_dup);
}

bool DbError::IsNullInNotNullColumn() const
{
    // Told apart from a domain's CHECK only by the value the engine quotes.
    return HasStatus(isc_not_valid) && message_.contains(QLatin1String("value \"*** null ***\""));
}

bool DbError::IsMissingDatabase() const
{
    // The engine reports a missing file as an I/O error with the system's
    // code for it: ENOENT, or on a Windows server "file" or "path not found".
    constexpr long WindowsFileNotFound = 2;
    constexpr long WindowsPathNotFound = 3;
    if (!HasStatus(isc_io_error))
        return false;
    if (system_.windows)
        return system_.code == WindowsFileNotFound || system_.code == WindowsPathNotFound;
    return system_.code == ENOENT;
}

bool DbError::IsOpenedByAnotherEngine() const
{
    return HasStatus(isc_already_opened);
}

bool DbError::IsDamagedFile() const
{
    // A short file is told by the system's words alone, under the code of
    // any failed read.
    return HasStatus(isc_bad_db_format) || (HasStatus(isc_io_error) && message_.contains("File size is less than expected"));
}

bool DbError::IsEngineRoomShort() const
{
    // The system's "no space" with no status of the engine's: the engine's
    // own failures on a full disk always carry one.
    return statusCodes_.empty() && !system_.windows && system_.code == ENOSPC;
}
