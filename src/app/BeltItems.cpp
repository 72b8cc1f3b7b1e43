/*
 * Counts tagged objects for a frame measure and finds, in one sliding pass over such per-frame
 * counts, the fullest window free of spoiled frames.
 */
#include "app/BeltItems.h"

namespace bs {

int ItemsOnBelt(const Runtime& rt) {
    static constexpr const char* kTags[] = {"Stump",    "Nail",     "Rock",     "Cup",          "Star",
                                            "Heart",    "Clock",    "Dynamite", "Splinter",     "Player",
                                            "PoinRing", "TimeRing", "StarRing", "DynamiteRing", "Cockroach"};
    int n = 0;
    // The tag alone decides; where an object lies is not checked.
    for (const char* tag : kTags) n += static_cast<int>(rt.FindGameObjectsWithTag(tag).size());
    return n;
}

int BusiestStretch(const std::vector<int>& items, const std::vector<bool>& spoiled, int window) {
    const int n = static_cast<int>(items.size());
    if (window <= 0 || window > n || spoiled.size() != items.size()) return -1;
    long long sum = 0;
    int bad = 0;
    long long best = -1;
    int at = -1;
    for (int i = 0; i < n; ++i) {
        sum += items[static_cast<size_t>(i)];
        bad += spoiled[static_cast<size_t>(i)] ? 1 : 0;
        // With window 3, at i = 3 frame 0 leaves and frames 1 to 3 remain.
        if (i >= window) {
            sum -= items[static_cast<size_t>(i - window)];
            bad -= spoiled[static_cast<size_t>(i - window)] ? 1 : 0;
        }
        // Strict comparison keeps the earliest of equal windows; starting best at -1 lets a window
        // summing to 0 win.
        if (i + 1 >= window && bad == 0 && sum > best) {
            best = sum;
            at = i + 1 - window;
        }
    }
    return at;
}

}  // namespace bs
