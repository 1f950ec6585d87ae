// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/ImportHeader.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "core/text/Cp1252.h"

namespace qdtool::import {
namespace {

// Works out where each article record and data block will lie, then writes the front of the
// database to match. The constructor walks the category tree once through layOut, which patches
// data offsets into the shared page records and collects the index and the block order. After
// that, write can run repeatedly, and its output varies only with the date it is given. layOut and
// writeCategory must visit the tree in the same order and count the same bytes, or the index
// points to wrong places.
constexpr int32_t kTagTopCategory = 0;
constexpr int32_t kTagSubCategory = 1;
constexpr int32_t kTagArticle = 2;
constexpr size_t kDataOffsetField = 182; // in TArticleHeader

std::string int32Bytes(int32_t value)
{
    qd::RecordWriter w;
    w.int32(value);
    return w.bytes();
}

// Positions are summed in 64 bits and pass through here before a cast to int32_t, so an oversized
// file throws instead of wrapping.
int64_t checked(int64_t position)
{
    if (position > INT32_MAX) throw qd::Exception(qd::ansi("Die Datenbank wird zu groß"));
    return position;
}

} // namespace

ImportHeader::ImportHeader(const Category& root, std::vector<ImportedPage>& pages, qd::TDatenbankInfo info)
    : root_(root), pages_(pages), info_(std::move(info))
{
    // Room is taken for one index entry per page, so each page must stand in exactly one category.
    // The last 4 bytes are the zero written for the editorial.
    treeStart_ = checked(qd::kIndexPosition + qd::kIndexEntrySize * static_cast<int64_t>(pages.size()) + 4);
    int64_t treeOffset = 0, dataOffset = 0;
    layOut(root, treeOffset, dataOffset);
    dataStart_ = checked(treeStart_ + treeOffset);
    checked(dataStart_ + dataOffset);
    std::sort(index_.begin(), index_.end());
}

void ImportHeader::layOut(const Category& c, int64_t& treeOffset, int64_t& dataOffset)
{
    treeOffset += 4 + static_cast<int64_t>(qd::TKategorie::kSize); // tag and record, no description
    for (size_t i : c.articles) {
        ImportedPage& page = pages_[i];
        treeOffset += 4;
        // The position is that of the record itself, behind its 4-byte tag.
        index_.emplace_back(page.id, static_cast<int32_t>(checked(treeStart_ + treeOffset)));
        treeOffset += static_cast<int64_t>(page.record.size());
        // Offsets count from DataStart: blocks of 100 and 50 bytes get 0 and 100. Four bytes
        // replace four, so the record size just added stays right.
        page.record.replace(kDataOffsetField, 4, int32Bytes(static_cast<int32_t>(checked(dataOffset))));
        dataOffset += page.block.length;
        order_.push_back(i);
    }
    for (const Category& sub : c.subcategories) layOut(sub, treeOffset, dataOffset);
}

void ImportHeader::write(qd::TDateTime stand, const std::function<void(std::string_view)>& sink) const
{
    qd::TFileHead head;
    head.FormatVersion = qd::DatabaseFormatVersion;
    head.TreeStart = static_cast<int32_t>(treeStart_);
    head.DataStart = static_cast<int32_t>(dataStart_);
    qd::TStatistik statistik;
    statistik.KategorieCount = 1;
    statistik.ArticleCount = static_cast<int32_t>(pages_.size());
    statistik.Stand = stand;
    sink(qd::encode(head));
    sink(qd::encode(info_));
    sink(qd::encode(statistik));
    std::string index;
    index.reserve(index_.size() * qd::kIndexEntrySize);
    for (const auto& [id, position] : index_) index += int32Bytes(id) + int32Bytes(position);
    sink(index);
    sink(int32Bytes(0)); // no editorial
    int32_t number = 0;
    writeCategory(root_, kTagTopCategory, number, sink);
}

// Every category holds a page or a sub-category (a folder enters the tree
// through its pages), so none needs the filler tag of an empty one.
void ImportHeader::writeCategory(const Category& c, int32_t tag, int32_t& number,
                                 const std::function<void(std::string_view)>& sink) const
{
    qd::TKategorie k;
    // Numbers run depth first from 1: the root is 1, its first sub-category 2, and that one's own
    // first child 3.
    k.Number = ++number;
    k.Name = c.name;
    k.Articles = static_cast<int32_t>(c.articles.size());
    k.SubCategories = static_cast<int32_t>(c.subcategories.size());
    sink(int32Bytes(tag) + qd::encode(k));
    const std::string articleTag = int32Bytes(kTagArticle);
    for (size_t i : c.articles) {
        sink(articleTag);
        sink(pages_[i].record);
    }
    for (const Category& sub : c.subcategories) writeCategory(sub, kTagSubCategory, number, sink);
}

} // namespace qdtool::import
