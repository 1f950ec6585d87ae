// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/update/FormPost.h"

#include "core/text/Cp1252.h"
#include "core/update/Routines.h"

namespace qd {
namespace {

// Takes an unsigned byte, so that values from 128 up fall outside the ranges and are encoded.
bool staysUnencoded(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_';
}

// Returns -1 for a character that is no hex digit; DecodeFormValue tests for that before it uses
// the value.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::string EncodeFormValue(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        // A negative char would give a negative index into kHex. Byte 0xFC becomes 15 and 12,
        // written "%FC".
        const auto c = static_cast<unsigned char>(ch);
        if (staysUnencoded(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0f];
        }
    }
    return out;
}

std::string DecodeFormValue(std::string_view encoded)
{
    std::string out;
    out.reserve(encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0 &&
                   hexValue(encoded[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. The loop's own step passes the "%", this
            // one the two digits.
            out += static_cast<char>(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string FormBody(const std::vector<std::string>& fields)
{
    std::string body;
    // "a=1" and "b=2" become "a=1&b=2&"; no fields give an empty body.
    for (const std::string& field : fields) body.append(field).append("&");
    return body;
}

void PostForm(THttpClient* http, const std::string& url, const std::vector<std::string>& fields, std::string& response,
              const ShowMessage& showMessage)
{
    response.clear();
    if (!http) return;
    try {
        // Post appends to response as data arrives, which is why a failure can leave a partial
        // answer there.
        http->Post(url, FormBody(fields), "application/x-www-form-urlencoded", response);
    } catch (const Exception& e) {
        // Without a callback the failure is silent, and response is all the caller can judge by.
        if (showMessage) showMessage(ansi("Fehler bei der Übertragung: ") + e.what());
    }
}

std::vector<std::string> FeedbackFormFields(const std::string& idText, const std::string& remark, TDateTime date)
{
    return {
        "kat=" + EncodeFormValue("feedback"),
        "id=" + EncodeFormValue(idText),
        "feedback=" + EncodeFormValue(remark),
        "date=" + EncodeFormValue(std::to_string(DateToUnixSeconds(date))),
    };
}

HttpSettings FeedbackHttpSettings(HttpSettings base)
{
    // The parameter is a copy, so the caller's settings stay as they are. A redirect answer then
    // has a status outside 200 to 299, which the client raises as an error.
    base.FollowRedirects = false;
    return base;
}

} // namespace qd
