#pragma once
// The host application on a desktop: records every advert point and item call, answers
// the menu items' queries from "host.txt" in the data folder (lines "SetPolicy=-1"),
// and plays the local video overlay for ShowVideo_GetStar, calling Video_CallBack on
// "ADManager" when it has been watched to its end.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_app.h"

namespace bs {

class AdsSdkLocal;
class Runtime;

struct HostAnswers {
    std::map<std::string, std::string, std::less<>> values;  // query method -> value
    int badLines = 0;
};
// The answers file: "Method=value" a line; '#' starts a comment. Any bytes are taken:
// bad lines are counted and skipped, a later duplicate wins.
HostAnswers DecodeHostAnswers(std::string_view text);

class HostDesktop : public HostApp {
public:
    struct CallRecord {
        std::string method;
        std::vector<std::string> args;
    };
    // Reads dataDir/host.txt if there is one; `ads` plays the video overlay.
    HostDesktop(const std::string& dataDir, AdsSdkLocal* ads);

    bool Call(std::string_view method, const std::vector<std::string>& args) override;
    void Attach(Runtime* rt) { rt_ = rt; }

    const std::vector<CallRecord>& calls() const { return calls_; }
    const HostAnswers& answers() const { return answers_; }

private:
    Runtime* rt_ = nullptr;
    AdsSdkLocal* ads_ = nullptr;
    HostAnswers answers_;
    std::vector<CallRecord> calls_;
};

}  // namespace bs
