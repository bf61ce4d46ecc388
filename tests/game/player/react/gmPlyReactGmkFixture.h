// A reaction test whose player reaches the gimmicks through the test's
// logged, scripted stand-ins (tests/support/worlds/gmTestGmkCalls.h).
#pragma once
#include <optional>

#include "game/player/base/gmPlyHooks.h"
#include "tests/game/player/react/gmPlyReactTestFixture.h"
#include "tests/support/worlds/gmTestAnswers.h"
#include "tests/support/worlds/gmTestGmkCalls.h"

namespace gmtest {

class PlyReactGmkTest : public PlyReactCueTest {
 protected:
  void SetUp() override {
    PlyReactCueTest::SetUp();
    gmkHooks.emplace();
  }
  void TearDown() override {
    gmkHooks.reset();
    PlyReactCueTest::TearDown();
  }
  // Runs the player's frame callback once (none: nothing).
  static void step(GM_PLY_WORK* p) {
    if (p->stateFunc) p->stateFunc(p);
  }

  std::optional<TestGmkReactHooks> gmkHooks;
};

}  // namespace gmtest
