#include "backend/headless/HostHeadless.h"

#include "platform/runtime.h"

namespace bs {

bool HostHeadless::Call(std::string_view method, const std::vector<std::string>& args) {
    calls_.push_back({std::string(method), args});
    auto it = answers_.find(method);
    // A query carries (object name, callback name, test value).
    if (it != answers_.end() && rt_ && args.size() >= 2) rt_->HostCallback(args[0], args[1], it->second);
    return true;
}

std::vector<HostHeadless::CallRecord> HostHeadless::TakeCalls() {
    std::vector<CallRecord> out(calls_.begin() + static_cast<std::ptrdiff_t>(takenFrom_), calls_.end());
    takenFrom_ = calls_.size();
    return out;
}

}  // namespace bs
