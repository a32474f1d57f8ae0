// Stand-in for an installation's library of external functions (table
// CHIAMATEESTERNE). It answers from the text file "ChiamateEsterne.txt"
// beside itself, one answer a line: "function|key|answer". The key is what
// the call asks about:
//   CercaCodice                 the text in the buffer
//   DecodificaCodice            the word in the buffer, ":", the code
//   AssegnaConto                the side, ":", the subject's code, ":", the text in the buffer
//   VerificaCancellazioneConto  the side, ":", the code in the buffer
// A key without a line gets no answer (result 0, buffer untouched). An answer
// "!" + text makes the function raise an exception carrying that text; "!"
// alone raises one that carries nothing, as a library in another language may.

#include <dlfcn.h>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "SiblingAbi.h"
#include "SiblingAnswer.h"

namespace {

std::string ChiamateEsterneFile()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&ChiamateEsterneFile), &info) || !info.dli_fname)
        return {};
    const std::string library = info.dli_fname;
    return library.substr(0, library.rfind('/') + 1) + "ChiamateEsterne.txt";
}

std::optional<std::string> ChiamateEsterneRisposta(const std::string& function, const std::string& key)
{
    std::ifstream file(ChiamateEsterneFile());
    const std::string head = function + '|' + key + '|';
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, head.size(), head) == 0)
            return line.substr(head.size());
    }
    return std::nullopt;
}

int32_t ChiamateEsterneRispondi(const char* function, const std::string& key, char* buffer, int32_t size)
{
    const std::optional<std::string> answer = ChiamateEsterneRisposta(function, key);
    if (answer == "!")
        throw 1;
    if (answer && !answer->empty() && answer->front() == '!')
        throw std::runtime_error(answer->substr(1));
    return answer ? SiblingAnswer(*answer, buffer, size) : 0;
}

std::string ChiamateEsterneTesto(const char* text)
{
    return text ? text : "";
}

} // namespace

SIBLING_EXPORT int32_t CercaCodice(int32_t, char* buffer, int32_t size)
{
    return ChiamateEsterneRispondi("CercaCodice", ChiamateEsterneTesto(buffer), buffer, size);
}

SIBLING_EXPORT int32_t DecodificaCodice(int32_t, const char* code, char* buffer, int32_t size)
{
    return ChiamateEsterneRispondi(
        "DecodificaCodice", ChiamateEsterneTesto(buffer) + ':' + ChiamateEsterneTesto(code), buffer, size);
}

SIBLING_EXPORT int32_t AssegnaConto(int32_t, char* buffer, int32_t size, const char* subjectCode, const char* side)
{
    return ChiamateEsterneRispondi("AssegnaConto",
        ChiamateEsterneTesto(side) + ':' + ChiamateEsterneTesto(subjectCode) + ':' + ChiamateEsterneTesto(buffer),
        buffer, size);
}

SIBLING_EXPORT int32_t VerificaCancellazioneConto(int32_t, char* buffer, int32_t size, const char* side)
{
    return ChiamateEsterneRispondi(
        "VerificaCancellazioneConto", ChiamateEsterneTesto(side) + ':' + ChiamateEsterneTesto(buffer), buffer, size);
}
