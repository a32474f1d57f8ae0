/*
 * Turns an error number into text through the C library.
 */
#include "platform/sys/SystemError.h"

#include <cstring>

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
