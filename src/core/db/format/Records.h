#pragma once
// The fixed-size records of the database files. Each record is encoded and
// decoded field by field, little-endian, with the stored sizes; never by
// casting a struct over raw bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/DateTime.h"

namespace qd {

constexpr int32_t DatabaseFormatVersion = 101;

// Fixed file positions of the frame blocks.
constexpr int64_t kHeadPosition = 0;
constexpr int64_t kInfoPosition = 49;
constexpr int64_t kStatistikPosition = 536;
constexpr int64_t kIndexPosition = 552;
constexpr int64_t kIndexEntrySize = 8;

// Item tags of the category tree; only the low byte counts, and an item of
// any other tag holds nothing.
constexpr int32_t kTagTopCategory = 0;
constexpr int32_t kTagSubCategory = 1;
constexpr int32_t kTagArticle = 2;
// The header reader refuses a category with more items of either kind.
constexpr int32_t kMaxItemsPerCategory = 2000;

struct TFileHead {
    static constexpr size_t kSize = 49;
    int32_t FormatVersion = 0;
    int32_t Reserved = 0;
    std::string Digest; // string[32]; in memory in proper order
    int32_t TreeStart = 0;
    int32_t DataStart = 0;
};

struct TDatenbankInfo {
    static constexpr size_t kSize = 487;
    std::string DBName;       // string[40]
    std::string Beschreibung; // string[100]
    std::string Herausgeber;  // string[50]
    std::string Mail;         // string[50]
    std::string Homepage;     // string[80]
    std::string UpdateURL;    // string[80]
    std::string OnlineURL;    // string[80]
};

struct TStatistik {
    static constexpr size_t kSize = 16;
    int32_t KategorieCount = 0;
    int32_t ArticleCount = 0;
    TDateTime Stand = 0;
};

// A category as stored: 77 bytes, the description bytes follow the record.
struct TKategorie {
    static constexpr size_t kSize = 77;
    int32_t Number = 0;
    std::string Name; // string[60]
    int32_t DescriptionLength = 0;
    std::string Description;
    int32_t Articles = 0;
    int32_t SubCategories = 0;
};

struct TArticleHeader {
    static constexpr size_t kSize = 196;
    int32_t ID = 0;
    std::string Title;       // string[60]
    std::string Description; // string[108]
    TDateTime Date = 0;
    int32_t DataOffset = 0;
    int32_t BodyLength = 0;
    int32_t KeyWordCount = 0;
    uint8_t Loaded = 0;
    uint8_t Reserved = 0;
};

struct TKeyWord {
    static constexpr size_t kSize = 41;
    std::string Text; // string[40]
};

struct TAutorInfo {
    static constexpr size_t kSize = 183;
    std::string Name;     // string[50]
    std::string Mail;     // string[50]
    std::string Homepage; // string[80]
};

struct TVerlaufInfo {
    static constexpr size_t kSize = 109;
    TDateTime Date = 0;
    std::string Kommentar; // string[100]
};

// Little-endian field codec over a byte buffer of known size.
class RecordReader {
public:
    explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}
    int32_t int32();
    uint8_t byte();
    double date();
    std::string shortString(size_t capacity); // string[capacity]
private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

class RecordWriter {
public:
    void int32(int32_t value);
    void byte(uint8_t value);
    void date(double value);
    void shortString(std::string_view text, size_t capacity);
    const std::string& bytes() const { return out_; }
private:
    std::string out_;
};

std::string encode(const TFileHead& r); // digest halves exchanged as stored
std::string encode(const TDatenbankInfo& r);
std::string encode(const TStatistik& r);
std::string encode(const TKategorie& r); // the 77-byte record only
std::string encode(const TArticleHeader& r);
std::string encode(const TKeyWord& r);
std::string encode(const TAutorInfo& r);
std::string encode(const TVerlaufInfo& r);

// Decoders take exactly the record's size in bytes. The file head decoder
// leaves the digest in stored order (ReadHead restores it).
TFileHead decodeFileHead(std::string_view bytes);
TDatenbankInfo decodeDatenbankInfo(std::string_view bytes);
TStatistik decodeStatistik(std::string_view bytes);
TKategorie decodeKategorie(std::string_view bytes);
TArticleHeader decodeArticleHeader(std::string_view bytes);
TKeyWord decodeKeyWord(std::string_view bytes);
TAutorInfo decodeAutorInfo(std::string_view bytes);
TVerlaufInfo decodeVerlaufInfo(std::string_view bytes);

// Exchanges the two 16-character halves of a digest text (at most 32 characters kept).
std::string swapDigestHalves(std::string_view digest);

} // namespace qd
