#pragma once
// The host application that embeds the game: its methods are called by name with
// string arguments. It answers by calling Runtime::HostCallback.
#include <string>
#include <string_view>
#include <vector>

namespace bs {

class HostApp {
public:
    virtual ~HostApp() = default;
    // Calls a host method; a missing method or a failure is an ordinary false.
    virtual bool Call(std::string_view method, const std::vector<std::string>& args) = 0;
};

// No host at all: every call is a silent no-op.
class NoHostApp : public HostApp {
public:
    bool Call(std::string_view, const std::vector<std::string>&) override { return false; }
};

}  // namespace bs
