/*
 * Checks that a text is an http or https address before passing it to the backend's OpenWebPage.
 */
#include "platform/device.h"

#include <cctype>

#include "platform/log.h"

namespace bs {

bool Device::IsWebAddress(std::string_view url) {
    auto startsWith = [&](std::string_view p) {
        if (url.size() <= p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    // Control characters and blanks have no place in an address handed to a browser.
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7f) return false;
    return true;
}

bool Device::OpenURL(std::string_view url) {
    if (!IsWebAddress(url)) {
        // At most 200 bytes of the refused text are logged, which bounds the line.
        Log("OpenURL: refused, not an http(s) address: " + std::string(url.substr(0, 200)));
        return false;
    }
    return OpenWebPage(std::string(url));
}

}  // namespace bs
