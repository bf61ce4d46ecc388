// The gimmick calls of the player's hook table for tests of the player
// alone: each writes the call-log line the gimmicks' stand-in writes and
// answers from the test's answer scripts (tests/support/worlds/gmTestAnswers.h).
// The ride steps answer 0 without a holder, like the stand-in.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "game/objects/gmObjHandle.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plCallLog.h"
#include "tests/support/worlds/gmTestAnswers.h"

namespace gmtest {

inline int32_t testGmkRideStep(const char* name, GM_PLY_WORK* p) {
  plCallLog(std::string(name).append(" ").append(std::to_string(p ? p->slot : -1)));
  if (!p || !gmObjGet(p->holder)) return 0;
  return testAnswer(name, 0);
}

// Fills the slots of the rock, ring, jet wall, card, slider and gravity calls.
inline void testGmkReactHooksFill(GM_PLY_HOOKS* h) {
  h->gravitySet = [](GM_PLY_WORK* p, uint16_t angle) {
    if (p && p->slot <= 1)
      plCallLog(std::string("gmGmkGravitySet ").append(std::to_string(p->slot)).append(" ").append(std::to_string(angle)));
  };
  h->bigRockSway = [](GM_OBJ_WORK*) { plCallLog("gmGmkBigRockSway"); };
  h->bigRockRoll = [](GM_OBJ_WORK*) { plCallLog("gmGmkBigRockRoll"); };
  h->lightRingSwing = [](GM_PLY_WORK* p) { return testGmkRideStep("gmGmkLightRingSwing", p); };
  h->jetWallSegments = [](uint32_t flags) {
    for (int32_t i = 0; i < 6; ++i)
      if (flags & (0x2u << i)) return 3 + i;
    return int32_t{3};
  };
  h->cardRideStep = [](GM_PLY_WORK* p) { return testGmkRideStep("gmGmkCardRideStep", p); };
  h->waterSliderStart = [] { plCallLog("gmGmkWaterSliderStart"); };
}

// Installs those slots alone in the player's hook table, with fresh answer
// scripts, for the life of the object; empties the table after.
struct TestGmkReactHooks {
  TestGmkReactHooks() {
    GM_PLY_HOOKS h{};
    testGmkReactHooksFill(&h);
    gmPlyHooksSet(h);
    testAnswersReset();
  }
  ~TestGmkReactHooks() {
    gmPlyHooksSet(GM_PLY_HOOKS{});
    testAnswersReset();
  }
  TestGmkReactHooks(const TestGmkReactHooks&) = delete;
  TestGmkReactHooks& operator=(const TestGmkReactHooks&) = delete;
};

}  // namespace gmtest
