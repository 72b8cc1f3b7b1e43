/*
 * Follows rewarded videos from the load request to the stars they pay, first on headless backends
 * and then on the desktop's local advert SDK and host. The headless tests enter a scene, wait out
 * the start delay until one load request exists, then script the SDK's answers and read the stored
 * balance, the credited stars and the log. The desktop tests build a second runtime with its own
 * platform and drive it frame by frame, since the video there is an overlay that plays in real
 * scene time. The last test feeds the decoder of host answers well-formed, malformed and arbitrary
 * bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "AdsFixture.h"
#include "ads/ADManager.h"
#include "ads/Start_Admob.h"
#include "backend/bullet/PhysicsBullet.h"
#include "backend/headless/AudioHeadless.h"
#include "backend/headless/DeviceHeadless.h"
#include "backend/local/AdsSdkLocal.h"
#include "backend/local/HostDesktop.h"
#include "backend/sqlite/SettingsSqlite.h"
#include "platform/ui.h"
#include "content/Content.h"
#include "menu/MainMenuController.h"
#include "menu/UIController.h"
#include "platform/runtime.h"
#include "run/StarController.h"
#include "services/StarBank.h"
#include "services/StoredKeys.h"

namespace bs::test {
namespace {

using Answer = RewardedVideoHeadless::LoadAnswer;

class RewardedVideo : public AdsFixture {
protected:
    // Gallery and Level_9 both have seven letters, so the reward test can show that length alone
    // does not make a mode scene. Lobby covers a name shorter than that.
    void RegisterTestScenes() override {
        // Scenes with only the services: one that looks like a mode scene, one that does not.
        rt().RegisterScene("Level_9", BuildPersistentServices);
        rt().RegisterScene("Gallery", BuildPersistentServices);
        rt().RegisterScene("Lobby", BuildPersistentServices);
    }

    RewardedVideoHeadless& video() { return h.ads->video; }
    // Dereferences Instance unchecked, so it is for use after Enter, which asserts that the
    // instance exists.
    Start_Admob& admob() { return *Start_Admob::Instance; }
    int Stars() { return rt().settings().GetInt(keys::kStar); }
    float Credited() { return rt().settings().GetFloat(keys::kLocalSavedCoins); }

    // A relaunch with this balance and no credited stars on or off the device.
    void FreshStart(int stars) {
        // The log capture writes inside dataDir, so it is closed before the directory is removed
        // and opened again only once the directory is back. `h` is cleared because its pointers
        // belong to the launch that is being dropped; Relaunch fills it again.
        log.reset();
        h = {};
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        std::filesystem::create_directories(dataDir, ec);
        Relaunch();
        log = std::make_unique<LogCapture>(dataDir + "/log.txt");
        // The balance goes in before the ledger reopens, so the ledger opens over this number and
        // not over an empty store.
        rt().settings().SetInt(keys::kStar, stars);
        StarBank::Reopen(rt());
    }
    // The ledger holds and took `credited` stars as credited outside a run.
    void ExpectCredited(int credited) {
        EXPECT_EQ(StarBank::Get().credited, credited);
        EXPECT_TRUE(StarBank::Balanced(rt()));
    }

    // The scene with the services, past Start_Go and the first answer.
    void Enter(const std::string& scene) {
        BuildPersistentServices(rt());
        LoadScene(scene);
        Advance(2.6f);
        StepFrames(1);
        ASSERT_TRUE(Start_Admob::Instance);
        ASSERT_EQ(video().requests.size(), 1u);
    }
};

TEST_F(RewardedVideo, RequestCarriesNpaOnlyWhenAdvertConsentIsRefused) {
    struct Row {
        const char* what;
        int storedFlag;  // -1: never asked
        bool npa;
        const char* line;
    };
    // The stored flag runs opposite to consent: 1 means refused and adds npa=1 to the request,
    // while 0 and a missing key both send no extras.
    const Row rows[] = {
        {"never asked", -1, false, "----------- Смотрим трагерный РЕВАРТЕД ------"},
        {"allowed", 0, false, "----------- Смотрим трагерный РЕВАРТЕД ------"},
        {"refused", 1, true, "----------- Смотрим - НЕ - трагерный РЕВАРТЕД ------"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.storedFlag < 0)
            rt().settings().DeleteKey(keys::kVisiblToggleAdMob);
        else
            rt().settings().SetInt(keys::kVisiblToggleAdMob, row.storedFlag);
        // The relaunch follows the write, so the new launch starts with the stored choice.
        Relaunch();
        log->Mark();
        Enter("Gallery");
        const auto& req = video().requests.front();
        EXPECT_EQ(req.adUnitId, admob().id_android_reward);
        if (row.npa) {
            EXPECT_EQ(req.request.extras, (std::map<std::string, std::string>{{"npa", "1"}}));
        } else {
            EXPECT_TRUE(req.request.extras.empty());
        }
        EXPECT_EQ(log->RecentCount(row.line), 1);
        EXPECT_TRUE(admob().RewardVideoIsLoaded());
    }
}

TEST_F(RewardedVideo, BannerCallsAreAcceptedWithTheSameConsent) {
    rt().settings().SetInt(keys::kVisiblToggleAdMob, 1);
    Relaunch();
    Enter("Gallery");
    admob().Show_Small_Banner();  // nothing requested yet: nothing to show
    EXPECT_TRUE(h.ads->bannerCalls.empty());
    // The operation is named by text, so the compiler will not notice if the method is renamed.
    ASSERT_TRUE(admob().CallOperation("RequestSmallBanner_And_Load", ""));
    admob().Show_Small_Banner();
    admob().Hide_Small_Baner();
    // The one list checks both the order of the calls and the refusal stored above, which appears
    // as "load npa".
    EXPECT_EQ(h.ads->bannerCalls, (std::vector<std::string>{"create " + admob().id_banner_android + " 320x50 bottom",
                                                            "load npa", "show", "hide"}));
}

TEST_F(RewardedVideo, FailedLoadRetriesAfterAMinuteWithOnePendingRetry) {
    // Set before Enter, because the first load request is already made and answered inside it.
    video().loadAnswer = Answer::Fail;
    video().failMessage = "Network error";
    log->Mark();
    Enter("Gallery");
    EXPECT_EQ(log->RecentCount("РЕВАРТЕД ОШИБКА ЗАГРУЗКИ  >>>>>>>>>>>>>>>>>>>>>>>>>> Network error"), 1);
    EXPECT_FALSE(admob().RewardVideoIsLoaded());

    // A second failure notice while a retry waits replaces it, never adds one.
    Advance(30);
    admob().HandleRewardBasedVideoFailedToLoad({"again"});
    // The first failure is now 89 s old, so its own retry would have fired at 60 s. Only one
    // request exists because the second notice, at 30 s, restarted the minute.
    Advance(59);
    EXPECT_EQ(video().requests.size(), 1u);
    Advance(2);
    // 61 s after the second notice, the replaced retry has run.
    EXPECT_EQ(video().requests.size(), 2u);

    // Failures go on being retried, a minute apart.
    Advance(58);
    // The second request went out about 1 s before this wait began, so 58 s more makes roughly 59
    // and the next retry is still pending. The 3 s that follow carry it past the minute.
    EXPECT_EQ(video().requests.size(), 2u);
    Advance(3);
    EXPECT_EQ(video().requests.size(), 3u);
}

TEST_F(RewardedVideo, ClosedVideoReloadsAfterTwentySeconds) {
    Enter("Gallery");
    admob().ShowRewardVideo();
    StepFrames(1);
    EXPECT_EQ(video().shows, 1);
    // Showing uses up the loaded video, so another show needs another load.
    EXPECT_FALSE(admob().RewardVideoIsLoaded());
    Advance(19);
    EXPECT_EQ(video().requests.size(), 1u);
    Advance(2);
    EXPECT_EQ(video().requests.size(), 2u);
    // The reload has only been requested at this point; its answer needs a frame before the video
    // counts as loaded.
    StepFrames(1);
    EXPECT_TRUE(admob().RewardVideoIsLoaded());
}

TEST_F(RewardedVideo, RewardPaysByScene) {
    // The route the reward is expected to take. RunPath repeats the stars of the current run, Menu
    // and Cloud both add a flat 50 but log different lines, and Nothing leaves the balance alone.
    enum class Pays { RunPath, Menu, Cloud, Nothing };
    struct Row {
        const char* scene;
        Pays pays;
    };
    const Row rows[] = {
        {"Level_4", Pays::RunPath},
        {"MainMenu", Pays::Menu},
        {"Gallery", Pays::Cloud},
        {"Lobby", Pays::Cloud},  // too short to lose a seventh letter: not a mode scene
        {"Level_9", Pays::Nothing},        // a mode name without a star keeper
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scene);
        // Every row starts again from 100 stars and nothing credited, so the totals below do not
        // depend on the order of the rows.
        FreshStart(100);
        Enter(row.scene);
        if (row.pays == Pays::RunPath) {
            ASSERT_TRUE(StarController::Instance);
            // Seven cannot be confused with the flat 50: this path ends at 100 + 7 = 107, the flat
            // ones at 100 + 50 = 150.
            StarController::Instance->starValueInSession = 7;
        }
        // Marked after Enter, so the counts cover only what the reward logs and not the start of
        // the scene.
        log->Mark();

        admob().ShowRewardVideo();
        StepFrames(1);
        Advance(2.5f);  // the doubled-stars panel pays after 2 s

        switch (row.pays) {
        case Pays::RunPath:
            EXPECT_TRUE(StarController::Instance->adsIsShowed);
            EXPECT_EQ(Stars(), 107);  // the run's stars once more, no flat 50
            // The run's stars raise the balance without being entered as credited outside a run.
            EXPECT_EQ(Credited(), 0.0f);
            break;
        case Pays::Menu:
            EXPECT_EQ(Stars(), 150);
            EXPECT_EQ(Credited(), 50.0f);
            ASSERT_TRUE(MainMenuController::Instance);
            ASSERT_TRUE(MainMenuController::Instance->free_coins_panel);
            EXPECT_TRUE(MainMenuController::Instance->free_coins_panel->activeSelf());
            EXPECT_EQ(log->RecentCount("------- ADD STARS IN 1 -------"), 1);
            ExpectCredited(50);
            break;
        case Pays::Cloud:
            EXPECT_EQ(Stars(), 150);
            EXPECT_EQ(Credited(), 50.0f);
            EXPECT_EQ(log->RecentCount("------- ADD STARS IN 2 -------"), 1);
            ExpectCredited(50);
            break;
        case Pays::Nothing:
            EXPECT_EQ(Stars(), 100);
            EXPECT_EQ(Credited(), 0.0f);
            EXPECT_EQ(log->RecentCount("нет StarController"), 1);
            break;
        }
        // Expected for every row, including the one that pays nothing: the reward handler runs to
        // its end either way.
        EXPECT_EQ(log->RecentCount("РЕВАРТЕД ОТРАБОТАЛ ВСЕ ХОРОШО"), 1);
    }
}

TEST_F(RewardedVideo, DoubleStarsPressWithoutAVideoSaysSoAndPutsTheButtonsBack) {
    // Silent gives neither a loaded nor a failed event, so the video is still not ready when the
    // button is pressed.
    video().loadAnswer = Answer::Silent;
    Enter("Level_4");
    ASSERT_TRUE(StarController::Instance);
    auto& buttons = StarController::Instance->adsButtons;
    ASSERT_EQ(buttons.size(), 2u);
    // Switched on first, so the check after the press can tell that the buttons are showing again.
    for (auto& b : buttons) b->SetActive(true);
    GameObject* ui = rt().Find("UIController");
    ASSERT_TRUE(ui);

    ui->GetComponent<UIController>()->GetX2starsButton();

    EXPECT_EQ(video().shows, 0);
    for (auto& b : buttons) EXPECT_TRUE(b->activeSelf());
    GameObject* note = rt().Find("NoVideoMessage");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->transform().GetChild(0)->gameObject().GetComponent<Text>()->text, "视频还没有准备好，请稍后再试");
    // The note removes itself, and 2.5 s is enough for it to be gone.
    Advance(2.5f);
    EXPECT_FALSE(rt().Find("NoVideoMessage"));
}

// Scripts a reward that comes twice, 5 s late, or both, and expects a single payment of 50 each
// time. A reward raised before any show must pay nothing, which ties payment to a video that was
// really shown.
TEST_F(RewardedVideo, RepeatedLateOrUnaskedRewardPaysOnce) {
    struct Row {
        const char* what;
        bool twice;
        float late;
    };
    const Row rows[] = {{"twice", true, 0}, {"late", false, 5}, {"late and twice", true, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FreshStart(0);
        Enter("Gallery");
        video().answerTwice = row.twice;
        video().lateSeconds = row.late;
        // Kept as a baseline so that the reload is counted as one more request, whatever was made
        // before.
        const size_t requested = video().requests.size();

        // A reward with no video shown pays nothing.
        video().RaiseRewarded({"Star", 50});
        StepFrames(1);
        Advance(row.late);
        EXPECT_EQ(Stars(), 0);

        admob().ShowRewardVideo();
        // In a late row the stars must still be absent halfway, at 2.5 s. The next wait of 6 s
        // reaches 8.5 s, past the answer at 5 s and past any repeat of it.
        if (row.late > 0) {
            Advance(row.late / 2);
            EXPECT_EQ(Stars(), 0);
        }
        Advance(row.late + 1);
        EXPECT_EQ(Stars(), 50);
        EXPECT_EQ(Credited(), 50.0f);

        // One close, one reload.
        Advance(21);
        // The 20 s reload delay has passed by now. The 40 s that follow would expose a second
        // reload, had the repeated reward caused one.
        EXPECT_EQ(video().requests.size(), requested + 1);
        Advance(40);
        EXPECT_EQ(Stars(), 50);
        EXPECT_EQ(video().requests.size(), requested + 1);
        ExpectCredited(50);
    }
}

// The desktop's host and advert SDK over a runtime of their own.
class DesktopHost : public RuntimeFixture {
protected:
    // Set in the constructor so that it is already in place when RuntimeFixture::SetUp runs.
    DesktopHost() { withContent = false; }
    void SetUp() override {
        RuntimeFixture::SetUp();
        auto ads = std::make_unique<AdsSdkLocal>();
        auto host = std::make_unique<HostDesktop>(dataDir, ads.get());
        // The raw pointers are taken before ownership moves into the Platform. They stay valid
        // only while `local` lives, and the host in turn holds a pointer to the SDK owned by the
        // same Platform.
        sdk = ads.get();
        this->host = host.get();
        Platform p;
        p.settings = std::make_unique<Settings>(SettingsSqlite::Open(dataDir + "/desktop.db"));
        p.audio = std::make_unique<AudioHeadless>();
        p.device = std::make_unique<DeviceHeadless>();
        p.host = std::move(host);
        p.ads = std::move(ads);
        p.physics = std::make_unique<PhysicsBullet>();
        local = std::make_unique<Runtime>(std::move(p));
        // Attached in a second step because the Platform needs both objects before the Runtime
        // exists. It has to happen before the scene is loaded and used.
        sdk->Attach(local.get());
        this->host->Attach(local.get());
        local->RegisterScene("Room", [](Runtime& r) {
            r.CreateObject("ADManager")->AddComponent<ADManager>();
            // A scene button over the whole screen, for the overlay to cover.
            GameObject* canvas = r.CreateObject("SceneCanvas");
            canvas->AddComponent<RectTransform>()->Stretch();
            canvas->AddComponent<Canvas>();
            GameObject* under = r.CreateObject("UnderButton", canvas);
            under->AddComponent<RectTransform>()->Stretch();
            under->AddComponent<Image>();
            under->AddComponent<Button>();
        });
        ASSERT_TRUE(local->LoadSceneNow("Room"));
    }
    void TearDown() override {
        // The second runtime holds the settings database under dataDir, so it goes first and
        // nothing of it outlives the base fixture's teardown.
        local.reset();
        RuntimeFixture::TearDown();
    }
    // Steps `local`, not the base fixture's runtime. The count is rounded up, so a part of a frame
    // costs a whole one and the time asked for is not cut short.
    void Frames(float seconds) {
        for (int i = 0; i < static_cast<int>(std::ceil(seconds / kFrame)); ++i) local->Frame(kFrame);
    }
    // Invokes the handler directly, without a touch or a hit test. The assertion needs the overlay
    // to be open.
    void ClickClose() {
        GameObject* close = local->Find("CloseVideoButton");
        ASSERT_TRUE(close);
        close->GetComponent<Button>()->onClick.Invoke();
    }

    std::unique_ptr<Runtime> local;
    // Borrowed from the Platform inside `local`; neither may be used after TearDown.
    AdsSdkLocal* sdk = nullptr;
    HostDesktop* host = nullptr;
};

TEST_F(DesktopHost, VideoForStarsCallsBackOnlyWhenWatchedToTheEnd) {
    int paid = 0;
    // Establishes that the scene's own button answers at this point, without which the overlay
    // check below would prove nothing.
    ASSERT_EQ(local->ui().HitTest({540, 960}), local->Find("UnderButton")) << "the scene's button, before the video";
    ADManager::ShowAD(*local, ADManager::ADName::ShowVideo_GetStar, [&] { ++paid; });
    ASSERT_TRUE(local->Find("RewardedVideoOverlay"));
    ASSERT_TRUE(local->Find("CloseVideoButton"));
    // The overlay takes every touch: nothing under it can be pressed while it plays.
    for (Vector2 at : {Vector2{540, 960}, Vector2{20, 20}, Vector2{1060, 1900}}) {
        GameObject* hit = local->ui().HitTest(at);
        ASSERT_TRUE(hit);
        // A hit may be the overlay's root or something nested in it, such as the close button, so
        // the parents are climbed to the top before the name is compared.
        Transform* t = &hit->transform();
        while (t->parent()) t = t->parent();
        EXPECT_EQ(t->gameObject().name, "RewardedVideoOverlay");
    }
    Frames(sdk->videoSeconds - 1);
    EXPECT_EQ(paid, 0);
    // From one second before the end to half a second past it: this is the stretch in which the
    // payment must come and the overlay must go.
    Frames(1.5f);
    EXPECT_EQ(paid, 1);
    EXPECT_FALSE(local->Find("RewardedVideoOverlay"));
    ASSERT_FALSE(host->calls().empty());
    EXPECT_EQ(host->calls().front().method, "ShowVideo_GetStar");

    // Closed early: no answer.
    ADManager::ShowAD(*local, ADManager::ADName::ShowVideo_GetStar, [&] { ++paid; });
    Frames(1);
    ClickClose();
    // Waits longer than a full video, so a payment still pending after the early close would show
    // up. `paid` stays at 1 from the first video.
    Frames(sdk->videoSeconds + 1);
    EXPECT_EQ(paid, 1);
    EXPECT_FALSE(local->Find("RewardedVideoOverlay"));
}

TEST_F(DesktopHost, LocalVideoLoadsOrFailsLateAndRewardsOnlyAWatchedShow) {
    RewardBasedVideoAd& v = sdk->RewardBasedVideo();
    // The handlers append to one list, so each comparison checks the order of the events as well
    // as which ones came.
    std::vector<std::string> events;
    v.OnAdLoaded = [&] { events.push_back("loaded"); };
    v.OnAdFailedToLoad = [&](const AdFailedToLoadEventArgs& a) { events.push_back("failed " + a.Message); };
    v.OnAdOpening = [&] { events.push_back("opened"); };
    v.OnAdStarted = [&] { events.push_back("started"); };
    v.OnAdRewarded = [&](const Reward& r) { events.push_back("rewarded " + r.Type); };
    v.OnAdClosed = [&] { events.push_back("closed"); };

    sdk->failLoads = true;
    v.LoadAd({}, "unit");
    EXPECT_TRUE(events.empty());  // never inside the call
    // The extra tenth of a second steps over the load delay, so the answer has arrived before the
    // list is read.
    Frames(sdk->loadSeconds + 0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"failed " + sdk->failMessage}));
    EXPECT_FALSE(v.IsLoaded());

    events.clear();
    sdk->failLoads = false;
    v.LoadAd({}, "unit");
    Frames(sdk->loadSeconds + 0.1f);
    ASSERT_TRUE(v.IsLoaded());
    v.Show();
    Frames(sdk->videoSeconds + 0.5f);
    // The reward comes before the close, so code that reacts to the close can rely on payment
    // having been announced.
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opened", "started", "rewarded Star", "closed"}));

    events.clear();
    v.LoadAd({}, "unit");
    Frames(sdk->loadSeconds + 0.1f);
    v.Show();
    Frames(1);
    ClickClose();
    Frames(0.5f);
    // The same sequence as a full view, without the reward.
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opened", "started", "closed"}));
    v.Show();  // nothing loaded: nothing plays
    EXPECT_FALSE(local->Find("RewardedVideoOverlay"));
}

TEST(HostAnswersDecoding, TakesAnyBytes) {
    using namespace std::string_literals;
    // `values` repeats the comparator of HostAnswers::values, because two maps compare equal only
    // when their types match.
    struct Row {
        std::string text;
        std::map<std::string, std::string, std::less<>> values;
        int bad;
    };
    // Spaces around name and value and a trailing \r are trimmed, and blank or # lines are skipped
    // without counting as bad. The later of two equal names wins. The third row has four bad
    // lines: no equals sign, no name, a space in the name, and a byte outside ASCII in the name. A
    // zero byte spoils a line on either side of the sign; the s suffix keeps such bytes in the
    // string. A value of 5000 characters is refused.
    const Row rows[] = {
        {"SetPolicy=-1\nSetEmail = vela \r\n# note\n\n", {{"SetPolicy", "-1"}, {"SetEmail", "vela"}}, 0},
        {"SetPolicy=1\nSetPolicy=-1", {{"SetPolicy", "-1"}}, 0},
        {"no equals\n=x\nbad name=1\nSet\xff=1", {}, 4},
        {"Set\0Policy=-1\nSetZhuxiao=a\0b\n"s, {}, 2},
        {"SetMoreGame=" + std::string(5000, 'x'), {}, 1},
        {"SetMoreGame=\xc3\x28\x80", {{"SetMoreGame", "\xc3\x28\x80"}}, 0},  // values pass through
        {"", {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        HostAnswers a = DecodeHostAnswers(row.text);
        EXPECT_EQ(a.values, row.values);
        EXPECT_EQ(a.badLines, row.bad);
    }
    // Every byte value, in every position of a short line.
    for (int b = 0; b < 256; ++b)
        for (const char* shape : {"%=1", "S%=1", "S=%", "%"}) {
            std::string line(shape);
            // The % marks where the byte goes. With a newline, "S%=1" splits into "S" and "=1",
            // both bad, which is how one shape can reach two outcomes.
            line[line.find('%')] = static_cast<char>(b);
            HostAnswers a = DecodeHostAnswers(line);
            // At most one outcome a line; a newline byte makes two lines.
            EXPECT_LE(a.values.size() + static_cast<size_t>(a.badLines), b == '\n' ? 2u : 1u);
        }
}

}  // namespace
}  // namespace bs::test
