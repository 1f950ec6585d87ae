// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/PreviousEdition.h"

#include "core/Exceptions.h"
#include "core/text/Cp1252.h"
#include "core/update/Routines.h"

namespace qdtool::import {

// Opens the earlier database and answers whether an article's data is still the same. The
// constructor checks the head first, because the digest loop and the later block positions rely on
// a DataStart that lies within the file. It then hashes everything before DataStart in pieces of
// at most 1 MiB, so a large header is never held whole. date and unchangedDate look articles up by
// id in the same open stream.
PreviousEdition::PreviousEdition(const std::string& fileName)
    : file_(std::make_unique<qd::TQDStream>(fileName, true, qd::omReadShared))
{
    if (!file_->Exists)
        throw qd::Exception(qd::ansi("Die vorige Ausgabe '") + fileName + qd::ansi("' ist nicht vorhanden"));
    head_ = file_->ReadHead();
    if (head_.FormatVersion != qd::DatabaseFormatVersion || head_.DataStart < qd::kIndexPosition ||
        head_.DataStart > file_->Size())
        throw qd::Exception(qd::ansi("Die vorige Ausgabe '") + fileName + qd::ansi("' ist keine lesbare Datenbank"));
    statistik_ = file_->ReadStatistik();
    file_->SetPosition(0);
    qd::MD5Accumulator digest;
    for (int64_t left = head_.DataStart; left > 0;) {
        const auto piece = static_cast<size_t>(std::min<int64_t>(left, 1 << 20));
        digest.Add(file_->ReadBytes(piece));
        left -= static_cast<int64_t>(piece);
    }
    headerDigest_ = digest.Hex();
}

std::optional<qd::TDateTime> PreviousEdition::date(int32_t id)
{
    const auto header = file_->ReadArticleByID(id, false);
    if (!header) return std::nullopt;
    return header->Date;
}

std::optional<qd::TDateTime> PreviousEdition::unchangedDate(int32_t id, const std::string& block, int32_t bodyLength)
{
    const auto header = file_->ReadArticleByID(id, false);
    if (!header || !header->Loaded || header->BodyLength < 0) return std::nullopt;
    // DataOffset counts from DataStart; the sum is taken in 64 bits so that two large 32-bit
    // values cannot overflow.
    const int64_t start = int64_t{head_.DataStart} + header->DataOffset;
    // A block that would run past the end of the file cannot match, so it counts as changed and is
    // never read.
    if (start < 0 || start + static_cast<int64_t>(block.size()) > file_->Size()) return std::nullopt;
    // The counts lead the block, so equal bytes and an equal body length
    // mean the stored block is exactly this one.
    if (header->BodyLength != bodyLength) return std::nullopt;
    // The lookup above uses the same stream, so the position must be set before the block is read.
    file_->SetPosition(start);
    if (file_->ReadBytes(block.size()) != block) return std::nullopt;
    return header->Date;
}

} // namespace qdtool::import
