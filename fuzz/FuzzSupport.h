// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the fuzz targets share: a private program directory, files written
// from the input, a reader that cuts the input into parts, and an HTTP
// client whose answers come from the input instead of a server.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "FuzzTarget.h"
#include "core/Exceptions.h"
#include "core/update/HttpClient.h"

namespace qdfuzz {

// A program directory of this process's own (in memory where /dev/shm is
// there), removed at exit. Every run starts with it empty.
class Workspace {
public:
    static Workspace& get();
    // Empties the directory and makes it the program directory.
    void reset();
    const std::string& dir() const { return dir_; }
    // Path of a file in the database directory of name, created on demand.
    std::string databaseFile(const std::string& name, const std::string& file);
    // Bytes of all files below the directory, by their apparent size.
    int64_t bytesOnDisk() const;

private:
    Workspace();
    ~Workspace();
    std::string dir_;
};

void writeFile(const std::string& fileName, std::string_view bytes);

// Runs one step of a target: the exceptions the core raises for bad input
// end the step; a failed assertion (a programming error) is a finding.
template <class Step>
void guarded(Step step)
{
    try {
        step();
    } catch (const qd::EAssertionFailed& e) {
        check(false, e.what());
    } catch (const qd::Exception&) {
    }
}

// Cuts an input into the parts a target needs; every read succeeds, running
// out of input gives zeros and empty texts.
class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : data_(reinterpret_cast<const char*>(data)), size_(size) {}
    uint8_t byte();
    uint32_t u32();
    // The next n bytes (fewer at the end).
    std::string_view take(size_t n);
    // The bytes up to the next separator (consumed), or the rest.
    std::string_view until(char separator);
    std::string_view rest();
    bool empty() const { return pos_ >= size_; }

private:
    const char* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The update client's HTTP layer replaced: each request is answered by the
// function, which gets the query (the part after "?") and returns the body,
// or throws EHTTPProtocolError / ESocketError like the real client.
class ScriptedHttpClient : public qd::THttpClient {
public:
    using Answer = std::function<std::string(const std::string& query)>;
    explicit ScriptedHttpClient(Answer answer, qd::HttpSettings settings = {})
        : qd::THttpClient(std::move(settings)), answer_(std::move(answer))
    {
    }
    void Get(const std::string& url, const BodySink& sink, int64_t maxBytes) override;
    // Shares the answer function, which then runs on several threads.
    std::unique_ptr<qd::THttpClient> Another() const override
    {
        return std::make_unique<ScriptedHttpClient>(answer_, Settings());
    }
    using qd::THttpClient::Get;

private:
    Answer answer_;
};

// What each article of an installed database holds, by id, as the reader
// reads it: its references, authors, history and body, "-" when its data
// are missing, "!" when it cannot be read. Empty without the file.
std::map<int32_t, std::string> articleContents(const std::string& dbName);
// Checks that every article of the database whose data are present now was
// fetched (its id in fetched) or holds what it held before.
void checkNothingUnfetchedChanged(const std::map<int32_t, std::string>& before, const std::string& dbName,
                                  const std::set<int32_t>& fetched);

// A small complete database "Demo" made by the project's writer (articles
// 7, 9, 3 (not loaded), 12 and 15), as bytes.
const std::string& demoDatabase();
// The same database without its data blocks, as a publisher's server sends it.
const std::string& demoHeader();
// The demo header in which articles 9 and 3 changed (a later date) and
// article 3 has a block behind the others, so an update fetches both.
const std::string& changedDemoHeader();
// The changed demo header as a server answers "getheader" (compressed) and
// its digest, for the update targets.
struct ChangedHeaderAnswer {
    std::string body;
    std::string digest;
};
const ChangedHeaderAnswer& changedHeaderAnswer();
// Empties the workspace and installs the demo database as "Demo"; what each
// of its articles held, as articleContents reads it.
const std::map<int32_t, std::string>& installDemoForUpdate();
// After an update of "Demo" with answers of inputSize bytes: every article
// loads or is reported missing, one that nobody fetched holds what it held,
// and the update wrote no more than its answers can justify.
void checkAfterUpdate(const std::map<int32_t, std::string>& installed, const std::set<int32_t>& fetched,
                      size_t inputSize);
// bytes in zlib's format, as a server compresses its answers.
std::string compressed(std::string_view bytes, int level = 9);

} // namespace qdfuzz
