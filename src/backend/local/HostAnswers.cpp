// The host answers file: pure text decoding, apart from the host so that it builds without a runtime.
#include "backend/local/HostDesktop.h"

namespace bs {
namespace {
constexpr size_t kMaxLine = 4096;  // item values are short; longer lines are not answers

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool IsMethodName(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}
}  // namespace

HostAnswers DecodeHostAnswers(std::string_view text) {
    HostAnswers out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        line = Trim(line);
        if (line.empty() || line.front() == '#') continue;
        const size_t eq = line.find('=');
        const bool ok = line.size() <= kMaxLine && eq != std::string_view::npos &&
                        IsMethodName(Trim(line.substr(0, eq))) &&
                        line.find('\0') == std::string_view::npos;
        if (!ok) {
            ++out.badLines;
            continue;
        }
        out.values[std::string(Trim(line.substr(0, eq)))] = std::string(Trim(line.substr(eq + 1)));
    }
    return out;
}

}  // namespace bs
