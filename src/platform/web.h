#pragma once
// Downloads by address (web and local files), the application's persistent data folder
// and file writing. Answers arrive on the main thread, in a later frame.
namespace bs {

class Web {
public:
    virtual ~Web() = default;
};

}  // namespace bs
