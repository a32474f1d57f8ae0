#pragma once

// What every export call shares: the host's text handles, the result buffer
// and the guard that keeps failures inside the library.

#include <QString>
#include <cstdint>
#include <functional>

// A host text handle: a pointer to the first character of a zero-terminated
// UTF-8 text, or null for the empty text. The 4 bytes before the text hold its
// length, the 4 before those a reference count (-1: a constant text, never
// counted or freed). The block is allocated with malloc and freed with free
// by whichever side drops the last reference.
class HostTextRef {
public:
    explicit HostTextRef(const char* text);
    ~HostTextRef();
    HostTextRef(const HostTextRef&) = delete;
    HostTextRef& operator=(const HostTextRef&) = delete;

    QString Text() const;

private:
    const char* text_;
};

// Makes a host text handle with one reference (for hosts and tests).
char* NewHostText(const QString& text);
// Drops one reference of a handle, freeing it at zero.
void ReleaseHostText(const char* text);

// Copies text into the host's result buffer, which holds
// DIVIRAVE_RESULT_BUFFER_SIZE bytes: a longer text is cut on a character
// boundary. Returns the number of characters written.
int CopiaRisultato(char* buffer, const QString& text);

// Runs one export's work: a QApplication is made when the host has none (on
// the offscreen platform with the console dialog service when there is no
// display, so that a scheduler can run the imports on a server), and no
// failure crosses the library boundary: it is reported and the export gives
// its "nothing done" value. `beforeEnd`, when given, runs once the work is
// over, whatever its end, before a termination signal that came during the
// call and that no window took goes on to its previous disposition.
int32_t EseguiEsportazione(int32_t nothingDone, const std::function<int32_t()>& work,
    const std::function<void()>& beforeEnd = {});

// The same for an export that opens a form: without a display it says so on
// the standard error and gives its "nothing done" value. Offscreen with
// nobody to answer (no dialog service of a script or a test), the windows
// the work left open are named on the standard error and closed as their
// Cancel would, as a modal one is there.
int32_t EseguiEsportazioneForm(const char* exportName, int32_t nothingDone, const std::function<int32_t()>& work,
    const std::function<void()>& beforeEnd = {});

// The host program's private command that makes a database file in a
// process of its own (Database::CreateFileHere takes its arguments).
inline constexpr char ComandoCreaFileDatabase[] = "--crea-file-database";
