#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Fixture.h"
#include "run/ConveyorMoveController.h"
#include "run/GameManager.h"
#include "run/TimeController.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

class ModeBelt : public test::RuntimeFixture {
protected:
    void StartWithoutTutorial(const std::string& scene) {
        rt().settings().SetInt(keys::Tutorial(scene), 1);
        LoadScene(scene);
        StepFrames(1);
    }
};

// In slow motion the spawner drops items 2 further out than its spawn point. Whatever
// the belt's phase, they land on the belt and ride it to the tool: an item that falls
// under the belt can be neither struck nor let pass, yet the game-over zone still meets
// it.
TEST_F(ModeBelt, ItemsDroppedInSlowMotionLandOnTheBeltInEveryPhase) {
    struct Phase {
        const char* why;
        float beforeJump;  // how far the front segment is from its jump back, in spacings
    };
    const Phase phases[] = {
        {"the front segment is about to jump: the belt reaches least far back", 0.002f},
        {"half way between two jumps", 0.5f},
        {"the front segment has just jumped", 0.998f},
    };
    for (const char* scene : {"Level_1", "Level_2", "Level_3", "Level_5", "Level_7"}) {
        for (const Phase& phase : phases) {
            SCOPED_TRACE(std::string(scene) + ": " + phase.why);
            Boot(3);
            StartWithoutTutorial(scene);
            GameManager* gm = GameManager::Instance.get();
            ASSERT_TRUE(gm && TimeController::Instance);
            // A still belt, held in the chosen phase while the first item falls.
            gm->conveyorSpeed = 0;
            gm->tempSpeed = 0;
            auto* one = rt().Find("Conveyor1")->GetComponent<ConveyorMoveController>();
            auto* two = rt().Find("Conveyor2")->GetComponent<ConveyorMoveController>();
            ASSERT_TRUE(one && two);
            const float spacing = std::fabs(one->transform().position().z - two->transform().position().z);
            Vector3 front = one->transform().position();
            front.z = one->zMoveLimit - phase.beforeJump * spacing;
            one->transform().SetPosition(front);
            Vector3 rear = two->transform().position();
            rear.z = front.z - spacing;
            two->transform().SetPosition(rear);
            TimeController::Instance->isSlowMo = true;

            // The first spawn comes 1 s after the spawner starts; then it falls and settles.
            Advance(2.5f);
            std::vector<GameObject*> items = rt().FindGameObjectsWithTag(gm->currentItemTag);
            ASSERT_FALSE(items.empty());
            for (GameObject* item : items) {
                const Transform* parent = item->transform().parent();
                EXPECT_TRUE(parent && parent->gameObject().CompareTag("Conveyor")) << item->name << " rides no segment";
                EXPECT_GT(item->transform().position().y, 1.0f) << item->name << " lies below the belt's top";
            }
        }
    }
}

}  // namespace
}  // namespace bs
