#pragma once

// The Firebird client's OO API, included in one place. Every call goes
// through a ThrowStatusWrapper; FbCall turns its exception into a DbError.

#include <firebird/Interface.h>

#include <QString>
#include <utility>

#include "platform/db/DbError.h"
#include "platform/sys/MappedFolderFault.h"

namespace fb {

Firebird::IMaster* Master();
Firebird::IUtil* Util();
Firebird::IProvider* Provider();

// Converts a failed status into a DbError with the server's text.
[[noreturn]] void Raise(const Firebird::FbException& error);
[[noreturn]] void Raise(Firebird::IStatus* status);

// The status vector of this thread, reused by every call.
Firebird::IStatus* ThreadStatus();

// The engine puts the default action back on SIGBUS after each call of an
// external function of a database (its own handler guards the call): the
// word of a program its lock table kills comes back as each call ends.
struct KeepsBusErrorWord {
    ~KeepsBusErrorWord() { KeepSayingWhenMappedFolderFills(); }
};

// Runs f(status) and reports a failure as DbError.
template <typename F>
auto Call(F&& f)
{
    const KeepsBusErrorWord word;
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

// A parameter block being built (DPB, TPB), disposed of with its owner.
class XpbBuilder {
public:
    explicit XpbBuilder(unsigned kind)
        : builder_(Call([&](Firebird::ThrowStatusWrapper* st) { return Util()->getXpbBuilder(st, kind, nullptr, 0); }))
    {
    }
    ~XpbBuilder() { builder_->dispose(); }
    XpbBuilder(const XpbBuilder&) = delete;
    XpbBuilder& operator=(const XpbBuilder&) = delete;

    void Insert(unsigned char tag, const QString& value)
    {
        const QByteArray bytes = value.toUtf8();
        Call([&](Firebird::ThrowStatusWrapper* st) { builder_->insertString(st, tag, bytes.constData()); });
    }
    void Insert(unsigned char tag, int value)
    {
        Call([&](Firebird::ThrowStatusWrapper* st) { builder_->insertInt(st, tag, value); });
    }
    void InsertTag(unsigned char tag)
    {
        Call([&](Firebird::ThrowStatusWrapper* st) { builder_->insertTag(st, tag); });
    }
    unsigned Length()
    {
        return Call([&](Firebird::ThrowStatusWrapper* st) { return builder_->getBufferLength(st); });
    }
    const unsigned char* Buffer()
    {
        return Call([&](Firebird::ThrowStatusWrapper* st) { return builder_->getBuffer(st); });
    }

private:
    Firebird::IXpbBuilder* builder_;
};

// UTF8 is character set 4 on every Firebird server.
constexpr unsigned CharsetUtf8 = 4;

} // namespace fb
