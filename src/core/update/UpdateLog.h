// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The log rows an update run writes for each notice of the update client:
// texts, colour and whether the rows also go to the error log. Shared by the
// update dialog and the command-line update.
#include <string>
#include <vector>

#include "core/text/DateTime.h"
#include "core/update/HttpClient.h"
#include "core/update/QDUpdate.h"

namespace qd {

enum TLogColour : int {
    lcNormal = 0,  // white
    lcWarning = 1, // yellow
    lcError = 2,   // red
};

struct TUpdateLogRow {
    std::string Text; // Windows-1252
    TLogColour Colour = lcNormal;
    bool ErrorLog = false; // also goes to the error log
};

// The one line a notice of progress or outcome says, without the database's
// name in front (header loaded, article loaded, articles added, hash
// valid or invalid, database already installed); "" for every other notice. The log
// rows and the install dialog's status line share these texts.
std::string UpdateNoticeLine(TUpdateMessage notice, const UpdateArgs& args);

// The rows of one notice, in order. currentDBName fills the "[%s] " prefix,
// now and formats the start and end times, proxy the proxy notice (12).
std::vector<TUpdateLogRow> UpdateMessageRows(TUpdateMessage notice, const UpdateArgs& args,
                                             const std::string& currentDBName, TDateTime now,
                                             const LocaleFormats& formats, const HttpSettings& proxy);

// The row that ends a run which left the installed database as it was:
// failed, or cancelled by the reader.
TUpdateLogRow UpdateUnchangedRow(const std::string& dbName, bool cancelled);

} // namespace qd
