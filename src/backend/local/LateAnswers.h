#pragma once
// Answers of a local service, delivered from the frame as a phone's come: never in the
// frame that asked, after an optional delay, and once more a frame later when told to
// answer twice.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/runtime.h"

namespace bs {

// How one kind of request is answered.
struct LocalAnswers {
    bool fail = false;       // the request is refused (an error status)
    double lateSeconds = 0;  // unscaled seconds before the answer; 0: the next frame
    bool twice = false;      // the same answer comes again one frame later
};

class LateAnswers {
public:
    // False, and the answer dropped, without a runtime to deliver it in.
    bool Queue(Runtime* rt, const LocalAnswers& how, std::function<void()> answer);
    // Runs the answers that are due; the owner calls it from its frame step.
    void Deliver(Runtime* rt);
    size_t size() const { return pending_.size(); }

private:
    struct Pending {
        int64_t askedFrame;
        double due;  // unscaled seconds
        std::function<void()> answer;
        bool twice;
    };
    std::vector<Pending> pending_;
};

}  // namespace bs
