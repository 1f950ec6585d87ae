// SPDX-License-Identifier: GPL-3.0-or-later
#include "NumberNotation.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Converts between doubles and the text a user sees, with the rounding done on decimal digits, not
// in binary. Formatting expands the value to its full decimal digits, rounds them once, then lays
// them out with the locale's separators. Reading goes the other way: a scanner checks the text
// step by step and builds a plain C-style number, which std::from_chars converts. Both directions
// share the same two separators, so they must stay in step for written text to be readable again.
constexpr int kSignificantDigits = 8;
constexpr int kDecimals = 3;

// The exact decimal expansion of a double has at most 767 significant digits;
// with all of them, rounding half away from zero below never rounds twice.
constexpr int kExactDigits = 767;

struct Decimal {
    std::string digits; // d0 d1 d2 ... meaning d0.d1d2... × 10^exponent
    int exponent = 0;
};

// Splits the output of "%.*e": 1234.5 prints as "1.2345000...e+03" and becomes the digits
// "12345000..." with exponent 3. The value must be finite, since infinity and NaN print without an
// exponent.
Decimal exactDecimal(double magnitude)
{
    std::string text(kExactDigits + 16, '\0');
    const int length = std::snprintf(text.data(), text.size(), "%.*e", kExactDigits, magnitude);
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    const std::size_t e = text.find('e');
    Decimal result;
    // Skips the decimal point at index 1.
    result.digits = text.substr(0, 1) + text.substr(2, e - 2);
    result.exponent = std::stoi(text.substr(e + 1));
    return result;
}

// Keeps the first `keep` digits, rounding half away from zero.
Decimal roundTo(Decimal number, int keep)
{
    // The value lies more than one place below the last one shown, so it cannot round up to it:
    // 0.00001 gives keep -1 and becomes an empty number, which reads as zero.
    if (keep < 0) return {};
    const bool up =
        static_cast<std::size_t>(keep) < number.digits.size() && number.digits[static_cast<std::size_t>(keep)] >= '5';
    number.digits.resize(static_cast<std::size_t>(keep));
    if (!up) return number;
    int i = keep - 1;
    // Carries through trailing nines. If all digits were nines, or keep is 0, a new leading 1
    // raises the exponent: 999.9996 keeps 999999, rounds up and becomes 1000.000.
    for (; i >= 0 && number.digits[static_cast<std::size_t>(i)] == '9'; --i)
        number.digits[static_cast<std::size_t>(i)] = '0';
    if (i >= 0) {
        ++number.digits[static_cast<std::size_t>(i)];
    } else {
        number.digits.insert(number.digits.begin(), '1');
        ++number.exponent;
    }
    return number;
}

// Positions outside the stored digits are zeros: on the left the leading zeros of a small
// fraction, on the right the places cut off by rounding.
char digitAt(const Decimal& number, int position)
{
    if (position < 0 || position >= static_cast<int>(number.digits.size())) return '0';
    return number.digits[static_cast<std::size_t>(position)];
}

QString grouped(const std::string& integerDigits, const QString& separator)
{
    QString result;
    const int count = static_cast<int>(integerDigits.size());
    for (int i = 0; i < count; ++i) {
        // A separator goes where the digits left are a multiple of three: "1234567" gets one
        // before index 1 and one before index 4.
        if (i > 0 && (count - i) % 3 == 0) result += separator;
        result += QLatin1Char(integerDigits[static_cast<std::size_t>(i)]);
    }
    return result;
}

// ASCII digits only, because the scanner narrows them to char; QChar::isDigit would also accept
// digits of other scripts.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Reads a text from a position on; every step advances `pos` only on success.
class Scanner {
public:
    // Keeps a reference, so the text must outlive the scanner.
    explicit Scanner(const QString& text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    bool take(const QString& token)
    {
        // An empty token counts as not found. Otherwise, in a locale without a group separator,
        // integerPart would look for a group after "12" and reject it.
        if (token.isEmpty() || !QStringView(m_text).mid(m_pos).startsWith(token)) return false;
        m_pos += token.size();
        return true;
    }
    bool takeOneOf(QLatin1StringView chars, QChar* taken = nullptr)
    {
        if (atEnd() || !chars.contains(m_text[m_pos])) return false;
        if (taken) *taken = m_text[m_pos];
        ++m_pos;
        return true;
    }
    // Appends the digits found to `out` and returns how many there were.
    qsizetype digits(std::string& out)
    {
        const qsizetype start = m_pos;
        while (!atEnd() && isDigit(m_text[m_pos])) out += static_cast<char>(m_text[m_pos++].unicode());
        return m_pos - start;
    }
    qsizetype position() const { return m_pos; }
    void rewind(qsizetype position) { m_pos = position; }

private:
    const QString& m_text;
    qsizetype m_pos = 0;
};

// Digits of the integer part: plain, or in groups of three after a first
// group of one to three digits.
bool integerPart(Scanner& in, const QString& separator, std::string& out)
{
    const qsizetype lead = in.digits(out);
    // No digits is fine here, as in ",5"; more than three mean a plain number, and a separator
    // after them is left over for the caller to reject.
    if (lead == 0 || lead > 3) return true;
    for (;;) {
        const qsizetype before = in.position();
        if (!in.take(separator)) return true;
        std::string group;
        // Takes the whole run of digits, so both "6.6" and "12.3456" fail in German notation.
        if (in.digits(group) != 3) {
            in.rewind(before);
            return false;
        }
        out += group;
    }
}

} // namespace

NumberNotation::NumberNotation(const QLocale& locale)
{
    const QLocale source = locale.language() == QLocale::C ? QLocale(QLocale::German, QLocale::Germany) : locale;
    m_decimal = source.decimalPoint();
    m_thousands = source.groupSeparator();
}

NumberNotation NumberNotation::user() { return NumberNotation(QLocale::system()); }

QString NumberNotation::format(double value) const
{
    const Decimal exact = exactDecimal(std::fabs(value));
    // The smaller limit wins. 6.6792 has exponent 0 and keeps 4 digits, giving 6,679 in German
    // notation; 1234567.891 has exponent 6 and keeps 8, giving 1.234.567,900.
    const int keep = std::min(kSignificantDigits, exact.exponent + 1 + kDecimals);
    const Decimal shown = roundTo(exact, keep);

    std::string integerDigits;
    for (int i = 0; i <= shown.exponent; ++i) integerDigits += digitAt(shown, i);
    if (integerDigits.empty()) integerDigits = "0";
    std::string decimals;
    for (int i = 1; i <= kDecimals; ++i) decimals += digitAt(shown, shown.exponent + i);

    // A negative value that rounds to zero is shown without its minus sign.
    const bool zero = shown.digits.find_first_not_of('0') == std::string::npos;
    QString result = (value < 0 && !zero) ? QStringLiteral("-") : QString();
    result += grouped(integerDigits, m_thousands);
    result += m_decimal;
    result += QString::fromLatin1(decimals.data(), static_cast<qsizetype>(decimals.size()));
    return result;
}

std::optional<double> NumberNotation::readFloat(const QString& text) const
{
    const QString trimmed = text.trimmed();
    Scanner in(trimmed);
    QChar sign;
    std::string plain; // the number in the C notation that std::from_chars reads
    // std::from_chars accepts no leading plus, so only a minus is passed on.
    if (in.takeOneOf(QLatin1StringView("+-"), &sign) && sign == QLatin1Char('-')) plain += '-';

    std::string mantissa;
    if (!integerPart(in, m_thousands, mantissa)) return std::nullopt;
    std::string fraction;
    if (in.take(m_decimal)) in.digits(fraction);
    if (mantissa.empty() && fraction.empty()) return std::nullopt;
    // Fills in a missing integer part: ",5" becomes "0.5", and "1.234,5" becomes "1234.5" in
    // German notation.
    plain += (mantissa.empty() ? std::string("0") : mantissa) + '.' + fraction;

    if (in.takeOneOf(QLatin1StringView("eE"))) {
        plain += 'e';
        if (in.takeOneOf(QLatin1StringView("+-"), &sign) && sign == QLatin1Char('-')) plain += '-';
        if (in.digits(plain) == 0) return std::nullopt;
    }
    if (!in.atEnd()) return std::nullopt;

    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // Too large an exponent, as in "1e999", is reported as out of range and gives no value.
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int32_t> NumberNotation::readInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    Scanner in(trimmed);
    QChar sign;
    std::string plain;
    if (in.takeOneOf(QLatin1StringView("+-"), &sign) && sign == QLatin1Char('-')) plain += '-';
    // Anything after the digits rejects the text, so "2.006" is no integer.
    if (in.digits(plain) == 0 || !in.atEnd()) return std::nullopt;

    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // Catches values outside 32 bits, such as 2147483648.
    if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
    return value;
}
