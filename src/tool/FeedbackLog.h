#pragma once
// The file in which the update service collects the readers' feedback: one
// line of JSON per accepted post, holding its fields kat, id, feedback and date.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qdtool {

using FormFields = std::vector<std::pair<std::string, std::string>>;

class FeedbackLog {
public:
    explicit FeedbackLog(std::string fileName);

    // A post the log takes: kat=feedback, a numeric id and date, a remark
    // that is not empty, and no field twice.
    static bool IsComplete(const FormFields& fields);

    // Appends the record of a complete post (its four fields, nothing else)
    // whole, or not at all, and flushes it to the disk.
    // Throws qd::Exception with the system's reason when it cannot.
    void Append(const FormFields& fields);

private:
    std::string fileName_;
    std::mutex mutex_; // one record at a time, so a failed one can be taken back
};

} // namespace qdtool
