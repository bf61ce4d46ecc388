// The tornado carry with the tornado's stand-ins behind the player's hooks:
// the platform follows the lead only while bit 0x80 of the status byte is
// set, and keeps it on every frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/gmGmkTornadoStandIn.h"
#include "game/objects/gmObjSys.h"
#include "game/player/gmPlyHooks.h"
#include "game/player/gmPlyReactTornado.h"
#include "platform/plCallLog.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace gmtest {
namespace {

class GmkTornadoStandInTest : public ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    plyTestGlobalsReset();
    saved = gmPlyHooks();
    GM_PLY_HOOKS h{};
    gmGmkTornadoHooksFill(&h);
    gmPlyHooksSet(h);
  }
  void TearDown() override {
    gmPlyHooksSet(saved);
    gmGmkTornadoStatus = 0;
    ObjSysTest::TearDown();
  }
  GM_PLY_HOOKS saved{};
};

TEST_F(GmkTornadoStandInTest, CarryFollowsOnlyWithTheStatusBit) {
  struct Case {
    uint8_t status;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {0x00, {"gmGmkTornadoKeepPlayer"}},
      {0x7F, {"gmGmkTornadoKeepPlayer"}},
      {0x80, {"gmGmkTornadoFollowPlayer", "gmGmkTornadoKeepPlayer"}},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    gmPlyTornadoCarry(r.p, nullptr);
    gmGmkTornadoStatus = c.status;
    plCallLogBegin();
    gmPlyTornadoCarryMain(r.p);
    EXPECT_EQ(plCallLogEnd(), c.calls) << int(c.status);
  }
}

}  // namespace
}  // namespace gmtest
