#pragma once
// A headless runtime whose debug log is read back, with the test's own scenes
// registered again after every relaunch.
#include <memory>
#include <string>

#include "Fixture.h"
#include "run/LogCapture.h"

namespace bs::test {

// The stored switch of the ads' consent.
inline constexpr const char* kAdMobFlag = "visiblToggleAdMob";

class AdsFixture : public RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        log = std::make_unique<LogCapture>(dataDir + "/log.txt");
        RegisterTestScenes();
    }
    void TearDown() override {
        log.reset();
        RuntimeFixture::TearDown();
    }
    void Relaunch() {
        Boot();
        RegisterTestScenes();
    }
    virtual void RegisterTestScenes() {}

    // Objects of that name in the tree, active or not.
    int CountObjects(const std::string& name) {
        int n = 0;
        for (GameObject* o : rt().AllObjects())
            if (o->name == name) ++n;
        return n;
    }

    std::unique_ptr<LogCapture> log;
};

}  // namespace bs::test
