// Stand-in for the spreadsheet converter: reads a CSV file in Windows-1252
// (as the module's CSV writer leaves it) and writes an .xlsx workbook with
// libxlsxwriter, whatever extension the target path carries.

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iconv.h>
#include <set>
#include <string>
#include <vector>
#include <xlsxwriter.h>

#include "SiblingAbi.h"

namespace {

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
    std::vector<char> buffer(cp1252.size() * 3 + 4);
    char* in = const_cast<char*>(cp1252.data());
    size_t inLeft = cp1252.size();
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), outPtr);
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

// A number written the module's way: "." groups thousands, "," is the
// decimal mark. False for anything else, which then stays text.
bool VidaziNumber(const std::string& text, double& value)
{
    std::string plain;
    for (char c : text) {
        if (c == '.' || c == ' ')
            continue;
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
    return end == plain.c_str() + plain.size();
}

} // namespace

SIBLING_EXPORT int32_t CSVToXLSNum(
    const char* csvPath, const char* spreadsheetPath, const char* separator, const char* numericColumns)
{
    if (!csvPath || !spreadsheetPath || !separator || !*separator)
        return 0;
    std::ifstream csv(csvPath, std::ios::binary);
    if (!csv)
        return 0;
    std::set<int> numeric;
    for (const std::string& column : VidaziSplit(numericColumns ? numericColumns : "", ';')) {
        if (!column.empty())
            numeric.insert(std::atoi(column.c_str()));
    }

    lxw_workbook* workbook = workbook_new(spreadsheetPath);
    if (!workbook)
        return 0;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    std::string line;
    lxw_row_t row = 0;
    while (std::getline(csv, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> cells = VidaziSplit(line, *separator);
        for (size_t column = 0; column < cells.size(); ++column) {
            const std::string& cell = cells[column];
            double number = 0;
            if (cell.empty())
                continue;
            if (numeric.count(int(column)) && VidaziNumber(cell, number))
                worksheet_write_number(sheet, row, lxw_col_t(column), number, nullptr);
            else
                worksheet_write_string(sheet, row, lxw_col_t(column), VidaziUtf8(cell).c_str(), nullptr);
        }
        ++row;
    }
    return workbook_close(workbook) == LXW_NO_ERROR ? 1 : 0;
}
