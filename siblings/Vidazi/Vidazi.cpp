// Stand-in for the spreadsheet converter: reads a CSV file in UTF-8 or, when
// it is not valid UTF-8, in Windows-1252 (as the module's CSV writer leaves
// it) and writes an .xlsx workbook with libxlsxwriter, whatever extension the
// target path carries.

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <iconv.h>
#include <set>
#include <string>
#include <vector>
#include <xlsxwriter.h>

#include "SiblingAbi.h"

namespace {

// Walks from one separator to the next and keeps empty parts, so the position of a part is its
// column number: "a;;b" gives "a", "" and "b". An empty text gives one empty part, not an empty
// list, which is why CSVToXLSNum skips empty entries.
std::vector<std::string> VidaziSplit(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Bytes the code page leaves undefined become '?'.
std::string VidaziUtf8(const std::string& cp1252)
{
    iconv_t converter = iconv_open("UTF-8", "CP1252");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return cp1252;
    std::string out;
    // Three output bytes for each input byte are enough, since no Windows-1252 character takes
    // more than three in UTF-8 (the euro sign takes three). One pass therefore does not run out of
    // room.
    std::vector<char> buffer(cp1252.size() * 3 + 4);
    char* in = const_cast<char*>(cp1252.data());
    size_t inLeft = cp1252.size();
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), outPtr);
        // iconv stops with its input pointer on the byte it cannot convert, and what came before
        // it is already in out. Stepping over that one byte by hand lets the loop resume; without
        // the step it would stop on the same byte forever.
        if (done == static_cast<size_t>(-1) && errno == EILSEQ) {
            out += '?';
            ++in;
            --inLeft;
        } else if (done == static_cast<size_t>(-1)) {
            break;
        }
    }
    iconv_close(converter);
    return out;
}

// Text that is not valid UTF-8 is taken for Windows-1252: accented letters
// of that code page never form valid UTF-8 sequences in real text.
bool VidaziValidUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes must follow. 0xC3 shifted right by 5 is
        // 0x6, so one follows; a Windows-1252 "è" is 0xE8, whose top four bits ask for two, and
        // plain letters after it make the check fail.
        const int follow = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (follow < 0)
            return false;
        for (int k = 1; k <= follow; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) >> 6) != 0x2)
                return false;
        }
        i += size_t(follow) + 1;
    }
    return true;
}

// A number written the module's way: "." groups thousands, "," is the
// decimal mark. False for anything else, which then stays text.
bool VidaziNumber(const std::string& text, double& value)
{
    std::string plain;
    for (char c : text) {
        if (c == '.' || c == ' ')
            continue;
        // The comma becomes the point strtod expects, while points and spaces were dropped above:
        // "1.234,50" becomes "1234.50" and reads as 1234.5.
        if (c == ',')
            c = '.';
        else if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '+')
            return false;
        plain += c;
    }
    if (plain.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(plain.c_str(), &end);
    // strtod must have used up the whole text. "1,2,3" becomes "1.2.3", where it stops at the
    // second point, so the cell stays text.
    return end == plain.c_str() + plain.size();
}

// Both exports end here; numeric holds column indexes counted from 0. Returns 1 only when the
// workbook was closed without error, and 0 for missing arguments, an unreadable CSV or a workbook
// that cannot be written.
int32_t VidaziConvert(const char* csvPath, const char* spreadsheetPath, const char* separator, const std::set<int>& numeric)
{
    if (!csvPath || !spreadsheetPath || !separator || !*separator)
        return 0;
    std::ifstream csv(csvPath, std::ios::binary);
    if (!csv)
        return 0;
    const std::string content((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());
    // Decided once on the whole content, not cell by cell, so one invalid byte anywhere makes
    // every text cell go through VidaziUtf8.
    const bool utf8 = VidaziValidUtf8(content);

    lxw_workbook* workbook = workbook_new(spreadsheetPath);
    if (!workbook)
        return 0;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_row_t row = 0;
    std::string::size_type start = 0;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        // A last line without a line feed still counts as a row. start then moves past the end of
        // the content, which ends the loop.
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> cells = VidaziSplit(line, *separator);
        for (size_t column = 0; column < cells.size(); ++column) {
            const std::string& cell = cells[column];
            double number = 0;
            // Empty cells are not written, but the column index still advances and the row is
            // still counted, so later values keep their places.
            if (cell.empty())
                continue;
            if (numeric.count(int(column)) && VidaziNumber(cell, number))
                worksheet_write_number(sheet, row, lxw_col_t(column), number, nullptr);
            else
                worksheet_write_string(sheet, row, lxw_col_t(column), (utf8 ? cell : VidaziUtf8(cell)).c_str(), nullptr);
        }
        ++row;
    }
    // libxlsxwriter builds the file when the workbook is closed and frees the workbook there, so
    // this result decides success.
    return workbook_close(workbook) == LXW_NO_ERROR ? 1 : 0;
}

} // namespace

SIBLING_EXPORT int32_t CSVToXLSNum(
    const char* csvPath, const char* spreadsheetPath, const char* separator, const char* numericColumns)
{
    // "0;2" selects the first and the third column, because VidaziConvert compares these numbers
    // with indexes that start at 0. A null list selects none, as in CSVToXLS.
    std::set<int> numeric;
    for (const std::string& column : VidaziSplit(numericColumns ? numericColumns : "", ';')) {
        if (!column.empty())
            numeric.insert(std::atoi(column.c_str()));
    }
    return VidaziConvert(csvPath, spreadsheetPath, separator, numeric);
}

SIBLING_EXPORT int32_t CSVToXLS(const char* csvPath, const char* spreadsheetPath, const char* separator)
{
    return VidaziConvert(csvPath, spreadsheetPath, separator, {});
}
