#pragma once
// Downloads by address (web and local files), the application's persistent data folder
// and file writing. Answers arrive on the main thread, in a later frame.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace bs {

struct WebResponse {
    std::string error;  // empty on success
    long status = 0;    // the HTTP status; 0 for other schemes and when nothing came back
    std::string bytes;  // the body, unchanged

    bool ok() const { return error.empty(); }
};

class Web {
public:
    virtual ~Web() = default;

    // Fetches `url` (http, https or file) in the background. `done` is called on the main
    // thread in a later frame; an HTTP status of 400 or above is an error. A backend may be
    // told to fail, answer late or answer twice, so callers take only the first answer.
    virtual void Get(const std::string& url, std::function<void(const WebResponse&)> done) = 0;

    // Where the application keeps files of its own across launches (no trailing '/').
    virtual std::string persistentDataPath() const = 0;
    // Where the files shipped with the game are (no trailing '/').
    virtual std::string streamingAssetsPath() const = 0;

    // Creates the folder and its parents; true when it exists afterwards.
    virtual bool CreateDirectory(const std::string& path, std::string& error) = 0;
    // Replaces the file's contents with `bytes`.
    virtual bool WriteAllBytes(const std::string& path, std::string_view bytes, std::string& error) = 0;
};

// "file://" + an absolute path, percent-encoded so that spaces, '#', '?' and '%' in
// folder names reach the file unchanged.
inline std::string FileUrl(std::string_view absolutePath) {
    std::string out = "file://";
    for (unsigned char c : absolutePath) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace bs
