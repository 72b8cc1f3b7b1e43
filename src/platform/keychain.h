#pragma once
// A store of text values by key that outlives the application's own data. Calls are
// synchronous, as the phone's keychain is; a failure comes back with its text.
#include <string>
#include <string_view>

namespace bs {

struct KeychainAnswer {
    bool ok = true;
    std::string value;  // Get: empty for a missing entry
    std::string error;  // when not ok
};

class Keychain {
public:
    virtual ~Keychain() = default;
    virtual KeychainAnswer Get(std::string_view key) = 0;
    virtual KeychainAnswer Set(std::string_view key, std::string_view value) = 0;
};

}  // namespace bs
