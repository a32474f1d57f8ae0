#include "platform/db/FbClient.h"

#include <ibase.h>

#include <vector>

namespace fb {

Firebird::IMaster* Master()
{
    static Firebird::IMaster* master = Firebird::fb_get_master_interface();
    return master;
}

Firebird::IUtil* Util()
{
    static Firebird::IUtil* util = Master()->getUtilInterface();
    return util;
}

Firebird::IProvider* Provider()
{
    static Firebird::IProvider* provider = Master()->getDispatcher();
    return provider;
}

Firebird::IStatus* ThreadStatus()
{
    // One status per thread for the life of the process: disposing of it at
    // thread exit would race with the client library's own shutdown.
    thread_local Firebird::IStatus* status = Master()->getStatus();
    return status;
}

void Raise(Firebird::IStatus* status)
{
    const intptr_t* vector = status->getErrors();
    char text[2048];
    Util()->formatStatus(text, sizeof text - 1, status);
    text[sizeof text - 1] = 0;

    std::vector<long> codes;
    DbError::SystemCode system;
    for (const intptr_t* p = vector; *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        if (kind == isc_arg_gds)
            codes.push_back(static_cast<long>(*p));
        // The first is the failure's own; later ones are what it led to.
        if ((kind == isc_arg_unix || kind == isc_arg_win32) && system.code == 0)
            system = {static_cast<long>(*p), kind == isc_arg_win32};
        ++p;
    }
    char state[6] = {};
    fb_sqlstate(state, vector);
    const int sqlCode = isc_sqlcode(vector);
    throw DbError(QString::fromUtf8(text), sqlCode, std::move(codes), QString::fromLatin1(state, 5), system);
}

void Raise(const Firebird::FbException& error)
{
    Raise(error.getStatus());
}

} // namespace fb
