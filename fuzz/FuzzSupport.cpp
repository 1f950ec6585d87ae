// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <zlib.h>

#include "FuzzTarget.h"
#include "core/db/format/FileOps.h"
#include "core/db/format/QDStream.h"
#include "core/db/install/Paths.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/text/DateTime.h"
#include "core/update/Routines.h"

namespace fs = std::filesystem;

namespace qdfuzz {

// Gives the fuzz targets a private directory, input cutting, scripted answers and a known database
// to compare against. One source description yields the full demo database and its header; the
// header is patched in a workspace file, then compressed and digested as a server answer. These
// byte strings are built on first use and kept for the process. An update target calls
// installDemoForUpdate, runs the update, and passes the returned contents to checkAfterUpdate.
// Broken invariants end in check, which prints the message and aborts so that the fuzzer or replay
// run notices.
void check(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

// The one instance is made on the first call and destroyed at normal exit. An abort skips the
// destructor and leaves the directory behind.
Workspace& Workspace::get()
{
    static Workspace workspace;
    return workspace;
}

Workspace::Workspace()
{
    const char* base = fs::is_directory("/dev/shm") ? "/dev/shm" : nullptr;
    const fs::path root = base ? fs::path(base) : fs::temp_directory_path();
    // The process id keeps fuzzers running side by side out of each other's files. The closing
    // slash is required: databaseFile appends the name directly to dir_.
    dir_ = (root / ("quilldex-fuzz-" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(dir_);
    qd::SetProgramDir(dir_);
}

Workspace::~Workspace()
{
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir_, ec);
}

void Workspace::reset()
{
    std::error_code ec;
    // Removes the entries but keeps the directory itself, so dir_ stays valid between runs.
    for (const auto& entry : fs::directory_iterator(dir_, ec)) fs::remove_all(entry.path(), ec);
    qd::SetProgramDir(dir_);
}

// Creates the directory only, not the file, so that writeFile can open the returned path.
std::string Workspace::databaseFile(const std::string& name, const std::string& file)
{
    fs::create_directories(dir_ + name);
    return dir_ + name + "/" + file;
}

int64_t Workspace::bytesOnDisk() const
{
    int64_t total = 0;
    std::error_code ec;
    // Errors end the walk instead of throwing, and the sum so far is returned. Directories add
    // nothing.
    for (auto it = fs::recursive_directory_iterator(dir_, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec)) total += static_cast<int64_t>(it->file_size(ec));
    }
    return total;
}

std::map<int32_t, std::string> articleContents(const std::string& dbName)
{
    std::map<int32_t, std::string> contents;
    try {
        qd::TQDArticlePart reader(dbName);
        const auto index = reader.Container().IndexList;
        for (const qd::TIndexListEntry& entry : index->entries()) {
            // The entry is made before loading, so an article that fails to load still has a key.
            // The reference lets the branches below replace or extend its text.
            std::string& c = contents[entry.ID];
            try {
                reader.Load(entry.ID);
            } catch (const qd::Exception&) {
                c = "!";
                continue;
            }
            if (!reader.IsLoaded()) {
                c = "-";
                continue;
            }
            // Joins the fields into one comparable text: references 9 and 12 begin it as "9,12,",
            // and "#" sets the body apart from the lists.
            for (const auto& r : reader.Verweise) c += std::to_string(r.ID) + ",";
            for (const auto& a : reader.Autoren) c += a.Name + "|" + a.Mail + "|" + a.Homepage + ";";
            for (const auto& v : reader.Verlauf) c += std::to_string(v.Date) + "|" + v.Kommentar + ";";
            c += "#" + reader.Body;
        }
    } catch (const qd::Exception&) {
    }
    return contents;
}

void checkNothingUnfetchedChanged(const std::map<int32_t, std::string>& before, const std::string& dbName,
                                  const std::set<int32_t>& fetched)
{
    for (const auto& [id, now] : articleContents(dbName)) {
        // Articles without readable data are passed over, so losing data is no finding here. Data
        // that appear for an unfetched id are one, because the earlier text was "-", "!" or
        // absent.
        if (now == "-" || now == "!" || fetched.count(id)) continue;
        const auto was = before.find(id);
        check(was != before.end() && was->second == now, "an article that nobody fetched changed");
    }
}

void writeFile(const std::string& fileName, std::string_view bytes)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// At the end of input it gives 0 and leaves the position alone, so further reads stay in bounds.
uint8_t InputReader::byte() { return pos_ < size_ ? static_cast<uint8_t>(data_[pos_++]) : 0; }

uint32_t InputReader::u32()
{
    uint32_t value = 0;
    // Lowest byte first, whatever the machine's byte order: 01 02 00 00 gives 513. Bytes beyond
    // the end count as 0.
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(byte()) << (8 * i);
    return value;
}

std::string_view InputReader::take(size_t n)
{
    const size_t start = pos_ < size_ ? pos_ : size_;
    // Comparing n with what is left, rather than adding it to start, can't overflow for a huge n.
    // The view points into the input and is valid only as long as that buffer.
    const size_t length = std::min(n, size_ - start);
    pos_ = start + length;
    return {data_ + start, length};
}

std::string_view InputReader::until(char separator)
{
    const size_t start = pos_ < size_ ? pos_ : size_;
    size_t end = start;
    while (end < size_ && data_[end] != separator) ++end;
    // Steps over the separator but leaves it out of the result. With "ab#cd" and '#', the first
    // call returns "ab" and moves to 3, the second returns "cd" and stops at 5.
    pos_ = end < size_ ? end + 1 : end;
    return {data_ + start, end - start};
}

// Asks for the whole size; take cuts that down to what remains.
std::string_view InputReader::rest() { return take(size_); }

void ScriptedHttpClient::Get(const std::string& url, const BodySink& sink, int64_t maxBytes)
{
    const auto question = url.find('?');
    const std::string body = answer_(question == std::string::npos ? std::string() : url.substr(question + 1));
    // Checked before the first piece goes out, so an answer over the limit reaches the sink not
    // even in part.
    if (static_cast<int64_t>(body.size()) > maxBytes) throw qd::ESocketError("Die Antwort ist zu groß.");
    // In pieces, as a transfer delivers it.
    constexpr size_t kPiece = 16 * 1024;
    // 40,000 bytes arrive as 16,384, 16,384 and 7,232. An empty body makes no call to the sink.
    for (size_t at = 0; at < body.size(); at += kPiece) sink(body.data() + at, std::min(kPiece, body.size() - at));
}

namespace {

// Small, but with edge cases on purpose in reach of the readers: a nested category, an empty body,
// an article not loaded, references to itself and to the absent id 42, and keywords that differ
// only in case.
qd::DatabaseSource demoSource()
{
    qd::DatabaseSource source;
    source.Digest = "0123456789abcdefFEDCBA9876543210";
    source.Info.DBName = "Demo";
    source.Info.UpdateURL = "http://127.0.0.1:1/update.php";
    source.Info.OnlineURL = "http://example.org/artikel/";
    source.Stand = 38047.0;
    source.Editorial = "<p>Willkommen</p>";
    auto article = [](int32_t id, const char* title, bool loaded, std::string body, std::vector<std::string> keyWords,
                      std::vector<int32_t> refs) {
        qd::SourceArticle a;
        a.ID = id;
        a.Title = title;
        a.Description = std::string("Beschreibung von ") + title;
        // Gives each article its own date, at noon: article 7 gets 38007.5. The seed answers use
        // the same formula plus one day, so a change here must be made there too.
        a.Date = 38000.5 + id;
        a.Loaded = loaded;
        a.Body = std::move(body);
        // An article that is not loaded still states a body length, though it has no body text.
        if (!loaded) a.BodyLength = 120;
        a.KeyWords = std::move(keyWords);
        a.Refs = std::move(refs);
        if (loaded) {
            a.Authors.push_back(qd::TAutorInfo{"Anna Muster", "anna@example.org", "http://anna.example.org/"});
            a.History.push_back(qd::TVerlaufInfo{38000.0, "Erstfassung"});
        }
        return a;
    };
    auto net = std::make_unique<qd::SourceCategory>();
    net->Number = 1;
    net->Name = "Netzwerk";
    net->Description = "Alles zu Netzen";
    net->Items.emplace_back(article(7, "Router", true, "<p>Ein <a href=\"qd://9\">Router</a> verbindet Netze.</p>",
                                    {"Netz", "Hardware"}, {9, 7, 42}));
    auto sub = std::make_unique<qd::SourceCategory>();
    sub->Number = 2;
    sub->Name = "Protokolle";
    sub->Items.emplace_back(article(9, "TCP", true, "<b>TCP</b> ist zuverl\xe4ssig &amp; alt.", {"Netz"}, {}));
    sub->Items.emplace_back(article(3, "UDP", false, "", {"netz"}, {}));
    net->Items.emplace_back(std::move(sub));
    auto basics = std::make_unique<qd::SourceCategory>();
    basics->Number = 3;
    basics->Name = "Grundlagen";
    basics->Items.emplace_back(article(12, "Bits", true, "", {}, {}));
    basics->Items.emplace_back(article(15, "Bytes", true, "<p>Ein Byte hat acht Bits.</p>", {"Hardware"}, {12}));
    source.Categories.emplace_back(std::move(net));
    source.Categories.emplace_back(std::move(basics));
    return source;
}

} // namespace

const std::string& demoDatabase()
{
    static const std::string bytes = qd::buildDatabase(demoSource());
    return bytes;
}

const std::string& demoHeader()
{
    // Built from the same source as demoDatabase, so the records of both agree and differ only in
    // the data that HeaderOnly leaves out.
    static const std::string bytes = [] {
        qd::WriteOptions options;
        options.HeaderOnly = true;
        return qd::buildDatabase(demoSource(), options);
    }();
    return bytes;
}

const std::string& changedDemoHeader()
{
    static const std::string bytes = [] {
        const std::string file = Workspace::get().databaseFile("Demo", "Header.seed");
        writeFile(file, demoHeader());
        {
            qd::TQDStream stream(file, true, qd::omWriteDenyWrite);
            for (int32_t id : {9, 3}) {
                qd::TArticleHeader record = stream.ReadArticleByID(id, false).value_or(qd::TArticleHeader{});
                record.Date += 1;
                if (id == 3) { // its block goes behind the others
                    record.Loaded = 1;
                    // The full file less the header is the length of all data blocks, which is the
                    // first offset behind them. With 3,000 and 1,000 bytes it would be 2,000.
                    // Article 9 keeps its offset and changes only its date.
                    record.DataOffset = static_cast<int32_t>(demoDatabase().size() - demoHeader().size());
                }
                stream.WriteArticleByID(id, record, false);
            }
        }
        return qd::readWholeFile(file).value_or(std::string());
    }();
    return bytes;
}

std::string compressed(std::string_view bytes, int level)
{
    // compressBound gives the largest size the result can have, so the buffer suffices. compress2
    // replaces length with the real size, and the resize cuts off the unused end.
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), level);
    out.resize(length);
    return out;
}

const ChangedHeaderAnswer& changedHeaderAnswer()
{
    // The digest is taken from the uncompressed header, not from the bytes sent.
    static const ChangedHeaderAnswer answer{compressed(changedDemoHeader(), 1), qd::MD5Hex(changedDemoHeader())};
    return answer;
}

const std::map<int32_t, std::string>& installDemoForUpdate()
{
    changedHeaderAnswer(); // made in the workspace before it is emptied
    Workspace& ws = Workspace::get();
    ws.reset();
    writeFile(ws.databaseFile("Demo", "Articles.db"), demoDatabase());
    // Read on the first call only, after the database is written. Later calls install the same
    // bytes again, so the kept contents still describe them.
    static const std::map<int32_t, std::string> installed = articleContents("Demo");
    return installed;
}

void checkAfterUpdate(const std::map<int32_t, std::string>& installed, const std::set<int32_t>& fetched,
                      size_t inputSize)
{
    guarded([&] {
        qd::TQDArticlePart reader("Demo");
        // Each load has its own guard, so an article that raises an exception doesn't keep the
        // following ones from being tried. A failed assertion still aborts.
        for (int32_t id : {3, 7, 9, 12, 15}) guarded([&] { reader.Load(id); });
    });
    checkNothingUnfetchedChanged(installed, "Demo", fetched);
    // The sum covers everything in the workspace, the installed database included, and the fixed
    // 65,536 bytes leave room for that. Answers of 1,000 bytes allow 70,000 + 65,536 = 135,536
    // bytes. A larger demo database would use up this allowance.
    check(Workspace::get().bytesOnDisk() <= 70 * static_cast<int64_t>(inputSize) + (1 << 16),
          "the update wrote more than its answers");
}

} // namespace qdfuzz
