/*
 * Logs calls to the host and answers those that have an entry in the table. The answer is raised
 * inside Call, after the recording, so a callback that reads the log already finds the query
 * there.
 */
#include "backend/headless/HostHeadless.h"

#include <utility>

#include "platform/runtime.h"

namespace bs {

bool HostHeadless::Call(std::string_view method, const std::vector<std::string>& args) {
    if (keep_ != RecorderKeep::Nothing) untaken_.push_back({std::string(method), args});
    // Everything implies the line above has just pushed, so back() is this call.
    if (keep_ == RecorderKeep::Everything) calls_.push_back(untaken_.back());
    auto it = answers_.find(method);
    // A query carries (object name, callback name, test value).
    if (it != answers_.end() && rt_ && args.size() >= 2) rt_->HostCallback(args[0], args[1], it->second);
    return true;
}

std::vector<HostHeadless::CallRecord> HostHeadless::TakeCalls() { return std::exchange(untaken_, {}); }

void HostHeadless::SetKeep(RecorderKeep keep) {
    keep_ = keep;
    if (keep != RecorderKeep::Everything) calls_ = {};
    if (keep == RecorderKeep::Nothing) untaken_ = {};
}

}  // namespace bs
