// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Posting a form to an HTTP address (the feedback to a publisher) and the
// form encoding of its fields.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/DateTime.h"
#include "core/update/HttpClient.h"

namespace qd {

// application/x-www-form-urlencoded of one value given as Windows-1252 bytes:
// ASCII letters, digits and "*-._" stay, a blank becomes "+", every other
// byte "%" and two uppercase hex digits.
std::string EncodeFormValue(std::string_view text);
// The reverse ("+" is a blank, "%XX" a byte); a "%" without two hex digits
// stays as it is.
std::string DecodeFormValue(std::string_view encoded);

// The request body: every field followed by "&" (the last one too). The
// fields are sent as they are; callers encode their values first.
std::string FormBody(const std::vector<std::string>& fields);

// Shows a failure to the user (a message box in the viewer).
using ShowMessage = std::function<void(const std::string& text)>;

// Posts the fields with the content type "application/x-www-form-urlencoded".
// Response is the whole answer after success; after a failure it is what
// arrived before it (empty when nothing did) and showMessage gets
// "Fehler bei der Übertragung: " + the reason; the failure goes no further.
// A null client sends nothing and leaves response empty.
void PostForm(THttpClient* http, const std::string& url, const std::vector<std::string>& fields, std::string& response,
              const ShowMessage& showMessage);

// The fields of a feedback post, in order: kat=feedback, id=, feedback=,
// date= (Unix seconds of the article's date), values encoded. The remark's
// line breaks are expected as CR LF.
std::vector<std::string> FeedbackFormFields(const std::string& idText, const std::string& remark, TDateTime date);

// The only answer that counts as an accepted feedback.
inline constexpr const char* kFeedbackAccepted = "OK";

// The client settings of the feedback post: the proxy as given, redirects
// not followed.
HttpSettings FeedbackHttpSettings(HttpSettings base);

} // namespace qd
