/*
 * Plays the host application's part: the constructor decodes host.txt once into answers_, and Call
 * records and logs each request before it looks for an answer there. Answers go back through
 * HostCallback on the attached runtime, so before Attach a call is recorded but returns false.
 * True means that the call was taken, not that an answer will follow.
 */
#include "backend/local/HostDesktop.h"


#include "backend/local/AdsSdkLocal.h"
#include "backend/local/DataFolder.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

HostDesktop::HostDesktop(const std::string& dataDir, AdsSdkLocal* ads) : ads_(ads) {
    const std::string path = dataDir + "/host.txt";
    constexpr size_t kMaxFile = 1024 * 1024;
    std::string text, error;
    bool missing = false;
    if (!ReadRegularFile(path, kMaxFile, text, error, &missing)) {
        // No file: no item is answered, all stay shown; so too for one that cannot be read.
        if (!missing) Log("HostDesktop: " + error + "; no item is answered");
        return;
    }
    answers_ = DecodeHostAnswers(text);
    if (answers_.badLines > 0)
        Log("HostDesktop: в " + path + " пропущено строк: " + std::to_string(answers_.badLines));
}

bool HostDesktop::Call(std::string_view method, const std::vector<std::string>& args) {
    calls_.push_back({std::string(method), args});
    std::string line = "HostDesktop: " + std::string(method);
    for (const auto& a : args) line += " [" + a + "]";
    Log(line);
    if (!rt_) return false;

    if (method == "ShowVideo_GetStar") {
        if (!ads_ || !ads_->PlayOverlay([this](bool watched) {
                if (watched) rt_->HostCallback("ADManager", "Video_CallBack", "");
            })) {
            Log("HostDesktop: видео сейчас не показать, ответа не будет");
        }
        return true;
    }
    // A query carries (object name, callback name, test value).
    auto it = answers_.values.find(method);
    // With "SetPolicy=-1" in the file, a SetPolicy call with ["Menu", "OnPolicy", "0"] calls
    // OnPolicy on Menu with "-1"; the third argument is not used. Fewer than two arguments name no
    // callback, so nothing is sent.
    if (it != answers_.values.end() && args.size() >= 2) rt_->HostCallback(args[0], args[1], it->second);
    return true;
}

}  // namespace bs
