/*
 * Turns the fixed-size records of the database files into bytes and back, without touching a file
 * itself. An encode appends the fields to a fresh RecordWriter; the decoder of the same type takes
 * them from a RecordReader in the same order. No field carries a marker, so both must agree on
 * order and capacities and add up to the type's kSize: the head is 4 + 4 + 33 + 4 + 4 = 49 bytes.
 * The reader relies on its caller for a whole record.
 */
#include "core/db/format/Records.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qd {

int32_t RecordReader::int32()
{
    uint32_t v = 0;
    // The lowest byte comes first: 65 00 00 00 in hex gives 101. Without the step through unsigned
    // char, a signed 0xFF would widen to 0xFFFFFFFF and swamp the higher bytes.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return static_cast<int32_t>(v);
}

uint8_t RecordReader::byte()
{
    return static_cast<uint8_t>(bytes_[pos_++]);
}

double RecordReader::date()
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 8;
    // The stored bytes are the bit pattern of the double; a numeric conversion would give another
    // value.
    return std::bit_cast<double>(v);
}

// The length byte is capped at the capacity, so a damaged 200 in a string[40] yields 40
// characters. The position moves on by capacity + 1, here 41, whatever the length, because the
// unused tail is stored too.
std::string RecordReader::shortString(size_t capacity)
{
    const size_t length = std::min<size_t>(static_cast<unsigned char>(bytes_[pos_]), capacity);
    std::string text(bytes_.substr(pos_ + 1, length));
    pos_ += capacity + 1;
    return text;
}

void RecordWriter::int32(int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out_ += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void RecordWriter::byte(uint8_t value)
{
    out_ += static_cast<char>(value);
}

void RecordWriter::date(double value)
{
    const auto v = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) out_ += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Longer text is cut silently and shorter text filled with zeros, which keeps the field's size
// constant: "abc" in a string[40] becomes the byte 3, three characters and 37 zeros. The capacity
// must fit the length byte, so at most 255.
void RecordWriter::shortString(std::string_view text, size_t capacity)
{
    const size_t length = std::min(text.size(), capacity);
    out_ += static_cast<char>(length);
    out_.append(text.substr(0, length));
    out_.append(capacity - length, '\0');
}

// Exchanging twice restores a full 32-character digest, but not one of 20, which becomes its last
// 4 characters followed by its first 16. The size test matters because substr throws when the
// start lies past the end.
std::string swapDigestHalves(std::string_view digest)
{
    const std::string_view first = digest.substr(0, std::min<size_t>(16, digest.size()));
    const std::string_view second = digest.size() > 16 ? digest.substr(16, 16) : std::string_view();
    return std::string(second) + std::string(first);
}

std::string encode(const TFileHead& r)
{
    RecordWriter w;
    w.int32(r.FormatVersion);
    w.int32(r.Reserved);
    w.shortString(swapDigestHalves(r.Digest), 32);
    w.int32(r.TreeStart);
    w.int32(r.DataStart);
    return w.bytes();
}

// 41 + 101 + 51 + 51 + 3 * 81 = 487 bytes: written at position 49 the block ends at 536, exactly
// where the statistics begin.
std::string encode(const TDatenbankInfo& r)
{
    RecordWriter w;
    w.shortString(r.DBName, 40);
    w.shortString(r.Beschreibung, 100);
    w.shortString(r.Herausgeber, 50);
    w.shortString(r.Mail, 50);
    w.shortString(r.Homepage, 80);
    w.shortString(r.UpdateURL, 80);
    w.shortString(r.OnlineURL, 80);
    return w.bytes();
}

std::string encode(const TStatistik& r)
{
    RecordWriter w;
    w.int32(r.KategorieCount);
    w.int32(r.ArticleCount);
    w.date(r.Stand);
    return w.bytes();
}

// DescriptionLength is written as given, not measured from Description, so the caller must have
// set it to match the text that follows the record.
std::string encode(const TKategorie& r)
{
    RecordWriter w;
    w.int32(r.Number);
    w.shortString(r.Name, 60);
    w.int32(r.DescriptionLength);
    w.int32(r.Articles);
    w.int32(r.SubCategories);
    return w.bytes();
}

std::string encode(const TArticleHeader& r)
{
    RecordWriter w;
    w.int32(r.ID);
    w.shortString(r.Title, 60);
    w.shortString(r.Description, 108);
    w.date(r.Date);
    w.int32(r.DataOffset);
    w.int32(r.BodyLength);
    w.int32(r.KeyWordCount);
    w.byte(r.Loaded);
    w.byte(r.Reserved);
    return w.bytes();
}

std::string encode(const TKeyWord& r)
{
    RecordWriter w;
    w.shortString(r.Text, 40);
    return w.bytes();
}

std::string encode(const TAutorInfo& r)
{
    RecordWriter w;
    w.shortString(r.Name, 50);
    w.shortString(r.Mail, 50);
    w.shortString(r.Homepage, 80);
    return w.bytes();
}

std::string encode(const TVerlaufInfo& r)
{
    RecordWriter w;
    w.date(r.Date);
    w.shortString(r.Kommentar, 100);
    return w.bytes();
}

TFileHead decodeFileHead(std::string_view bytes)
{
    RecordReader r(bytes);
    TFileHead h;
    h.FormatVersion = r.int32();
    h.Reserved = r.int32();
    // Encoding this result unchanged would exchange the halves of a digest that is already in
    // stored order.
    h.Digest = r.shortString(32);
    h.TreeStart = r.int32();
    h.DataStart = r.int32();
    return h;
}

TDatenbankInfo decodeDatenbankInfo(std::string_view bytes)
{
    RecordReader r(bytes);
    TDatenbankInfo i;
    i.DBName = r.shortString(40);
    i.Beschreibung = r.shortString(100);
    i.Herausgeber = r.shortString(50);
    i.Mail = r.shortString(50);
    i.Homepage = r.shortString(80);
    i.UpdateURL = r.shortString(80);
    i.OnlineURL = r.shortString(80);
    return i;
}

TStatistik decodeStatistik(std::string_view bytes)
{
    RecordReader r(bytes);
    TStatistik s;
    s.KategorieCount = r.int32();
    s.ArticleCount = r.int32();
    s.Stand = r.date();
    return s;
}

// Description stays empty; DescriptionLength says how many bytes to read for it after the record.
TKategorie decodeKategorie(std::string_view bytes)
{
    RecordReader r(bytes);
    TKategorie k;
    k.Number = r.int32();
    k.Name = r.shortString(60);
    k.DescriptionLength = r.int32();
    k.Articles = r.int32();
    k.SubCategories = r.int32();
    return k;
}

TArticleHeader decodeArticleHeader(std::string_view bytes)
{
    RecordReader r(bytes);
    TArticleHeader h;
    h.ID = r.int32();
    h.Title = r.shortString(60);
    h.Description = r.shortString(108);
    h.Date = r.date();
    h.DataOffset = r.int32();
    h.BodyLength = r.int32();
    h.KeyWordCount = r.int32();
    h.Loaded = r.byte();
    h.Reserved = r.byte();
    return h;
}

TKeyWord decodeKeyWord(std::string_view bytes)
{
    RecordReader r(bytes);
    return TKeyWord{r.shortString(40)};
}

TAutorInfo decodeAutorInfo(std::string_view bytes)
{
    RecordReader r(bytes);
    TAutorInfo a;
    a.Name = r.shortString(50);
    a.Mail = r.shortString(50);
    a.Homepage = r.shortString(80);
    return a;
}

TVerlaufInfo decodeVerlaufInfo(std::string_view bytes)
{
    RecordReader r(bytes);
    TVerlaufInfo v;
    v.Date = r.date();
    v.Kommentar = r.shortString(100);
    return v;
}

} // namespace qd
