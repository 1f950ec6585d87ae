// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as the user writes them: the decimal and thousand separators of the
// user's locale, German when the locale names none (C/POSIX).
#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

class NumberNotation {
public:
    explicit NumberNotation(const QLocale& locale);

    // The notation of the user running the program.
    static NumberNotation user();

    // Rounded to 8 significant digits, then shown with exactly 3 decimals and
    // thousand separators. `value` must be finite.
    QString format(double value) const;

    // A decimal number with an optional exponent. Thousand separators are
    // accepted only where format() puts them, so that a text the program
    // wrote reads back, while "6.6" under German notation stays an error.
    std::optional<double> readFloat(const QString& text) const;

    // A decimal 32-bit integer, without separators.
    static std::optional<std::int32_t> readInteger(const QString& text);

    const QString& decimalSeparator() const { return m_decimal; }
    const QString& thousandSeparator() const { return m_thousands; }

private:
    QString m_decimal;
    QString m_thousands;
};
