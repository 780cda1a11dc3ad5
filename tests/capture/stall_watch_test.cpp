// Two seconds without a frame restart the stream; two more count as the camera's removal.
#include <gtest/gtest.h>

#include <vector>

#include "capture/stall_watch.h"

namespace zp {
namespace {

struct Check {
    double now;
    uint64_t frames;
    bool busy;
    StallVerdict expected;
};

struct StallCase {
    const char* name;
    std::vector<Check> checks;  // after Reset at time 0
};

TEST(StallWatch, RestartsOnceThenCountsTheCameraAsRemoved) {
    using V = StallVerdict;
    const StallCase cases[] = {
        {"frames keep coming", {{1.0, 30, false, V::None}, {2.5, 75, false, V::None}, {4.0, 120, false, V::None}}},
        {"silent from the start", {{1.9, 0, false, V::None}, {2.0, 0, false, V::RestartStream},
                                   {3.9, 0, false, V::None}, {4.0, 0, false, V::Removed}}},
        {"silent after some frames",
         {{1.0, 30, false, V::None}, {2.9, 30, false, V::None}, {3.0, 30, false, V::RestartStream}}},
        {"the restart brings frames back",
         {{2.0, 0, false, V::RestartStream}, {2.5, 5, false, V::None}, {4.4, 5, false, V::None},
          {4.5, 5, false, V::RestartStream}}},
        {"a frame held by the program is no stall",
         {{1.0, 30, true, V::None}, {5.0, 30, true, V::None}, {6.9, 30, false, V::None},
          {7.0, 30, false, V::RestartStream}}},
    };
    for (const StallCase& c : cases) {
        StallWatch watch;
        watch.Reset(0.0);
        for (const Check& k : c.checks) {
            EXPECT_EQ(watch.Check(k.frames, k.busy, k.now), k.expected) << c.name << " at " << k.now;
        }
    }
}

}  // namespace
}  // namespace zp
