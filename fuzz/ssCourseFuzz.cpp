// The special stage's course block as the map build takes it: checked and
// built into the course state, then run on as the game does: every path
// made current, the cursor and the position queries over the whole window,
// and a player's motion for some frames.
#include <cmath>
#include <cstdlib>

#include "framework/kyMalloc.h"
#include "fuzz/fuzzSupport.h"
#include "special_stage/course/ssMapCourse.h"
#include "special_stage/course/ssMapMotion.h"
#include "special_stage/course/ssMapState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  fuzzHeapStart();
  FuzzRegionCopy block(data, size);
  ssMapStateCreate();
  SS_MAP_STATE* s = ssMapStateInst;
  if (!s) return 0;
  if (ssMapCourseBuild(s, block.data(), uint32_t(block.size()))) {
    for (int32_t p = 0; p < s->pathCount && p < 8; ++p) {
      if (!ssMapStateSwitchPath(p)) continue;
      const float window = float(s->windowLength);
      for (float d = -10.0f; d < window + 10.0f; d += 97.0f) {
        ssMapStateSetDistance(d);
        if (std::isnan(s->driftAngle) || std::isnan(s->roll) || s->entry < 1) std::abort();
        QX_MATRIX m;
        ssMapFrameAt(&m, d);
        ssMapFloorEdgeFactor(d);
        ssMapEntryHasFloorEased(s->entry, s->intoEntry);
      }
    }
    if (ssMapStateSwitchPath(0)) {
      SS_MAP_MOTION motion;
      ssMapMotionInit(&motion);
      for (int f = 0; f < 200; ++f) {
        motion.steering = (f / 20) % 2 ? 1.0f : -1.0f;
        motion.speedMode = (f / 50) % 5;
        motion.leaveRequest = f % 61 == 0;
        ssMapMotionStep(&motion);
      }
    }
  }
  ssMapStateDelete();
  return 0;
}
