/*
 * Keeps the best score of each leaderboard in an SQLite store and shows the scores on a
 * full-screen card. Sign-in and score reports are queued in pending_ and worked out when Animate
 * delivers them, so a runtime has to be attached first. An accepted report goes through Record
 * into the store; Best and Boards read it back directly, and the card is built from Boards. When
 * the file cannot be used, the constructor falls back to a store in memory, and persistent_ tells
 * the two apart.
 */
#include "backend/local/GameServicesLocal.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "menu/PanelMotion.h"
#include "backend/local/DataFolder.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace bs {
namespace {

namespace fs = std::filesystem;

// SQLite column types are preferences, so a text can still sit in an INTEGER column; that is why
// DecodeRow checks the types of what it reads.
constexpr char kCreateTable[] = "CREATE TABLE IF NOT EXISTS boards(name TEXT PRIMARY KEY NOT NULL, best INTEGER NOT NULL)";
// A stored best that is not a whole number (a damaged row) is replaced, never kept.
constexpr char kUpsert[] =
    "INSERT INTO boards(name, best) VALUES(?1, ?2) ON CONFLICT(name) DO UPDATE SET best = "
    "CASE WHEN typeof(best) = 'integer' AND best >= excluded.best THEN best ELSE excluded.best END";
// The name is selected as well, though the caller knows it, so that both queries give DecodeRow
// the same two columns.
constexpr char kSelectOne[] = "SELECT name, best FROM boards WHERE name = ?1";
constexpr char kSelectAll[] = "SELECT name, best FROM boards ORDER BY name";
// How long a call waits for another connection's lock before it gives up with SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 1000;
constexpr int kBrokenRowsLogged = 5;
constexpr size_t kOverlayRows = 10;  // as many as the card holds above its key
constexpr int kOverlaySortingOrder = 1000;  // over every canvas of the game

// Corrupt makes the constructor move the file aside and start a new one; Unavailable leaves the
// file where it is, since a busy or unreadable store may still hold good scores.
enum class Failure { None, Corrupt, Unavailable };

Failure Classify(int rc) {
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xff is 11, SQLITE_CORRUPT.
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:  // a table of that name with other columns: not ours
            return Failure::Corrupt;
        default:
            return Failure::Unavailable;
    }
}

std::string ErrorText(sqlite3* db, int rc) {
    // The connection's message is the more exact one; without a connection the general text for
    // the code has to do.
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " (code " + std::to_string(rc) + ")";
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (!text) return {};
    // The byte count is asked for after the text, as SQLite advises, and keeps a name with a zero
    // byte in it whole.
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// A row is a board only with a text name and a whole-number best.
std::optional<std::pair<std::string, int64_t>> DecodeRow(sqlite3_stmt* statement) {
    if (sqlite3_column_type(statement, 0) != SQLITE_TEXT || sqlite3_column_type(statement, 1) != SQLITE_INTEGER)
        return std::nullopt;
    return std::pair{ColumnText(statement, 0), static_cast<int64_t>(sqlite3_column_int64(statement, 1))};
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow the link, so a link whose target is gone still counts as a
    // taken name.
    return fs::exists(fs::symlink_status(path, ec));
}

// These move together: a journal left beside a new store of the same name could be taken by SQLite
// for that store's own.
constexpr const char* kCompanions[] = {"", "-journal", "-wal", "-shm"};

// Renames the store and its companions to a free "<path>.corrupt-<seconds>[-n]".
bool MoveAside(const std::string& path, std::string& aside) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string base = path + ".corrupt-" + std::to_string(seconds);
    aside.clear();
    for (int n = 1; n <= 1000 && aside.empty(); ++n) {
        // The first try has no number, then come "-2", "-3" and so on up to 1000. A candidate is
        // free only when none of its companion names is taken either, so an earlier copy is not
        // overwritten.
        const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = false;
        for (const char* suffix : kCompanions) taken = taken || PathExists(candidate + suffix);
        if (!taken) aside = candidate;
    }
    if (aside.empty()) return false;
    for (const char* suffix : kCompanions) {
        if (!PathExists(path + suffix)) continue;
        std::error_code ec;
        fs::rename(path + suffix, aside + suffix, ec);
        if (ec) return false;
    }
    return true;
}

}  // namespace

// Owns the connection and its three prepared statements, which live as long as it does. Open is
// the way to get one that is ready for use.
struct GameServicesLocal::Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* selectOne = nullptr;
    sqlite3_stmt* selectAll = nullptr;

    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    // Statements go first, because sqlite3_close refuses a connection that still has some. Both
    // calls accept null, so a store abandoned halfway through Open is cleaned up here too.
    ~Store() {
        for (sqlite3_stmt* s : {upsert, selectOne, selectAll}) sqlite3_finalize(s);
        sqlite3_close(db);
    }

    // Opens, checks, creates the table and prepares the statements, in that order. Any failure
    // returns null with `failure` and `reason` set, and the half-built store is closed on the way
    // out.
    static std::unique_ptr<Store> Open(const std::string& path, Failure& failure, std::string& reason) {
        auto s = std::make_unique<Store>();
        // Reads the message while the connection is still open; `s` is destroyed when Open
        // returns.
        auto fail = [&](int rc, const std::string& what) -> std::unique_ptr<Store> {
            failure = Classify(rc);
            reason = what + ": " + ErrorText(s->db, rc);
            return nullptr;
        };
        const bool inMemory = path == ":memory:";
        std::string planted;
        bool created = false;
        if (!inMemory && !PrepareStoreFile(path, planted, &created)) {
            // No SQLite code exists for a link or a device in the store's place. Corrupt is chosen
            // so that the constructor moves it aside and makes a real file.
            failure = Failure::Corrupt;
            reason = planted + "; it is not opened through";
            return nullptr;
        }
        int rc = sqlite3_open_v2(path.c_str(), &s->db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (inMemory ? 0 : SQLITE_OPEN_NOFOLLOW),
                                 nullptr);
        if (rc != SQLITE_OK) return fail(rc, "cannot open");
        sqlite3_extended_result_codes(s->db, 1);
        sqlite3_busy_timeout(s->db, kBusyTimeoutMs);

        sqlite3_stmt* check = nullptr;
        // SQLite reads the file lazily, so a file that is no database often shows itself here
        // rather than at the open. A healthy store answers with the single row "ok"; otherwise the
        // first row names a problem.
        rc = sqlite3_prepare_v2(s->db, "PRAGMA quick_check", -1, &check, nullptr);
        std::string verdict;
        if (rc == SQLITE_OK && (rc = sqlite3_step(check)) == SQLITE_ROW) {
            verdict = ColumnText(check, 0);
            // A row is success here, so it is turned into SQLITE_OK for the test below. Ending
            // without a row leaves SQLITE_DONE and counts as a failure.
            rc = SQLITE_OK;
        }
        sqlite3_finalize(check);
        if (rc != SQLITE_OK) return fail(rc, "cannot check the store");
        if (verdict != "ok") {
            failure = Failure::Corrupt;
            reason = "integrity check reports: " + verdict.substr(0, 200);
            return nullptr;
        }
        // A store made just now holds nothing to lose: creating its table need not wait
        // for the disk. Every score after it syncs in full.
        if (created) sqlite3_exec(s->db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        // An existing table is left as it is, even with other columns. Preparing the statements
        // then fails with SQLITE_ERROR, which Classify counts as Corrupt.
        rc = sqlite3_exec(s->db, kCreateTable, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "cannot create the boards table");
        if (created) {
            rc = sqlite3_exec(s->db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return fail(rc, "cannot set the sync level");
        }
        const std::pair<sqlite3_stmt**, const char*> statements[] = {
            {&s->upsert, kUpsert}, {&s->selectOne, kSelectOne}, {&s->selectAll, kSelectAll}};
        // The slots are members of the store, so if the second statement fails, the destructor
        // still finalizes the first. The persistent flag tells SQLite that they will be kept and
        // reused.
        for (const auto& [slot, sql] : statements) {
            rc = sqlite3_prepare_v3(s->db, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr);
            if (rc != SQLITE_OK) return fail(rc, std::string("cannot prepare ") + sql);
        }
        failure = Failure::None;
        return s;
    }
};

// Tries the file, then, if it is corrupt, a new file in its place after the old one is moved
// aside, and last a store in memory. Without a path it goes straight to memory. If memory fails
// too, store_ stays null and the methods that use it check for that.
GameServicesLocal::GameServicesLocal(const std::string& path) {
    Failure failure = Failure::None;
    std::string reason;
    if (!path.empty()) {
        store_ = Store::Open(path, failure, reason);
        if (!store_ && failure == Failure::Corrupt) {
            std::string aside;
            if (MoveAside(path, aside)) {
                Log("GameServicesLocal: таблицы лидеров " + path + " непригодны (" + reason + "), перенесены в " +
                    aside + ", начинаем заново");
                store_ = Store::Open(path, failure, reason);
            } else {
                Log("GameServicesLocal: таблицы лидеров " + path + " непригодны (" + reason +
                    ") и не переносятся в сторону");
            }
        }
        if (!store_) Log("GameServicesLocal: не открыть таблицы лидеров " + path + " (" + reason + ")");
    }
    // Taken before the fallback below, so a store in memory does not count as persistent.
    persistent_ = store_ != nullptr;
    if (!store_) {
        store_ = Store::Open(":memory:", failure, reason);
        Log(store_ ? "GameServicesLocal: таблицы лидеров хранятся в памяти, после выхода не сохранятся"
                   : "GameServicesLocal: таблицы лидеров недоступны (" + reason + ")");
    }
}

GameServicesLocal::~GameServicesLocal() {
    // The runtime holds a plain pointer to this object and must not call Animate after it is gone.
    if (rt_) rt_->RemoveFrameSystem(this);
}

void GameServicesLocal::Attach(Runtime* rt) {
    // Leaving the old runtime first also covers attaching to the same one twice, which would
    // otherwise register this object twice. Null just detaches.
    if (rt_) rt_->RemoveFrameSystem(this);
    rt_ = rt;
    if (rt_) rt_->AddFrameSystem(this);
}

void GameServicesLocal::Queue(const Answers& how, std::function<bool()> answer, std::function<void(bool)> done) {
    // The outcome is worked out when the answer comes; a doubled answer repeats it
    // without doing the work again.
    auto outcome = std::make_shared<std::optional<bool>>();
    if (!pending_.Queue(rt_, how, [outcome, answer = std::move(answer), done = std::move(done)] {
            if (!*outcome) *outcome = answer();
            if (done) done(**outcome);
        }))
        Log("GameServicesLocal: нет runtime, ответ не будет доставлен");
}

void GameServicesLocal::Animate(float) { pending_.Deliver(rt_); }

void GameServicesLocal::Authenticate(std::function<void(bool)> done) {
    // The switch is read when the request is made, so turning it afterwards does not change an
    // answer already waiting.
    const bool fail = signIn.fail;
    Queue(signIn,
          [this, fail] {
              if (fail) {
                  Log("GameServicesLocal: вход отклонён");
                  return false;
              }
              // Set on delivery, not on request: a score reported before the answer arrives still
              // counts as signed out. A refused sign-in leaves an earlier successful one standing.
              authenticated_ = true;
              return true;
          },
          std::move(done));
}

void GameServicesLocal::ReportScore(const std::string& leaderboard, int64_t score, std::function<void(bool)> done) {
    const bool fail = report.fail;
    // Whether the player was signed in is settled at the call, so a sign-in that completes while
    // the report waits does not rescue it.
    const bool signedIn = authenticated_;
    Queue(report,
          [this, fail, signedIn, leaderboard, score] {
              if (!signedIn) {
                  Log("GameServicesLocal: игрок не вошёл, счёт для \"" + leaderboard + "\" не принят");
                  return false;
              }
              if (leaderboard.empty()) {
                  Log("GameServicesLocal: нет таблицы с пустым именем, счёт не принят");
                  return false;
              }
              if (fail) {
                  Log("GameServicesLocal: отправка счёта в \"" + leaderboard + "\" отклонена");
                  return false;
              }
              // Reached after the sign-in, the name and the failure switch have been passed, so a
              // refused report never touches the store.
              return Record(leaderboard, score);
          },
          std::move(done));
}

// True means the report was handled, not that it set a record: with 500 stored, a report of 300
// leaves 500 and returns true, and 700 replaces it.
bool GameServicesLocal::Record(const std::string& leaderboard, int64_t score) {
    if (!store_) return false;
    sqlite3_stmt* s = store_->upsert;
    // SQLITE_TRANSIENT makes SQLite take its own copy of the name.
    int rc = sqlite3_bind_text64(s, 1, leaderboard.data(), leaderboard.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(s, 2, score);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    // Done after failures as well, since the statement is used again. `rc` keeps the result of the
    // bind or step for the test below.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE) {
        Log("GameServicesLocal: счёт для \"" + leaderboard + "\" не записан: " + ErrorText(store_->db, rc));
        return false;
    }
    return true;
}

// Empty when there is no store, no such board, or a damaged row; just the last of these is logged.
std::optional<int64_t> GameServicesLocal::Best(const std::string& leaderboard) const {
    if (!store_) return std::nullopt;
    sqlite3_stmt* s = store_->selectOne;
    std::optional<int64_t> out;
    if (sqlite3_bind_text64(s, 1, leaderboard.data(), leaderboard.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        if (auto row = DecodeRow(s)) out = row->second;
        else Log("GameServicesLocal: повреждённая запись таблицы \"" + leaderboard + "\" пропущена");
    }
    // Without the reset the unfinished SELECT would keep its read lock on the store.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return out;
}

// Returns the boards in name order. Damaged rows are left out, and if reading breaks off, the rows
// read so far are still returned.
std::vector<std::pair<std::string, int64_t>> GameServicesLocal::Boards() const {
    std::vector<std::pair<std::string, int64_t>> out;
    if (!store_) return out;
    sqlite3_stmt* s = store_->selectAll;
    int broken = 0;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        // Logging stops at kBrokenRowsLogged: with eight damaged rows, five messages are written
        // and all eight rows are skipped.
        if (auto row = DecodeRow(s)) out.push_back(std::move(*row));
        else if (++broken <= kBrokenRowsLogged) Log("GameServicesLocal: повреждённая запись таблиц лидеров пропущена");
    }
    if (rc != SQLITE_DONE) Log("GameServicesLocal: чтение таблиц лидеров прервано: " + ErrorText(store_->db, rc));
    sqlite3_reset(s);
    return out;
}

// ---- the leaderboard screen ------------------------------------------------

namespace {

constexpr Color kGold{1, 0.8f, 0.26f, 1};
constexpr Color kCard{0.14f, 0.18f, 0.34f, 1};
constexpr Color kBand{0.2f, 0.25f, 0.46f, 1};
constexpr Color kMuted{0.74f, 0.79f, 0.95f, 0.9f};

// The anchor is also the pivot, so `position` runs from a point of the parent to the same point of
// the object. With {0.5, 1} that is top centre to top centre, and a negative y goes down.
RectTransform* PlaceAt(GameObject* o, Vector2 anchor, Vector2 position, Vector2 size) {
    auto* r = o->AddComponent<RectTransform>();
    r->anchorMin = r->anchorMax = r->pivot = anchor;
    r->anchoredPosition = position;
    r->sizeDelta = size;
    return r;
}

// `y` is the top edge of a box 90 high: the title at -55 reaches to -145, so its middle is -100,
// the middle of the band behind it.
Text* Line(Runtime& rt, const std::string& name, GameObject* parent, float y, const std::string& text, int size,
           Color color = {}, float x = 0, float width = 960) {
    GameObject* o = rt.CreateObject(name, parent);
    PlaceAt(o, {0.5f, 1}, {x, y}, {width, 90});
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    return t;
}

// A picture of the renderer's skin (an icon, a glow), or a plain or rounded rect, its
// middle at `middle` from the card's top centre.
Image* Picture(Runtime& rt, const std::string& name, GameObject* parent, Vector2 middle, Vector2 size,
               const char* sprite, Color color, float radius = 0) {
    GameObject* o = rt.CreateObject(name, parent);
    RectTransform* r = PlaceAt(o, {0.5f, 1}, middle, size);
    // The anchor stays at the card's top centre while the pivot moves to the picture's own middle.
    // A picture at y - 45 therefore lines up with a Line at y.
    r->pivot = {0.5f, 0.5f};
    auto* image = o->AddComponent<Image>();
    if (sprite) image->sprite = MakeSprite(sprite);
    image->color = color;
    image->cornerRadius = radius;
    // Pictures are decoration and leave touches to what lies behind them.
    image->raycastTarget = false;
    return image;
}

// An empty board: a big medal with the board's icon (a lock while signed out) in a soft
// glow with a few stars about it, and the message under it.
void EmptyBoard(Runtime& rt, GameObject* card, bool signedIn, const std::string& message) {
    // The middle shared by the glow, the medal and the emblem; the stars and texts are offset from
    // it, so changing it moves the whole group.
    constexpr float kMid = -700;
    Picture(rt, "LeaderboardGlow", card, {0, kMid}, {720, 720}, "Glow", {1, 0.85f, 0.45f, signedIn ? 0.4f : 0.16f});
    // A radius of half the side makes the square a circle: 170 of 340 here and 140 of 280 for the
    // face.
    Picture(rt, "LeaderboardMedal", card, {0, kMid}, {340, 340}, nullptr, kBand, 170)->shadow = true;
    Picture(rt, "LeaderboardMedalFace", card, {0, kMid}, {280, 280}, nullptr, {0.27f, 0.33f, 0.58f, 1}, 140);
    Picture(rt, "LeaderboardEmblem", card, {0, kMid - 4}, {190, 190}, signedIn ? "Icon/Leaderboard" : "Icon/Lock",
            signedIn ? kGold : Color{0.85f, 0.88f, 1, 1});
    if (signedIn) {
        Picture(rt, "LeaderboardSpark_0", card, {-250, kMid + 150}, {84, 84}, "Icon/Star", kGold);
        Picture(rt, "LeaderboardSpark_1", card, {258, kMid + 96}, {58, 58}, "Icon/Star", {1, 0.8f, 0.26f, 0.8f});
        Picture(rt, "LeaderboardSpark_2", card, {-214, kMid - 160}, {46, 46}, "Icon/Star", {1, 0.8f, 0.26f, 0.6f});
        Picture(rt, "LeaderboardSpark_3", card, {226, kMid - 140}, {36, 36}, "Icon/Star", {1, 0.8f, 0.26f, 0.5f});
    }
    // Has the name of the first score row, so the card's first line is found under one name
    // whether or not there are scores.
    Line(rt, "LeaderboardRow_0", card, kMid - 250, message, 64);
    if (signedIn) Line(rt, "LeaderboardHint", card, kMid - 340, "玩一局，最高分就会出现在这里", 42, kMuted);
}

}  // namespace

void GameServicesLocal::ShowLeaderboards() {
    if (!rt_) {
        Log("GameServicesLocal: нет runtime, таблица лидеров не показана");
        return;
    }
    // A second request shows fresh scores instead of stacking another screen.
    if (overlay_) rt_->DestroyImmediate(overlay_.get());
    BuildOverlay();
}

// Needs rt_ to be set, which ShowLeaderboards checks. The scores are read once while building, so
// an open screen does not follow later reports.
void GameServicesLocal::BuildOverlay() {
    Runtime& rt = *rt_;
    rt.BeginConstruction();
    GameObject* root = rt.CreateObject(kOverlayName);
    root->AddComponent<Canvas>()->sortingOrder = kOverlaySortingOrder;
    root->AddComponent<RectTransform>()->Stretch();
    // The backdrop takes every touch, so nothing under the screen reacts.
    root->AddComponent<Image>()->color = {0.05f, 0.07f, 0.12f, 0.92f};

    // The board on a rounded card that pops in and fades out (the motion is drawing only).
    GameObject* card = rt.CreateObject("LeaderboardCard", root);
    auto* cardRect = card->AddComponent<RectTransform>();
    cardRect->Stretch();
    cardRect->sizeDelta = {-60, -220};
    auto* cardImage = card->AddComponent<Image>();
    cardImage->color = kCard;
    cardImage->cornerRadius = 48;
    cardImage->shadow = true;
    cardImage->raycastTarget = false;
    // The motion object gets no parent, so it is not part of the screen it moves.
    auto* motion = rt.CreateObject(std::string(kOverlayName) + "Motion")->AddComponent<PanelMotion>();
    motion->panel = root;
    motion->card = cardRect;
    motion->removeWhenDone = true;

    // The title on a band across the card's head, the board's icon before it.
    Picture(rt, "LeaderboardBand", card, {0, -100}, {960, 150}, nullptr, kBand, 36);
    Picture(rt, "LeaderboardIcon", card, {-170, -100}, {96, 96}, "Icon/Leaderboard", kGold);
    Line(rt, "LeaderboardTitle", card, -55, "排行榜", 80, {}, 50, 300);
    // The band ends at -175. The first pill is centred at -275 and 96 high, from -227 to -323;
    // with a step of 116 the next begins at -343, which leaves a gap of 20.
    float y = -230;
    int row = 0;
    // A row on a pill of its own, a star at its head; every other pill a shade lighter.
    auto add = [&](const std::string& text) {
        const std::string name = "LeaderboardRow_" + std::to_string(row);
        Picture(rt, name + "Pill", card, {0, y - 45}, {920, 96}, nullptr,
                row % 2 ? Color{0.19f, 0.23f, 0.42f, 1} : Color{0.22f, 0.27f, 0.48f, 1}, 48);
        Picture(rt, name + "Star", card, {-400, y - 45}, {60, 60}, "Icon/Star", kGold);
        Line(rt, name, card, y, text, 48, {}, 40, 760)->alignment = Text::Alignment::Left;
        ++row;
        y -= 116;
    };
    // Scores already in the store stay hidden until the player has signed in.
    if (!authenticated_) {
        EmptyBoard(rt, card, false, "请先登录游戏服务");
    } else {
        auto boards = Boards();
        if (boards.empty()) EmptyBoard(rt, card, true, "暂无成绩");
        // With 12 boards, ten rows are drawn and the ellipsis follows at y = -230 - 10 * 116 =
        // -1390. Exactly ten boards get no ellipsis.
        for (size_t i = 0; i < boards.size() && i < kOverlayRows; ++i)
            add(boards[i].first + "  " + std::to_string(boards[i].second));
        if (boards.size() > kOverlayRows) Line(rt, "LeaderboardMore", card, y, "…", 52, kMuted);
    }

    GameObject* close = rt.CreateObject(kCloseButtonName, card);
    // Anchored to the card's bottom centre, so it keeps its place however tall the card is.
    PlaceAt(close, {0.5f, 0}, {0, 60}, {480, 150});
    auto* closeImage = close->AddComponent<Image>();
    closeImage->color = {0.85f, 0.35f, 0.25f, 1};
    closeImage->cornerRadius = 40;
    closeImage->shadow = true;
    auto* button = close->AddComponent<Button>();
    GameObject* caption = rt.CreateObject(std::string(kCloseButtonName) + "Text", close);
    PlaceAt(caption, {0.5f, 0.5f}, {}, {480, 150});
    auto* text = caption->AddComponent<Text>();
    text->text = "关闭";
    text->fontSize = 56;
    // The button remembers its own screen instead of using overlay_, which may refer to a newer
    // one by the time of the click. The test in the handler covers a screen that is already gone.
    Ref<GameObject> self(root);
    button->onClick.AddListener([this, self] {
        if (self) rt_->Destroy(self.get());
    });
    rt.EndConstruction();
    overlay_ = root;
}

}  // namespace bs
