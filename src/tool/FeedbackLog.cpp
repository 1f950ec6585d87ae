/*
 * Stores feedback posts in a file, one JSON object per line. IsComplete judges the form fields,
 * and Append writes them without asking it, so the check is up to the caller. Append either
 * returns with the record flushed to disk or throws, and it tries to cut a partly written line off
 * again.
 */
#include "FeedbackLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "ToolCommand.h"
#include "core/Exceptions.h"
#include "core/text/Cp1252.h"
#include "core/update/Routines.h"

namespace qdtool {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Returns the first match, pointing into fields, so the result is valid only while fields lives
// unchanged; null means the field is absent.
const std::string* field(const FormFields& fields, const std::string& name)
{
    for (const auto& [key, value] : fields)
        if (key == name) return &value;
    return nullptr;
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
    // Each pointer is tested before it is dereferenced, so a missing field gives false.
    return kat && *kat == "feedback" && id && qd::ParseInteger(*id) && date && qd::ParseInteger(*date) && remark &&
           !remark->empty();
}

void FeedbackLog::Append(const FormFields& fields)
{
    nlohmann::ordered_json record;
    // A name that occurs twice keeps its first position but takes the last value.
    for (const auto& [name, value] : fields) record[utf8(name)] = utf8(value);
    const std::string line = record.dump() + "\n";

    const auto failure = [this](const char* what) {
        return qd::Exception("Das Feedback-Protokoll '" + fileName_ + "' " + qd::ansi(what) + ": " + std::strerror(errno));
    };
    // Held for the whole append: another thread writing in between would mix the lines, and
    // cutting back to the earlier size would delete its record.
    std::lock_guard lock(mutex_);
    const Descriptor file(::open(fileName_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (file.get() < 0) throw failure("kann nicht geöffnet werden");
    struct stat before {};
    if (::fstat(file.get(), &before) != 0) throw failure("kann nicht gelesen werden");
    for (size_t written = 0; written < line.size();) {
        const ssize_t n = ::write(file.get(), line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Captures errno before the truncation can overwrite it.
            const qd::Exception error = failure("kann nicht geschrieben werden");
            takeBack(file.get(), before.st_size);
            throw error;
        }
        written += static_cast<size_t>(n);
    }
    // write only hands the bytes to the system; waiting here makes a normal return mean that the
    // record is stored.
    if (::fdatasync(file.get()) != 0) throw failure("kann nicht gesichert werden");
}

} // namespace qdtool
