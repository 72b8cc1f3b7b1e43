/*
 * Fixes by example the rules of the platform's basic arithmetic: turns, parented poses, random
 * ranges, date parsing and the check on web addresses. The plain value tests loop over inputs or
 * tables of expected results, while the transform tests need live objects and so use the runtime
 * fixture. Where several answers are equally right, as with Euler angles, the resulting turn is
 * compared and not the numbers.
 */
#include <gtest/gtest.h>

#include <set>

#include "Fixture.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/time.h"

namespace bs::test {
namespace {

// Each axis is held to eps on its own, and a miss does not stop the calling test.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// In the {90, 90, 0} row, up is first pitched to forward and then yawed to right. With the two
// turns the other way round, the yaw would leave up alone and the pitch would end at forward.
TEST(Math, EulerTurnsFollowTheGameAxes) {
    struct Case {
        Vector3 euler, input, expected;
    } cases[] = {
        {{0, -90, 0}, Vector3::Forward(), Vector3::Left()},   // yaw -90: forward to -x
        {{0, -90, 0}, Vector3::Right(), Vector3::Forward()},  // and right to +z
        {{0, 90, 0}, Vector3::Forward(), Vector3::Right()},
        {{90, 0, 0}, Vector3::Forward(), Vector3::Down()},    // pitch down
        {{0, 0, 90}, Vector3::Right(), Vector3::Up()},        // roll
        // z first, then x, then y: roll right to up, pitch leaves up... then yaw.
        {{90, 90, 0}, Vector3::Up(), Vector3::Right()},
        {{0, 90, 90}, Vector3::Right(), Vector3::Up()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        ExpectNear(Quaternion::Euler(c.euler) * c.input, c.expected);
    }
}

TEST(Math, EulerAnglesRecoverTheTurn) {
    Vector3 angles[] = {{10, 20, 30}, {90, 0, 0}, {0, 270, 0}, {-30, 45, 170}, {89, 10, 5}, {0, 0, 0}};
    for (auto e : angles) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        Quaternion q = Quaternion::Euler(e);
        Quaternion back = Quaternion::Euler(q.EulerAngles());
        // At a pitch of 90, yaw and roll turn about the same line, so many angle triples describe
        // one turn. That is why the angle between the two turns is compared.
        EXPECT_LT(Quaternion::Angle(q, back), 0.05f);
        Vector3 r = q.EulerAngles();
        // Angles come back in [0, 360), so an input of -30 cannot return as -30.
        for (float v : {r.x, r.y, r.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
    }
}

TEST(Math, LookRotationPointsForwardAlongTheDirection) {
    // {1, 1, 1} is not of unit length, and {0, -1, 0.01} points almost straight down, which leaves
    // very little horizontal part to take a heading from.
    for (Vector3 d : {Vector3{1, 0, 0}, Vector3{0, 0, -1}, Vector3{1, 1, 1}, Vector3{0, -1, 0.01f}}) {
        ExpectNear(Quaternion::LookRotation(d) * Vector3::Forward(), d.Normalized());
    }
}

class TransformTest : public RuntimeFixture {
protected:
    TransformTest() { withContent = false; }
};

TEST_F(TransformTest, WorldPoseComposesThroughParentsAndSurvivesReparenting) {
    GameObject* belt = rt().CreateObject("Belt");
    belt->transform().localPosition = {0, 1, 5};
    belt->transform().localRotation = Quaternion::Euler(0, 90, 0);
    belt->transform().localScale = {2, 2, 2};
    GameObject* item = rt().CreateObject("Item", belt);
    item->transform().localPosition = {0, 0, 1};
    // The belt's scale makes {0, 0, 1} into {0, 0, 2}, its yaw of 90 turns that to {2, 0, 0}, and
    // its position {0, 1, 5} is added last.
    ExpectNear(item->transform().position(), {2, 1, 5});
    ExpectNear(item->transform().InverseTransformPoint(item->transform().TransformPoint({1, 2, 3})), {1, 2, 3});

    item->transform().SetParent(nullptr, true);
    ExpectNear(item->transform().position(), {2, 1, 5});
    ExpectNear(item->transform().lossyScale(), {2, 2, 2});
    // Passing false keeps the local numbers instead of the world pose. As a root the item had
    // local position {2, 1, 5}; those numbers stay, while its place in the world changes.
    item->transform().SetParent(&belt->transform(), false);
    ExpectNear(item->transform().localPosition, {2, 1, 5});

    // A parent cannot move under its own child.
    belt->transform().SetParent(&item->transform());
    // The item is the belt's child again here, so accepting the call would close a loop of
    // parents. The belt must stay a root.
    EXPECT_EQ(belt->transform().parent(), nullptr);
}

TEST_F(TransformTest, DeactivatedParentHidesChildrenFromFinding) {
    GameObject* panel = rt().CreateObject("Panel");
    GameObject* button = rt().CreateObject("Button", panel);
    // The button's own flag stays true throughout, so switching the panel back on is enough to
    // bring the button back.
    panel->SetActive(false);
    EXPECT_FALSE(button->activeInHierarchy());
    EXPECT_TRUE(button->activeSelf());
    EXPECT_EQ(rt().Find("Button"), nullptr);
    panel->SetActive(true);
    EXPECT_EQ(rt().Find("Button"), button);
}

TEST(RandomSource, RangesKeepTheirBoundsAndSeedsReplay) {
    Random a(42), b(42);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = a.Range(3, 7);
        EXPECT_EQ(v, b.Range(3, 7));
        EXPECT_GE(v, 3);
        EXPECT_LT(v, 7);
        seen.insert(v);
        float f = a.Range(-1.5f, 2.5f);
        // The result is not needed, but the draw keeps b in step with a. Without it the next
        // integer comparison would read the two sequences at different places.
        b.Range(-1.5f, 2.5f);
        EXPECT_GE(f, -1.5f);
        EXPECT_LE(f, 2.5f);
    }
    // The integer range leaves out its upper bound, so 3 to 7 gives 3, 4, 5 and 6. The float check
    // accepts both bounds.
    EXPECT_EQ(seen.size(), 4u) << "every value of the range occurs";
    EXPECT_EQ(a.Range(5, 5), 5);
    EXPECT_EQ(a.Range(2.0f, 2.0f), 2.0f);
    Random c(43);
    Random d(42);
    bool differs = false;
    // Two seeds may agree on a draw by chance, so one difference in ten is enough.
    for (int i = 0; i < 10; ++i) differs |= c.Range(0, 1000000) != d.Range(0, 1000000);
    EXPECT_TRUE(differs);
}

TEST(IsoMoment, ParsesTheFormsTheDriverAccepts) {
    using namespace std::chrono;
    using E = IsoMomentError;
    // Offsets are subtracted to reach UTC: 03:00 at +03:00 and 19:30 the day before at -04:30 are
    // both midnight. The same step puts 1900-01-01T00:30 at +01:00 into 1899, hence out of range.
    // unixSeconds is compared only for rows without an error.
    struct Case {
        const char* text;
        E error;
        int64_t unixSeconds;
    } cases[] = {
        {"2026-12-18T00:00:00Z", E::None, 1797552000},
        {"2026-12-18T03:00:00+03:00", E::None, 1797552000},
        {"2026-12-17T19:30:00-04:30", E::None, 1797552000},
        {"1970-01-01", E::None, 0},
        {"2026-12-18T00:00:00.5Z", E::None, 1797552000},
        {"2026-13-18T00:00:00Z", E::Form, 0},
        {"2026-12-18T00:00:00Zjunk", E::Form, 0},
        {"yesterday", E::Form, 0},
        {"2026-12-18T00:00:00+24:00", E::Form, 0},  // no zone is a day or more away
        {"2026-12-18T00:00:00+03:60", E::Form, 0},
        // The calendar's own days, leap years by the Gregorian rule.
        {"2024-02-29T00:00:00Z", E::None, 1709164800},
        {"2000-02-29", E::None, 951782400},
        {"2026-02-31T00:00:00Z", E::NoSuchDate, 0},
        {"2026-02-29", E::NoSuchDate, 0},
        {"2100-02-29", E::NoSuchDate, 0},
        {"2026-04-31", E::NoSuchDate, 0},
        {"2026-06-31", E::NoSuchDate, 0},
        // The clock's range, compared in UTC.
        {"1900-01-01T00:00:00Z", E::None, -2208988800},
        {"1899-12-31T23:59:59Z", E::OutOfRange, 0},
        {"1900-01-01T00:30:00+01:00", E::OutOfRange, 0},
        {"2199-12-31T23:59:59.999Z", E::None, 7258118399},
        {"2199-12-31T23:59:60Z", E::OutOfRange, 0},
        {"2200-01-01T00:00:00Z", E::OutOfRange, 0},
        {"2199-12-31T23:00:00-02:00", E::OutOfRange, 0},
        {"2262-04-11T00:00:00Z", E::OutOfRange, 0},  // the nanosecond clock's own end
        {"1677-01-01T00:00:00Z", E::OutOfRange, 0},
        {"9999-12-31T23:59:59Z", E::OutOfRange, 0},
        {"0000-01-01", E::OutOfRange, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        E error = E::None;
        auto t = ParseIsoMoment(c.text, &error);
        EXPECT_EQ(error, c.error);
        // A moment must come back exactly when the error is None, never alongside another error.
        ASSERT_EQ(t.has_value(), c.error == E::None);
        if (t) {
            // The cast to whole seconds drops the fraction, so the row ending in .5 gives the same
            // count as the row without it.
            EXPECT_EQ(duration_cast<seconds>(t->time_since_epoch()).count(), c.unixSeconds);
        }
    }
}

TEST(DeviceAddress, OnlyWebAddressesReachTheBrowser) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://example.com/privacy", true},
        {"HTTP://example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--flag", false},
        {"-https://example.com", false},
        {"https://", false},
    };
    // The scheme may be in capitals, but a blank, a line break, a character before the scheme or
    // nothing after the slashes each turns an address down.
    for (auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Device::IsWebAddress(c.url), c.ok);
    }
}

}  // namespace
}  // namespace bs::test
