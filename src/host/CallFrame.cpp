#include "host/CallFrame.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "accounting/journal/PartitaForm.h"
#include "framework/FinestraAnnullabile.h"
#include "host/Exports.h"
#include "platform/db/Database.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/RuntimeFolder.h"
#include "platform/sys/TerminationSignals.h"
#include "platform/ui/Dialogs.h"
#include "query/form/IBLquery.h"
#include "session/DatabaseLocation.h"

namespace {

int32_t* HostTextCount(const char* text)
{
    return reinterpret_cast<int32_t*>(const_cast<char*>(text) - 8);
}

// No display to show anything on: none is named and the host did not choose a
// Qt platform, or the application runs on the offscreen platform that stands
// in for a missing display.
bool FrameHeadless()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    if (QCoreApplication::instance())
        return QGuiApplication::platformName() == QLatin1String("offscreen");
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Makes the application object when the host has none: on the display, or
// on the offscreen platform when there is none (Qt would abort the whole
// process trying to reach a display that does not exist). Offscreen, every
// message goes to the standard error and no question waits for an answer.
void FrameEnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    static char name[] = "DivirAve";
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platformOption, offscreen, nullptr};
    static int argc = FrameHeadless() ? 3 : 1;
    ProvideRuntimeFolder();
    static QApplication* application = new QApplication(argc, argv);
    Q_UNUSED(application);
}

// The module's databases are made by the host program beside it, where a
// creation stuck inside the engine can be abandoned.
void FrameCreazioniNelProgramma()
{
    const QString host = ProgramFolder() + "divirave-host";
    if (QFileInfo(host).isExecutable())
        Database::SetCreationProgram(host, {ComandoCreaFileDatabase});
}

// The services the subsystems lend each other, registered once at the first
// call: the list grids' query tool, the registers' account ledger, the
// program that makes databases.
void FrameRegistraServizi()
{
    static const bool registrati = (RegistraQueryTool(), RegistraPartitarioAnagrafiche(), FrameCreazioniNelProgramma(), true);
    Q_UNUSED(registrati);
}

// The innermost of the module's open windows, null when none is open.
QWidget* FrameFinestraInterna()
{
    QWidget* finestra = QApplication::activePopupWidget();
    if (!finestra)
        finestra = QApplication::activeModalWidget();
    if (!finestra)
        for (QWidget* aperta : QApplication::topLevelWidgets())
            if (aperta->isVisible()) {
                finestra = aperta;
                break;
            }
    return finestra;
}

// The innermost of the module's open windows closed as its Cancel would: the
// work in progress in it given up first (a register's edit, its row lock
// released and a new record's stub deleted; an editing session and its
// locks), then the dialog rejected. False when none is open.
bool FrameAnnullaUnaFinestra()
{
    QWidget* finestra = FrameFinestraInterna();
    if (!finestra)
        return false;
    if (auto* annullabile = dynamic_cast<TFinestraAnnullabile*>(finestra))
        RunHandler([annullabile] { annullabile->AnnullaLavoroInCorso(); });
    // Giving up a session may have closed the window already.
    if (!finestra->isVisible())
        return true;
    if (auto* dialogo = qobject_cast<QDialog*>(finestra))
        dialogo->reject();
    else
        finestra->close();
    return true;
}

// Offscreen, where no dialog service of a script or a test stands in for a
// person, and no keys of the host's script (DIVIRAVE_HOST_KEYS) will come:
// nobody can see a window, let alone close it.
bool FrameNessunoRisponde()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen") && dynamic_cast<ConsoleDialogService*>(&Dialogs())
        && !qEnvironmentVariableIsSet("DIVIRAVE_HOST_KEYS");
}

// The windows a form export left open where nobody can answer them, named
// as the console names a modal one and closed as their Cancel would.
void FrameAnnullaFinestreNonViste()
{
    // A window that refuses to close is not waited for again and again.
    for (int giri = 0; giri < 100; ++giri) {
        const QWidget* finestra = FrameFinestraInterna();
        if (!finestra)
            return;
        std::fprintf(stderr, "[Finestra (annullata)] %s\n", qPrintable(ACapoLF(finestra->windowTitle())));
        FrameAnnullaUnaFinestra();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

std::unique_ptr<TerminationSignals> frameSegnali;

// While the windows are given up nobody is there to answer: a message goes to
// the standard error instead of waiting in a box, a question is answered no.
std::unique_ptr<ScopedDialogService> frameSenzaRisposte;

void FrameRispondeNessuno(bool nessuno)
{
    static ConsoleDialogService console;
    if (nessuno)
        frameSenzaRisposte = std::make_unique<ScopedDialogService>(console);
    else
        frameSenzaRisposte.reset();
}

// Windows nobody is in front of (offscreen, a script) can only be ended by a
// signal: while the module has windows open, SIGTERM, SIGINT and SIGHUP (a
// terminal or a session lost) close them one by one, innermost first, each
// in a turn of the event loop so that the modal runs unwind, until the call
// or the host's event loop returns; the database connections stay open
// meanwhile (TerminationSignals keeps the Firebird client from shutting them
// on the signal) and close as the call's objects end. A second signal ends
// the process at once. With no window open the signal goes on to its
// previous disposition.
void FrameChiudiAlSegnale()
{
    if (frameSegnali)
        return;
    frameSegnali = std::make_unique<TerminationSignals>([](int segnale) {
        FrameRispondeNessuno(true);
        if (!FrameAnnullaUnaFinestra()) {
            FrameRispondeNessuno(false);
            frameSegnali.reset();
            std::raise(segnale);
            return;
        }
        std::fprintf(stderr, "DivirAve: segnale %d, finestre chiuse come da Annulla\n", segnale);
        auto* turni = new QTimer(qApp);
        turni->setInterval(20);
        QObject::connect(turni, &QTimer::timeout, turni, [turni, giri = 0]() mutable {
            if (!FrameAnnullaUnaFinestra() || ++giri > 500) {
                FrameRispondeNessuno(false);
                turni->deleteLater();
            }
        });
        turni->start();
    });
    static const bool collegato = QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [] { frameSegnali.reset(); });
    Q_UNUSED(collegato);
}

// After the call: the signals keep closing the windows the call left open.
// With none open, a signal that came during the call and that no window took
// (an import turns no event loop) goes on to its previous disposition now,
// so that the host stops or learns it was asked to.
void FrameFineChiamata()
{
    for (QWidget* aperta : QApplication::topLevelWidgets())
        if (aperta->isVisible())
            return;
    FrameRispondeNessuno(false);
    const int nonPreso = frameSegnali ? frameSegnali->Unhandled() : 0;
    frameSegnali.reset();
    if (nonPreso) {
        std::fprintf(stderr, "DivirAve: segnale %d durante la chiamata, passato al programma\n", nonPreso);
        std::raise(nonPreso);
    }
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

int32_t EseguiEsportazione(int32_t nothingDone, const std::function<int32_t()>& work, const std::function<void()>& beforeEnd)
{
    ApplyModuleFormats();
    FrameRegistraServizi();
    const auto fine = [&] {
        if (beforeEnd)
            beforeEnd();
        FrameFineChiamata();
    };
    try {
        FrameEnsureApplication();
        FrameChiudiAlSegnale();
        const int32_t result = work();
        fine();
        return result;
    } catch (const ESessioneNonAvviabile&) {
        // The user has been told why nothing can be done.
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
    fine();
    return nothingDone;
}

int32_t EseguiEsportazioneForm(const char* exportName, int32_t nothingDone, const std::function<int32_t()>& work,
    const std::function<void()>& beforeEnd)
{
    if (FrameHeadless()) {
        std::fprintf(stderr,
            "DivirAve: %s apre una finestra e richiede un display (DISPLAY o WAYLAND_DISPLAY): nessuna operazione eseguita\n",
            exportName);
        if (beforeEnd)
            beforeEnd();
        return nothingDone;
    }
    return EseguiEsportazione(nothingDone, [&] {
        const int32_t result = work();
        if (FrameNessunoRisponde())
            FrameAnnullaFinestreNonViste();
        return result;
    }, beforeEnd);
}
