#include "host/CallFrame.h"

#include <QApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/Exports.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"

namespace {

int32_t* HostTextCount(const char* text)
{
    return reinterpret_cast<int32_t*>(const_cast<char*>(text) - 8);
}

bool FrameEnsureApplication()
{
    if (QCoreApplication::instance())
        return true;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "DivirAve: no display and no QT_QPA_PLATFORM: nothing can be shown, call skipped\n");
        return false;
    }
    static int argc = 1;
    static char name[] = "DivirAve";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return application != nullptr;
}

} // namespace

HostTextRef::HostTextRef(const char* text)
    : text_(text)
{
    if (text_ && *HostTextCount(text_) != -1)
        std::atomic_ref<int32_t>(*HostTextCount(text_)).fetch_add(1);
}

HostTextRef::~HostTextRef()
{
    ReleaseHostText(text_);
}

QString HostTextRef::Text() const
{
    if (!text_)
        return {};
    int32_t length = 0;
    std::memcpy(&length, text_ - 4, 4);
    return QString::fromUtf8(text_, length);
}

char* NewHostText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    char* block = static_cast<char*>(std::malloc(size_t(bytes.size()) + 9));
    const int32_t count = 1;
    const int32_t length = int32_t(bytes.size());
    std::memcpy(block, &count, 4);
    std::memcpy(block + 4, &length, 4);
    std::memcpy(block + 8, bytes.constData(), size_t(bytes.size()) + 1);
    return block + 8;
}

void ReleaseHostText(const char* text)
{
    if (!text || *HostTextCount(text) == -1)
        return;
    if (std::atomic_ref<int32_t>(*HostTextCount(text)).fetch_sub(1) == 1)
        std::free(const_cast<char*>(text) - 8);
}

int CopiaRisultato(char* buffer, const QString& text)
{
    if (!buffer)
        return 0;
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > DIVIRAVE_RESULT_BUFFER_SIZE - 1) {
        // Cut on a character boundary: never in the middle of a UTF-8 sequence.
        qsizetype end = DIVIRAVE_RESULT_BUFFER_SIZE - 1;
        while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
        std::fprintf(stderr, "DivirAve: result text cut to %d bytes\n", int(end));
    }
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()) + 1);
    return int(QString::fromUtf8(bytes).size());
}

int32_t EseguiEsportazione(int32_t nothingDone, const std::function<int32_t()>& work)
{
    ApplyModuleFormats();
    try {
        if (!FrameEnsureApplication())
            return nothingDone;
        return work();
    } catch (const std::exception& error) {
        try {
            Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("Errore interno: ") + QString::fromUtf8(error.what()));
        } catch (...) {
        }
    } catch (...) {
        try {
            Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("Errore interno"));
        } catch (...) {
        }
    }
    return nothingDone;
}
