#include "platform/db/ExactDecimal.h"

#include <QVariant>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// Once per process: a program and a module it loads may both hold this code.
[[maybe_unused]] const bool ExactDecimalConverters = [] {
    if (!QMetaType::hasRegisteredConverterFunction<ExactDecimal, double>())
        QMetaType::registerConverter<ExactDecimal, double>(&ExactDecimal::ToDouble);
    if (!QMetaType::hasRegisteredConverterFunction<ExactDecimal, QString>())
        QMetaType::registerConverter<ExactDecimal, QString>(&ExactDecimal::ToString);
    return true;
}();

__int128 ExactDecimalPower(int exponent)
{
    __int128 power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

} // namespace

bool ExactDecimal::operator<(const ExactDecimal& other) const
{
    // Eighteen digits times 10^18 stay within 128 bits.
    const int common = std::max(scale, other.scale);
    return unscaled * ExactDecimalPower(common - scale) < other.unscaled * ExactDecimalPower(common - other.scale);
}

QString ExactDecimal::ToString() const
{
    // The magnitude as unsigned: the smallest qint64 has no positive twin.
    const quint64 magnitude = unscaled < 0 ? 0 - quint64(unscaled) : quint64(unscaled);
    QString digits = QString::number(magnitude);
    if (scale > 0) {
        if (digits.size() <= scale)
            digits = QString(scale + 1 - digits.size(), u'0') + digits;
        digits.insert(digits.size() - scale, u'.');
    }
    return unscaled < 0 ? "-" + digits : digits;
}

double ExactDecimal::ToDouble() const
{
    // One division of exact operands by an exact power of ten is rounded
    // once; an integer beyond a double's 53 bits goes through its text.
    static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
        1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    constexpr qint64 Exact = qint64(1) << 53;
    if (scale < int(std::size(Powers)) && unscaled <= Exact && unscaled >= -Exact)
        return double(unscaled) / Powers[scale];
    const std::string text = std::to_string(unscaled) + 'e' + std::to_string(-scale);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

bool ExactDecimal::FitsDouble() const
{
    qint64 digits = unscaled;
    while (digits != 0 && digits % 10 == 0)
        digits /= 10;
    return digits < 1'000'000'000'000'000 && digits > -1'000'000'000'000'000;
}

bool IsExactDecimal(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<ExactDecimal>();
}

std::optional<ExactDecimal> ExactDecimalOf(double value, int scale)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific);
    *written.ptr = '\0';
    const std::string_view number(text, size_t(written.ptr - text));
    const size_t e = number.find('e');
    std::string digits;
    for (const char c : number.substr(0, e))
        if (c >= '0' && c <= '9')
            digits += c;
    const int exponent = std::atoi(number.data() + e + 1);
    // The scaled integer is the digits' integer times 10^shift; the digits
    // past the unit, if any, only round it.
    const int shift = exponent - int(digits.size()) + 1 + scale;
    __int128 result = 0;
    const int kept = std::min(int(digits.size()), int(digits.size()) + shift);
    for (int i = 0; i < kept; ++i)
        result = result * 10 + (digits[size_t(i)] - '0');
    for (int i = 0; i < shift; ++i) {
        result *= 10;
        if (result > INT64_MAX)
            return std::nullopt;
    }
    if (kept >= 0 && kept < int(digits.size()) && digits[size_t(kept)] >= '5')
        ++result;
    if (result > INT64_MAX)
        return std::nullopt;
    return ExactDecimal {qint64(value < 0 ? -result : result), scale};
}
