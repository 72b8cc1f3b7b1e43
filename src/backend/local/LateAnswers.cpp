/*
 * Holds answers until their frame: Queue stamps each with the asking frame and a due time, and
 * Deliver runs those asked in an earlier frame whose time has come.
 */
#include "backend/local/LateAnswers.h"

#include <utility>

namespace bs {

bool LateAnswers::Queue(Runtime* rt, const LocalAnswers& how, std::function<void()> answer) {
    if (!rt) return false;
    const double late = how.lateSeconds > 0 ? how.lateSeconds : 0;
    pending_.push_back({rt->time.frameCount, rt->unscaledTimeExact() + late, std::move(answer), how.twice});
    return true;
}

void LateAnswers::Deliver(Runtime* rt) {
    if (!rt) return;
    const int64_t frame = rt->time.frameCount;
    // The small allowance keeps rounding in the sum from pushing a due answer one frame on.
    const double now = rt->unscaledTimeExact() + 1e-9;
    // Taken out first: an answer may ask again, and that request waits for a later frame.
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->askedFrame < frame && it->due <= now) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (Pending& p : due) {
        // Due 0 leaves the frame number as the only wait, and the false ends the repeats; the
        // answer is copied because it still runs below.
        if (p.twice) pending_.push_back({frame, 0, p.answer, false});
        p.answer();
    }
}

}  // namespace bs
