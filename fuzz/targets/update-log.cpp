// SPDX-License-Identifier: GPL-3.0-or-later
// The texts a server's answers end up in: the update log's rows of every
// notice with arguments from the input, and the feedback form's encoding.
// Input: a notice byte, then arguments (each ended by the byte 01; a leading
// byte 02 makes it a number), and the rest as a form value.
#include "FuzzSupport.h"
#include "core/text/DateTime.h"
#include "core/update/FormPost.h"
#include "core/update/UpdateLog.h"

QD_FUZZ_TARGET("update-log")
{
    using namespace qdfuzz;
    InputReader input(data, size);
    const auto notice = static_cast<qd::TUpdateMessage>(input.byte() % 17);
    qd::UpdateArgs args;
    for (int i = 0; i < 3 && !input.empty(); ++i) {
        const std::string_view arg = input.until('\1');
        if (!arg.empty() && arg[0] == '\2') args.emplace_back(static_cast<int64_t>(std::hash<std::string_view>{}(arg)));
        else args.emplace_back(std::string(arg));
    }
    qd::HttpSettings proxy;
    proxy.UseProxy = true;
    proxy.ProxyServer = "proxy.example.org";
    guarded([&] {
        qd::UpdateNoticeLine(notice, args);
        qd::UpdateMessageRows(notice, args, "Demo", 38000.5, qd::LocaleFormats{}, proxy);
    });
    const std::string value(input.rest());
    const std::string encoded = qd::EncodeFormValue(value);
    check(encoded.find_first_of("&= \r\n") == std::string::npos, "an encoded value holds a separator");
    check(qd::DecodeFormValue(encoded) == value, "a form value does not survive its encoding");
    qd::DecodeFormValue(value);
}
