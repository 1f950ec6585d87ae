// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The part of an imported database in front of its data blocks: frame,
// index, editorial (empty) and category tree, written straight from the
// pages' stored records, so the header is never held twice. The data blocks
// follow in the order the tree names the articles.
#include <functional>
#include <string_view>
#include <vector>

#include "core/db/format/Records.h"
#include "import/FolderCategories.h"

namespace qdtool::import {

class ImportHeader {
public:
    // Lays the tree out and sets every record's data offset. Throws
    // qd::Exception when the file would grow beyond what the format addresses.
    ImportHeader(const Category& root, std::vector<ImportedPage>& pages, qd::TDatenbankInfo info);

    // The pages whose data blocks follow the header, in file order.
    const std::vector<size_t>& blockOrder() const { return order_; }

    // Hands every byte of the header, dated stand, to sink in file order.
    void write(qd::TDateTime stand, const std::function<void(std::string_view)>& sink) const;

private:
    void layOut(const Category& c, int64_t& treeOffset, int64_t& dataOffset);
    void writeCategory(const Category& c, int32_t tag, int32_t& number,
                       const std::function<void(std::string_view)>& sink) const;

    const Category& root_;
    std::vector<ImportedPage>& pages_;
    qd::TDatenbankInfo info_;
    std::vector<size_t> order_;
    std::vector<std::pair<int32_t, int32_t>> index_; // id, position of its record
    int64_t treeStart_ = 0;
    int64_t dataStart_ = 0;
};

} // namespace qdtool::import
