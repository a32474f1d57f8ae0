// Stand-in for the instalment library. Its two keys:
//   key A: the days from the document date to each instalment, "30;60;90";
//   key B: the document date and the total, "31/01/2026;1000,00".
// Each instalment is the total divided evenly, in cents, the last one taking
// what the division leaves. Dates answer as dd/mm/yyyy, amounts with a
// decimal comma. Keys that do not read this way give no instalments.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "SiblingAbi.h"
#include "SiblingAnswer.h"

namespace {

using namespace std::chrono;

// The two keys once read. giorni is never empty in a plan that ZaruzLeggi returns, and ZaruzRata
// relies on that when it divides by its size.
struct ZaruzPiano {
    std::vector<int> giorni;
    sys_days data;
    long long centesimi;
};

std::vector<std::string> ZaruzSplit(const std::string& text)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (auto end = text.find(';'); ; end = text.find(';', start)) {
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Accepts the text only if strtoll reaches its end, so "30" passes and "30x" does not. The empty
// text is refused first, because strtoll would leave end on the terminator and it would pass as 0.
bool ZaruzIntero(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0';
}

// Each export reads both keys again through this function, so nothing is kept between calls and
// the order of the calls does not matter.
std::optional<ZaruzPiano> ZaruzLeggi(const char* keyA, const char* keyB)
{
    if (!keyA || !keyB)
        return std::nullopt;
    ZaruzPiano piano{};
    for (const std::string& part : ZaruzSplit(keyA)) {
        long long days = 0;
        // Empty parts are skipped, so "30;60;" gives two instalments.
        if (part.empty())
            continue;
        if (!ZaruzIntero(part, days) || days < 0)
            return std::nullopt;
        piano.giorni.push_back(int(days));
    }
    const std::vector<std::string> b = ZaruzSplit(keyB);
    unsigned d = 0, m = 0;
    int y = 0;
    if (piano.giorni.empty() || b.size() != 2 || std::sscanf(b[0].c_str(), "%2u/%2u/%4d", &d, &m, &y) != 3)
        return std::nullopt;
    const year_month_day date{year{y}, month{m}, day{d}};
    // Refuses dates that have the right shape but do not exist, such as 31/02/2026.
    if (!date.ok())
        return std::nullopt;
    piano.data = sys_days{date};

    // "1.234,5": "." groups thousands, "," marks the decimals.
    std::string amount;
    for (char c : b[1]) {
        if (c != '.')
            amount += c == ',' ? '.' : c;
    }
    char* end = nullptr;
    const double total = std::strtod(amount.c_str(), &end);
    // The character list shuts out forms that strtod would accept, such as "1e3", "inf" or
    // hexadecimal. The test for an empty text is needed because strtod ends on the terminator
    // there too.
    if (amount.empty() || *end != '\0' || amount.find_first_not_of("0123456789.-+") != std::string::npos)
        return std::nullopt;
    // Rounded rather than cut, since a product such as 19.99 * 100 can fall just below 1999 in
    // binary and would lose a cent.
    piano.centesimi = std::llround(total * 100);
    return piano;
}

std::string ZaruzImporto(long long centesimi)
{
    char text[32];
    // The sign is written apart from the digits: -5 cents divided by 100 is 0 and would lose its
    // minus, while this way it gives "-0,05".
    std::snprintf(text, sizeof text, "%s%lld,%02lld", centesimi < 0 ? "-" : "", std::llabs(centesimi) / 100,
        std::llabs(centesimi) % 100);
    return text;
}

// With 100000 cents over three instalments each is 33333, and the last takes 100000 - 66666 =
// 33334. The instalments therefore add up exactly to the total that RiceviImportoTotScadenzeE
// answers.
long long ZaruzRata(const ZaruzPiano& piano, size_t index)
{
    const long long count = (long long)piano.giorni.size();
    const long long each = piano.centesimi / count;
    return index + 1 == piano.giorni.size() ? piano.centesimi - each * (count - 1) : each;
}

} // namespace

SIBLING_EXPORT int32_t RiceviNumeroRateE(int32_t, const char* keyA, const char* keyB)
{
    const std::optional<ZaruzPiano> piano = ZaruzLeggi(keyA, keyB);
    return piano ? int32_t(piano->giorni.size()) : 0;
}

SIBLING_EXPORT int32_t RiceviDataScadenzaE(
    int32_t, const char* keyA, const char* keyB, int32_t index, char* buffer, int32_t size)
{
    const std::optional<ZaruzPiano> piano = ZaruzLeggi(keyA, keyB);
    // Callers count instalments from 1 up to what RiceviNumeroRateE answered; any other index
    // answers 0.
    if (!piano || index < 1 || size_t(index) > piano->giorni.size())
        return 0;
    // Calendar days are added, not months: 31/01/2026 plus 30 days is 02/03/2026.
    const year_month_day date{piano->data + days{piano->giorni[size_t(index) - 1]}};
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d", unsigned(date.day()), unsigned(date.month()),
        int(date.year()));
    return SiblingAnswer(text, buffer, size);
}

SIBLING_EXPORT int32_t RiceviImportoScadenzaE(
    int32_t, const char* keyA, const char* keyB, int32_t index, char* buffer, int32_t size)
{
    const std::optional<ZaruzPiano> piano = ZaruzLeggi(keyA, keyB);
    if (!piano || index < 1 || size_t(index) > piano->giorni.size())
        return 0;
    return SiblingAnswer(ZaruzImporto(ZaruzRata(*piano, size_t(index) - 1)), buffer, size);
}

SIBLING_EXPORT int32_t RiceviImportoTotScadenzeE(
    int32_t, const char* keyA, const char* keyB, char* buffer, int32_t size)
{
    const std::optional<ZaruzPiano> piano = ZaruzLeggi(keyA, keyB);
    return piano ? SiblingAnswer(ZaruzImporto(piano->centesimi), buffer, size) : 0;
}
