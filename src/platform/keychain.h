#pragma once
// A store of text values by key that outlives the application's own data.
namespace bs {

class Keychain {
public:
    virtual ~Keychain() = default;
};

}  // namespace bs
