/*
 * Holds a component scan to the answers of the runtime's own look-ups while objects and components
 * appear, vanish and switch on or off. A single scan lives through the whole test, so anything it
 * remembers from an earlier frame is compared with the runtime again after each change.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Fixture.h"
#include "app/ComponentScan.h"

namespace bs::test {
namespace {

class ScanMarker : public Component {};
class SpecialScanMarker : public ScanMarker {};
class Other : public Component {};

class ComponentScanTest : public RuntimeFixture {
protected:
    // gtest constructs the fixture before it calls SetUp, so the flag is already false by then.
    ComponentScanTest() { withContent = false; }
    // The scan agrees with the runtime's own look-ups on every object, active or not.
    void ExpectSameAsTheRuntime(ComponentScan<ScanMarker>& scan) {
        EXPECT_EQ(scan.Find(rt()), rt().FindObjectOfType<ScanMarker>());
        EXPECT_EQ(scan.FindAll(rt()), rt().FindObjectsOfType<ScanMarker>());
        for (GameObject* o : rt().AllObjects()) {
            SCOPED_TRACE(o->name);
            std::vector<ScanMarker*> found;
            scan.Of(*o, found);
            EXPECT_EQ(found, o->GetComponents<ScanMarker>());
            EXPECT_EQ(scan.FirstOf(*o), o->GetComponent<ScanMarker>());
        }
    }
};

TEST_F(ComponentScanTest, FindsWhatTheRuntimeFindsAsObjectsAndComponentsComeAndGo) {
    ComponentScan<ScanMarker> scan;
    GameObject* a = rt().CreateObject("a");
    a->AddComponent<Other>();
    GameObject* b = rt().CreateObject("b");
    b->AddComponent<Other>();
    SpecialScanMarker* special = b->AddComponent<SpecialScanMarker>();
    b->AddComponent<ScanMarker>();
    GameObject* c = rt().CreateObject("c");
    ScanMarker* plain = c->AddComponent<ScanMarker>();
    StepFrames(1);
    ExpectSameAsTheRuntime(scan);
    EXPECT_EQ(scan.Find(rt()), special) << "a subclass is a ScanMarker too";
    // The three are both markers on b and the one on c. Other derives straight from Component and
    // must not count.
    EXPECT_EQ(scan.FindAll(rt()).size(), 3u);

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // The changes build on each other, so their order matters: b stays off from the first step to
    // the last, and a is destroyed only after it has gained a marker of its own.
    const Change changes[] = {
        {"an object switched off", [&] { b->SetActive(false); }},
        {"a component added to an object seen before", [&] { a->AddComponent<SpecialScanMarker>(); }},
        {"a component removed", [&] { rt().Destroy(plain); }},
        {"an object removed", [&] { rt().Destroy(a); }},
        {"the object switched on again", [&] { b->SetActive(true); }},
    };
    for (const auto& ch : changes) {
        SCOPED_TRACE(ch.name);
        ch.apply();
        StepFrames(1);
        ExpectSameAsTheRuntime(scan);
    }
}

}  // namespace
}  // namespace bs::test
