#include "FeedbackLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "ToolCommand.h"
#include "core/Exceptions.h"
#include "core/SystemError.h"
#include "core/UniqueFd.h"
#include "core/text/Cp1252.h"
#include "core/update/Routines.h"

namespace qdtool {
namespace {

// The fields a feedback post consists of, in the order the viewer sends them.
constexpr const char* kFeedbackFields[] = {"kat", "id", "feedback", "date"};

// The value of a field that occurs exactly once; null when it is missing or
// repeated (a repeated field could pass the check with one value and be
// stored with the other).
const std::string* field(const FormFields& fields, const std::string& name)
{
    const std::string* found = nullptr;
    for (const auto& [key, value] : fields) {
        if (key != name) continue;
        if (found) return nullptr;
        found = &value;
    }
    return found;
}

// Cuts off a record that could not be written whole. Should even that fail,
// the post is still answered as failed, so the reader learns it did not arrive.
void takeBack(int fd, off_t size)
{
    if (::ftruncate(fd, size) != 0) return;
}

} // namespace

FeedbackLog::FeedbackLog(std::string fileName) : fileName_(std::move(fileName)) {}

bool FeedbackLog::IsComplete(const FormFields& fields)
{
    const std::string *kat = field(fields, "kat"), *id = field(fields, "id"), *date = field(fields, "date"),
                      *remark = field(fields, "feedback");
    std::vector<std::string> names;
    for (const auto& entry : fields) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    const bool repeated = std::adjacent_find(names.begin(), names.end()) != names.end();
    return !repeated && kat && *kat == "feedback" && id && qd::ParseInteger(*id) && date && qd::ParseInteger(*date) &&
           remark && !remark->empty();
}

void FeedbackLog::Append(const FormFields& fields)
{
    if (!IsComplete(fields)) throw qd::Exception(qd::ansi("Das Feedback ist unvollständig."));
    // Exactly the fields IsComplete judged, nothing else the post carried.
    nlohmann::ordered_json record;
    for (const char* name : kFeedbackFields) record[name] = utf8(*field(fields, name));
    const std::string line = record.dump() + "\n";

    const auto failure = [this](const char* what) {
        return qd::Exception("Das Feedback-Protokoll '" + fileName_ + "' " + qd::ansi(what) + ": " +
                             qd::systemErrorText(errno));
    };
    std::lock_guard lock(mutex_);
    const qd::UniqueFd file(::open(fileName_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (file.get() < 0) throw failure("kann nicht geöffnet werden");
    struct stat before {};
    if (::fstat(file.get(), &before) != 0) throw failure("kann nicht gelesen werden");
    for (size_t written = 0; written < line.size();) {
        const ssize_t n = ::write(file.get(), line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const qd::Exception error = failure("kann nicht geschrieben werden");
            takeBack(file.get(), before.st_size);
            throw error;
        }
        written += static_cast<size_t>(n);
    }
    if (::fdatasync(file.get()) != 0) throw failure("kann nicht gesichert werden");
}

} // namespace qdtool
