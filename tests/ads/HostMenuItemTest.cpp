/*
 * Runs four menu items against a headless host and checks what they ask it and how they act on the
 * answer. One table row describes an item by its object name, the query it sends, the callback
 * name it passes and the host method its click calls. The tests load a scene holding all four,
 * step a frame so the queries go out, then compare the host's recorded calls, the object's active
 * state and the log. Taking the recorded calls also empties the record, so the point at which a
 * test takes them decides which calls it judges.
 */
#include "ads/HostMenuItem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AdsFixture.h"
#include "ads/Deployment.h"
#include "ads/EmailManager.h"
#include "ads/MoreGameManager.h"
#include "ads/PolicyManager.h"
#include "ads/ZhuxiaoManager.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace bs::test {
namespace {

// `object` serves both as the scene object's name and as the first argument expected in the query,
// so renaming an object in the scene means changing its row too.
struct HostItemKind {
    const char* object;
    const char* query;
    const char* callback;
    const char* click;  // null: the item has no click
};
const HostItemKind kKinds[] = {
    {"PolicyItem", "SetPolicy", "setPolicy", "Policy"},
    {"MoreGameItem", "SetMoreGame", "setMoreGame", "MoreGame"},
    {"ZhuxiaoItem", "SetZhuxiao", "setZhuxiao", "Zhuxiao"},
    {"EmailItem", "SetEmail", "setEmail", nullptr},
};

class HostItems : public AdsFixture {
protected:
    void RegisterTestScenes() override {
        rt().RegisterScene("Items", [](Runtime& r) {
            GameObject* canvas = r.CreateObject("Canvas");
            canvas->AddComponent<RectTransform>()->Stretch();
            canvas->AddComponent<Canvas>();
            float y = 0;
            auto item = [&](const char* name) {
                GameObject* o = r.CreateObject(name, canvas);
                auto* rect = o->AddComponent<RectTransform>();
                // `y` is lowered before it is used, so the items sit at -200, -400, -600 and -800.
                // With a height of 150 that leaves 50 between neighbours, and a press on one
                // cannot land on another.
                rect->anchoredPosition = {0, y -= 200};
                rect->sizeDelta = {600, 150};
                o->AddComponent<Image>();
                o->AddComponent<Button>();
                return o;
            };
            item("PolicyItem")->AddComponent<PolicyManager>();
            item("MoreGameItem")->AddComponent<MoreGameManager>();
            item("ZhuxiaoItem")->AddComponent<ZhuxiaoManager>();
            GameObject* email = item("EmailItem");
            GameObject* label = r.CreateObject("EmailNum", email);
            label->AddComponent<RectTransform>();
            auto* mail = email->AddComponent<EmailManager>();
            mail->EmailNum = label->AddComponent<Text>();
        });
    }

    // Searches AllObjects because a hidden item has to be found as well: the "-1" case expects a
    // non-null pointer to an inactive object.
    GameObject* Item(const HostItemKind& k) {
        for (GameObject* o : rt().AllObjects())
            if (o->name == k.object) return o;
        return nullptr;
    }
    // Runs the item's enable path again without reloading the scene.
    void Reenable(GameObject* o) {
        o->SetActive(false);
        o->SetActive(true);
        StepFrames(1);
    }
    // Drains the whole record, not just the calls to `method`, so a second call cannot find what
    // the first one dropped.
    std::vector<HostHeadless::CallRecord> CallsTo(const std::string& method) {
        std::vector<HostHeadless::CallRecord> out;
        for (auto& c : h.host->TakeCalls())
            if (c.method == method) out.push_back(c);
        return out;
    }
};

TEST_F(HostItems, EveryEnableAsksTheHostWithNameCallbackAndTestValue) {
    LoadScene("Items");
    StepFrames(1);
    // Taken once for all four kinds, since a second take inside the loop would find the record
    // already emptied by the first.
    auto calls = h.host->TakeCalls();
    for (const HostItemKind& k : kKinds) {
        SCOPED_TRACE(k.object);
        int asked = 0;
        for (auto& c : calls)
            if (c.method == k.query) {
                ++asked;
                EXPECT_EQ(c.args, (std::vector<std::string>{k.object, k.callback, "-1"}));
            }
        EXPECT_EQ(asked, 1);
    }
    for (const HostItemKind& k : kKinds) {
        SCOPED_TRACE(k.object);
        GameObject* o = Item(k);
        ASSERT_NE(o, nullptr);
        // The first query carried "-1", so seeing "7" after the next enable shows that the field
        // is read anew rather than remembered.
        o->GetComponent<HostMenuItem>()->TestValue = "7";
        Reenable(o);
        auto again = CallsTo(k.query);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].args, (std::vector<std::string>{k.object, k.callback, "7"}));
    }
}

TEST_F(HostItems, HostAnswerOfMinusOneHidesTheItemAnythingElseKeepsIt) {
    struct Answer {
        std::optional<std::string> value;  // none: the host never answers
        bool shown;
    };
    const Answer answers[] = {{"-1", false}, {"0", true}, {"1", true}, {"", true}, {std::nullopt, true}};
    for (const HostItemKind& k : kKinds)
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(k.object) + " answer " + a.value.value_or("(none)"));
            // Each pair of item and answer gets its own launch, so an answer set for the previous
            // pair cannot decide this one.
            Relaunch();
            // With no value the host is given no answer for the query, and the item has to stay
            // visible on its own.
            if (a.value) h.host->AnswerQuery(k.query, *a.value);
            log->Mark();
            LoadScene("Items");
            StepFrames(1);
            GameObject* o = Item(k);
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->activeSelf(), a.shown);
            EXPECT_EQ(log->RecentCount(std::string(k.object) + "隐藏"), a.shown ? 0 : 1);
        }
}

TEST_F(HostItems, EmailShowsTheHostsMailboxAndKeepsItsButtonOff) {
    h.host->AnswerQuery("SetEmail", "kefu2024");
    LoadScene("Items");
    StepFrames(1);
    GameObject* email = rt().Find("EmailItem");
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->GetComponentInChildren<Text>()->text,
              std::string("客服邮箱：kefu2024@") + deployment::kMailDomain);

    auto* button = email->GetComponent<Button>();
    EXPECT_FALSE(button->enabled());
    // Switched on by hand first, so the final false can only come from the enable that follows.
    button->SetEnabled(true);
    Reenable(email);
    EXPECT_FALSE(button->enabled());
}

TEST_F(HostItems, ClickCallsTheHostOnceHoweverOftenTheItemWasEnabled) {
    LoadScene("Items");
    StepFrames(1);
    for (const HostItemKind& k : kKinds) {
        SCOPED_TRACE(k.object);
        GameObject* o = Item(k);
        ASSERT_NE(o, nullptr);
        // With the scene load this makes three enables. A click handler added on every enable
        // would give three host calls instead of one.
        Reenable(o);
        Reenable(o);
        // Throws away the queries sent by those enables, leaving only what the press causes.
        h.host->TakeCalls();
        ASSERT_TRUE(Press(k.object));
        auto calls = h.host->TakeCalls();
        // The press itself must succeed for EmailItem too, but it has to leave the host without a
        // call.
        if (!k.click) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, k.click);
        EXPECT_TRUE(calls[0].args.empty());
    }
}

}  // namespace
}  // namespace bs::test
