#include "backend/local/WebCurl.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "backend/local/DataFolder.h"
#include "backend/local/KeychainLocal.h"
#include "platform/log.h"

namespace bs {

struct WebCurl::Transfer {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable finishedCv;
    bool finished = false;  // guarded by mutex
    WebResponse response;   // written by the thread before `finished`
    std::atomic<bool> abort{false};

    bool IsFinished() {
        std::lock_guard lock(mutex);
        return finished;
    }
    void WaitFinished() {
        std::unique_lock lock(mutex);
        finishedCv.wait(lock, [this] { return finished; });
    }
    ~Transfer() {
        abort = true;
        if (thread.joinable()) thread.join();
    }
};

namespace {

constexpr const char* kFailText = "сеть недоступна (включён отказ)";

struct Sink {
    std::string* bytes;
    size_t cap;
    bool over = false;
};

// A body past the cap stops the transfer: a document is small, and an endless one
// would grow this buffer until memory runs out.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (n > sink->cap - std::min(sink->cap, sink->bytes->size())) {
        sink->over = true;
        return 0;
    }
    sink->bytes->append(data, n);
    return n;
}

// The path of a "file://" address as FileUrl writes it, or null.
std::optional<std::string> FilePath(const std::string& url) {
    constexpr std::string_view kScheme = "file://";
    if (url.size() <= kScheme.size() || url.compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
    std::string_view rest = std::string_view(url).substr(kScheme.size());
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    if (!rest.starts_with('/')) return std::nullopt;
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '?' || rest[i] == '#') break;
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        int value = 0;
        if (i + 2 >= rest.size() || std::from_chars(rest.data() + i + 1, rest.data() + i + 3, value, 16).ptr !=
                                        rest.data() + i + 3)
            return std::nullopt;
        if (value == 0) return std::nullopt;
        path += static_cast<char>(value);
        i += 2;
    }
    return path;
}

bool Inside(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// Local files are read here, not by curl: only a regular file, never through a link
// inside the data folder, never waiting on a FIFO, and no more than the cap.
WebResponse ReadLocal(const std::string& path, const std::string& dataFolder, size_t maxBytes) {
    WebResponse out;
    std::string error;
    if (!ReadRegularFile(path, maxBytes, out.bytes, error, nullptr, !Inside(path, dataFolder))) out.error = error;
    return out;
}

WebResponse Fetch(const std::string& url, const WebCurl::Limits& limits, std::atomic<bool>* abort) {
    WebResponse out;
    if (url.compare(0, 5, "file:") == 0) {
        if (auto path = FilePath(url)) return ReadLocal(*path, limits.dataFolder, limits.maxBytes);
        out.error = "адрес файла не понят: " + url;
        return out;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.error = "curl_easy_init не удался";
        return out;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only what a document address may be; a redirect never reaches local files.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    // Signals are no way to time out on a worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    Sink sink{&out.bytes, limits.maxBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, abort);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "beltsmash");

    CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
    if (sink.over || code == CURLE_FILESIZE_EXCEEDED) {
        out.error = "ответ больше " + std::to_string(limits.maxBytes) + " байт, отброшен";
    } else if (code != CURLE_OK) {
        out.error = errorText[0] ? errorText : curl_easy_strerror(code);
    } else if (out.status >= 400) {
        // An error page is no document: it must not be cached as one.
        out.error = "HTTP " + std::to_string(out.status);
    }
    if (!out.ok()) out.bytes.clear();
    curl_easy_cleanup(curl);
    return out;
}

}  // namespace

WebCurl::WebCurl(std::string dataFolder, Delivery delivery, std::string shippedFolder)
    : delivery_(delivery) {
    // File addresses need absolute paths.
    std::error_code ec;
    dataFolder_ = std::filesystem::absolute(dataFolder, ec).lexically_normal().string();
    if (ec) dataFolder_ = std::move(dataFolder);
    shippedFolder_ = std::filesystem::absolute(shippedFolder, ec).lexically_normal().string();
    if (ec) shippedFolder_ = std::move(shippedFolder);
    while (dataFolder_.size() > 1 && dataFolder_.back() == '/') dataFolder_.pop_back();
    while (shippedFolder_.size() > 1 && shippedFolder_.back() == '/') shippedFolder_.pop_back();
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Transfers still under way are told to stop and joined by their owners' destructors.
WebCurl::~WebCurl() {
    for (auto& r : requests_)
        if (r->transfer) r->transfer->abort = true;
    for (auto& t : retired_) t->abort = true;
}

void WebCurl::Attach(Runtime* rt) {
    rt_ = rt;
    rt_->AddFrameSystem(this);
}

std::string WebCurl::ShippedDataFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        Log("WebCurl: путь к программе не найден (" + ec.message() + "), поставляемые файлы ищу в ./data");
        return "data";
    }
    return (exe.parent_path() / "data").string();
}

void WebCurl::Get(const std::string& url, std::function<void(const WebResponse&)> done) {
    auto r = std::make_unique<Request>();
    r->url = url;
    r->done = std::move(done);
    if (rt_) {
        r->frame = rt_->time.frameCount;
        r->time = rt_->unscaledTimeExact();
    } else {
        Log("WebCurl: нет среды выполнения, ответ на " + url + " не придёт");
    }
    if (!faults_.fail) StartTransfer(*r);
    requests_.push_back(std::move(r));
}

void WebCurl::StartTransfer(Request& r) {
    auto t = std::make_shared<Transfer>();
    Transfer* raw = t.get();
    ++transfers_;
    raw->thread = std::thread([raw, url = r.url, limits = Limits{timeout, connectTimeout, maxBytes, dataFolder_}] {
        WebResponse response = Fetch(url, limits, &raw->abort);
        std::lock_guard lock(raw->mutex);
        raw->response = std::move(response);
        raw->finished = true;
        raw->finishedCv.notify_all();
    });
    r.transfer = std::move(t);
}

bool WebCurl::Due(const Request& r) const {
    const int64_t frame = rt_->time.frameCount;
    if (frame <= r.frame) return false;
    if (r.deliveredOnce) return true;
    if (rt_->unscaledTimeExact() + 1e-9 < r.time + faults_.lateSeconds) return false;
    if (faults_.fail || !r.transfer || delivery_ == Delivery::Deterministic) return true;
    return r.transfer->IsFinished();
}

WebResponse WebCurl::Answer(Request& r) {
    if (faults_.fail || !r.transfer) {
        // A transfer under way is dropped without waiting for it.
        if (r.transfer) {
            r.transfer->abort = true;
            retired_.push_back(std::move(r.transfer));
        }
        return WebResponse{std::string(kFailText), 0, {}};
    }
    r.transfer->WaitFinished();
    return r.transfer->response;
}

void WebCurl::Animate(float) {
    std::erase_if(retired_, [](const std::shared_ptr<Transfer>& t) { return t->IsFinished(); });
    if (!rt_ || requests_.empty()) return;
    // Answers may issue new requests: take the due ones out first.
    std::vector<std::pair<std::function<void(const WebResponse&)>, WebResponse>> answers;
    for (auto it = requests_.begin(); it != requests_.end();) {
        Request& r = **it;
        if (!Due(r)) {
            ++it;
            continue;
        }
        WebResponse response = Answer(r);
        if (!response.ok()) Log("WebCurl: " + r.url + ": " + response.error);
        const bool again = faults_.twice && !r.deliveredOnce;
        if (again) {
            answers.emplace_back(r.done, std::move(response));
            r.deliveredOnce = true;
            r.frame = rt_->time.frameCount;
            ++it;
        } else {
            answers.emplace_back(std::move(r.done), std::move(response));
            it = requests_.erase(it);
        }
    }
    for (auto& [done, response] : answers)
        if (done) done(response);
}

bool WebCurl::CreateDirectory(const std::string& path, std::string& error) { return MakePrivateFolder(path, error); }

// Through a temporary file and a rename, as the keychain writes: a link planted in the
// file's place is replaced, never written through, and a kill leaves the old file whole.
// What is written here is a downloaded cache, fetched again when lost: it is not synced.
bool WebCurl::WriteAllBytes(const std::string& path, std::string_view bytes, std::string& error) {
    return WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, error,
                               /*durable=*/false);
}

}  // namespace bs
