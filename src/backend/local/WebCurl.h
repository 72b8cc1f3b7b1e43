#pragma once
// Downloads over libcurl on background threads (http and https, with a timeout and a size
// cap) and reads of local files (regular files only), answered on the main thread from
// the frame. The persistent data folder is
// the game's data folder; the shipped files are in "data" beside the executable.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/web.h"

namespace bs {

class WebCurl : public Web, public FrameSystem {
public:
    // Deterministic: every answer comes in the first frame after its request (the frame
    // waits for the transfer), so a seeded headless run repeats exactly. AsReady: an
    // answer comes in the first frame after its transfer ends (the windowed game).
    enum class Delivery { Deterministic, AsReady };

    // The switch that tests and the driver use to reach every failure path. Read when an
    // answer is due, so it also reaches requests already under way.
    struct Faults {
        bool fail = false;        // every answer is an error
        double lateSeconds = 0;   // answers wait this long (unscaled time) after the request
        bool twice = false;       // every answer is delivered a second time, a frame later
    };

    WebCurl(std::string dataFolder, Delivery delivery, std::string shippedFolder = ShippedDataFolder());
    ~WebCurl() override;
    WebCurl(const WebCurl&) = delete;
    WebCurl& operator=(const WebCurl&) = delete;

    // Answers are delivered from this runtime's frames.
    void Attach(Runtime* rt);

    void Get(const std::string& url, std::function<void(const WebResponse&)> done) override;
    std::string persistentDataPath() const override { return dataFolder_; }
    std::string streamingAssetsPath() const override { return shippedFolder_; }
    bool CreateDirectory(const std::string& path, std::string& error) override;
    bool WriteAllBytes(const std::string& path, std::string_view bytes, std::string& error) override;

    void SetFaults(const Faults& f) { faults_ = f; }
    const Faults& faults() const { return faults_; }
    // Requests not yet answered (a twice answer counts until its second delivery).
    size_t pending() const { return requests_.size(); }
    // Started transfers (the fail switch starts none).
    int transfers() const { return transfers_; }

    std::chrono::milliseconds timeout{15000};
    std::chrono::milliseconds connectTimeout{5000};
    // No answer body is larger: a bigger one is an error, whatever sends it.
    size_t maxBytes = 1024 * 1024;

    // What a transfer needs of its owner, copied to its thread.
    struct Limits {
        std::chrono::milliseconds timeout;
        std::chrono::milliseconds connectTimeout;
        size_t maxBytes;
        std::string dataFolder;
    };

    void Animate(float dt) override;

    // "data" beside the running executable.
    static std::string ShippedDataFolder();

private:
    struct Transfer;
    struct Request {
        std::string url;
        std::function<void(const WebResponse&)> done;
        std::shared_ptr<Transfer> transfer;  // none when the fail switch held at the request
        int64_t frame = 0;
        double time = 0;
        bool deliveredOnce = false;
    };

    void StartTransfer(Request& r);
    bool Due(const Request& r) const;
    WebResponse Answer(Request& r);

    std::string dataFolder_;
    std::string shippedFolder_;
    Delivery delivery_;
    Faults faults_;
    Runtime* rt_ = nullptr;
    std::vector<std::unique_ptr<Request>> requests_;
    std::vector<std::shared_ptr<Transfer>> retired_;  // abandoned, joined once they end
    int transfers_ = 0;
};

}  // namespace bs
