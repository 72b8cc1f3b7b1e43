#pragma once
// Recording host application: keeps the calls, as many as asked for; answers item
// queries from a table when one is set (method -> value passed back to the named
// object's callback).
#include <map>
#include <string>
#include <vector>

#include "backend/headless/RecorderKeep.h"
#include "platform/host_app.h"

namespace bs {

class Runtime;

class HostHeadless : public HostApp {
public:
    struct CallRecord {
        std::string method;
        std::vector<std::string> args;
    };
    bool Call(std::string_view method, const std::vector<std::string>& args) override;

    // Every call, while everything is kept (the default).
    const std::vector<CallRecord>& calls() const { return calls_; }
    // Methods called since the last call, then forgets them; none while nothing is kept.
    std::vector<CallRecord> TakeCalls();
    // Drops at once what the new setting does not keep.
    void SetKeep(RecorderKeep keep);
    // Answers a query method ("SetPolicy") by calling back with `value` at once.
    void AnswerQuery(std::string method, std::string value) { answers_[std::move(method)] = std::move(value); }
    void Attach(Runtime* rt) { rt_ = rt; }

private:
    Runtime* rt_ = nullptr;
    RecorderKeep keep_ = RecorderKeep::Everything;
    std::vector<CallRecord> calls_;
    std::vector<CallRecord> untaken_;
    std::map<std::string, std::string, std::less<>> answers_;
};

}  // namespace bs
