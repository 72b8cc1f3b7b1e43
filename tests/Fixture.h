#pragma once
// A headless runtime with a seeded random source and a temporary data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/headless/HeadlessPlatform.h"
#include "content/Content.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace bs::test {

// Whether any clip of a family (its name's start) is among the clips heard.
inline bool HeardFrom(const std::vector<std::string>& heard, const std::string& family) {
    return std::any_of(heard.begin(), heard.end(), [&](const std::string& clip) { return clip.rfind(family, 0) == 0; });
}

inline std::string MakeTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "beltsmash-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    return made ? std::string(made) : std::string();
}

class RuntimeFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        DebugLog::SetQuiet(true);
        dataDir = MakeTempDir();
        ASSERT_FALSE(dataDir.empty());
        Boot();
    }
    void TearDown() override {
        h = {};
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        DebugLog::SetQuiet(false);
    }

    // A fresh application over the same data folder (a relaunch).
    void Boot(uint64_t seed = 1) {
        if (h.runtime) h.runtime->Shutdown();
        h = {};
        h = MakeHeadlessRuntime(dataDir, seed);
        if (withContent) RegisterContent(*h.runtime);
    }

    Runtime& rt() { return *h.runtime; }
    void LoadScene(const std::string& name) { ASSERT_TRUE(rt().LoadSceneNow(name)) << name; }
    void StepFrames(int n) {
        for (int i = 0; i < n; ++i) rt().Frame(kFrame);
    }
    // Runs whole frames until `seconds` of unscaled time have passed.
    void Advance(float seconds) { StepFrames(static_cast<int>(std::ceil(seconds / kFrame - 1e-4f))); }

    // Press, one frame, then release with its click, one frame: as the driver does.
    bool Press(const std::string& objectName) {
        GameObject* o = rt().Find(objectName);
        Ref<Button> b = o ? o->GetComponent<Button>() : nullptr;
        if (!b) return false;
        b->Press();
        StepFrames(1);
        // The press may have left the scene.
        if (b) b->Release(true);
        StepFrames(1);
        return true;
    }

    // Presses the pointer at `start` for one frame, moves it by each step in a frame of
    // its own, then (when asked) releases it in one more.
    void DragPointer(Vector2 start, const std::vector<Vector2>& steps, bool release = true) {
        Vector2 p = start;
        rt().SetInput(InputSample{true, p});
        StepFrames(1);
        for (Vector2 s : steps) {
            p += s;
            rt().SetInput(InputSample{true, p});
            StepFrames(1);
        }
        if (release) {
            rt().SetInput(InputSample{false, p});
            StepFrames(1);
        }
    }

    std::vector<std::string> Heard() { return h.audio->TakeHeard(); }

    bool withContent = true;
    std::string dataDir;
    HeadlessRuntime h;
};

}  // namespace bs::test
