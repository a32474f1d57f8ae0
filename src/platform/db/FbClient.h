#pragma once

// The Firebird client's OO API, included in one place. Every call goes
// through a ThrowStatusWrapper; FbCall turns its exception into a DbError.

#include <firebird/Interface.h>

#include <QString>
#include <utility>

#include "platform/db/DbError.h"

namespace fb {

Firebird::IMaster* Master();
Firebird::IUtil* Util();
Firebird::IProvider* Provider();

// Converts a failed status into a DbError with the server's text.
[[noreturn]] void Raise(const Firebird::FbException& error);
[[noreturn]] void Raise(Firebird::IStatus* status);

// The status vector of this thread, reused by every call.
Firebird::IStatus* ThreadStatus();

// Runs f(status) and reports a failure as DbError.
template <typename F>
auto Call(F&& f)
{
    Firebird::IStatus* vector = ThreadStatus();
    vector->init();
    Firebird::ThrowStatusWrapper status(vector);
    try {
        return f(&status);
    } catch (const Firebird::FbException& error) {
        Raise(error);
    }
}

// Releases an interface pointer held by a class.
template <typename T>
void Release(T*& handle)
{
    if (handle) {
        handle->release();
        handle = nullptr;
    }
}

// UTF8 is character set 4 on every Firebird server.
constexpr unsigned CharsetUtf8 = 4;

} // namespace fb
