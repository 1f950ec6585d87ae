// SPDX-License-Identifier: GPL-3.0-or-later
// The text helpers on any bytes: the selector byte picks one, the rest is
// its input. Line splitting and number parsing of server answers, the
// Windows-1252 conversions and case mapping, dates, digests.
#include <cmath>
#include <cstring>

#include "FuzzSupport.h"
#include "core/text/Cp1252.h"
#include "core/text/DateTime.h"
#include "core/update/Routines.h"

// Runs one of four branches, chosen by the first input byte modulo four, and holds the results to
// properties that need no expected output: sizes that may not grow and conversions that must
// round-trip. Results that are dropped come from calls made just to exercise them on the input.
QD_FUZZ_TARGET("text")
{
    using namespace qdfuzz;
    InputReader input(data, size);
    const uint8_t selector = input.byte();
    const std::string_view text = input.rest();
    switch (selector % 4) {
    case 0: {
        const std::vector<std::string> lines = qd::SplitLines(text);
        size_t bytes = 0;
        for (const std::string& line : lines) {
            bytes += line.size();
            qd::ParseInteger(line);
        }
        check(bytes <= text.size(), "lines longer than the text");
        // The bound is inclusive, so the end after zero lines and the end after the last line are
        // both tested.
        for (size_t n = 0; n <= lines.size(); ++n)
            check(qd::LinesEnd(text, n) <= text.size(), "lines end past the text");
        break;
    }
    case 1: {
        const std::string upper = qd::ansiUpperCase(text);
        check(upper.size() == text.size(), "upper case changed the length");
        check(qd::ansiSameText(upper, qd::ansiLowerCase(text)), "case mapping not symmetric");
        const std::string utf8 = qd::cp1252ToUtf8(text);
        const auto back = qd::utf8ToCp1252(utf8);
        check(back && *back == text, "Windows-1252 does not survive UTF-8");
        // Here the raw input stands in as UTF-8, which it need not be, unlike the well-formed text
        // converted above.
        qd::utf8ToCp1252(text);
        break;
    }
    case 2: {
        if (const auto date = qd::parseIsoDateTime(text)) {
            const std::string iso = qd::formatIsoDateTime(*date);
            qd::LocaleFormats().formatDateTime(*date);
            (void)iso;
        }
        qd::LocaleFormats::formatDateWith(text.substr(0, 64), 38000.5);
        break;
    }
    default: {
        double value = 0;
        const std::string_view bytes = text.substr(0, sizeof value);
        // Copies at most eight bytes; with three, the other five keep the zeros of the
        // initialisation. Any bit pattern can result, including NaN and infinity.
        std::memcpy(&value, bytes.data(), bytes.size());
        guarded([&] {
            const int32_t seconds = qd::DateToUnixSeconds(value);
            qd::UnixSecondsToDate(seconds);
        });
        // Only finite values strictly between -3e6 and 3e6 are formatted, whereas the conversion
        // above takes every value.
        if (std::isfinite(value) && std::fabs(value) < 3e6) qd::LocaleFormats().formatDate(value);
        qd::MD5Hex(text);
        break;
    }
    }
}
