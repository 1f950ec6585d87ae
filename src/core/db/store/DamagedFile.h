// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's own side files (notes, favourites) cannot be delivered again
// by any publisher: before one that could not be read whole is written
// over, an unchanged copy of it is kept beside it.
#include <string>

namespace qd {

// Copies fileName to "<fileName>.beschädigt-YYYY-MM-DD" (today's local
// date; "-2", "-3"... behind it when that name is taken, so an earlier copy
// is never overwritten) and returns the copy's name. Throws qd::Exception
// with the system's reason when no copy could be made: the caller must then
// leave the file alone.
std::string KeepDamagedFile(const std::string& fileName);

// What the reader is told once a copy was kept: what the file holds (e.g.
// "Notizen"), where the copy lies, and that the readable entries stay.
std::string damagedFileKeptMessage(const std::string& content, const std::string& fileName,
                                   const std::string& keptName);

} // namespace qd
