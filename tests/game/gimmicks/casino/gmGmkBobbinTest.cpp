// The bobbin bumper in the gimmick test world: the bounce away from the
// centre within 28 of it (measured from the previous position, 3 higher),
// the record's percentages, the score outside special stages, the cue,
// effect and rumble.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/casino/gmGmkBobbin.h"
#include "game/manager/base/gmMain.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kBobX = 1000.0f;
constexpr float kBobY = kGmkStandY - 10.0f;

class GmkBobbinTest : public GmkWorld {};

TEST_F(GmkBobbinTest, BouncesAPlayerWithinReachAwayFromItsCentre) {
  struct Case {
    const char* what;
    uint8_t b6, b7;
    uint16_t flags;
    float dx, dy;  // the previous position from the centre (before the 3)
    bool special;
    std::vector<std::string> ply;
  };
  const std::vector<Case> cases = {
      {"to the right at 6, score 10", 0, 0, 0, 10.0f, 3.0f, false,
       {"ply catchBounce 0 6 0 5 0 0", "ply addScore 0 10"}},
      {"half as far across, the keep flag", uint8_t(-50), 0, 0x1, -10.0f, 3.0f, false,
       {"ply catchBounce 0 -3 0 5 1 0", "ply addScore 0 10"}},
      {"-100 gives no horizontal bounce", uint8_t(-100), 0, 0, 10.0f, 3.0f, false,
       {"ply catchBounce 0 0 0 5 0 0", "ply addScore 0 10"}},
      {"-128 is held at 0", uint8_t(-128), 0, 0, 10.0f, 3.0f, false,
       {"ply catchBounce 0 0 0 5 0 0", "ply addScore 0 10"}},
      {"special stage: no score", 0, 0, 0, 10.0f, 3.0f, true, {"ply catchBounce 0 6 0 5 0 0"}},
      {"beyond 28: nothing", 0, 0, 0, 20.0f, 3.0f + 21.0f, false, {}},
  };
  begin(29);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.special) gmGameFlags |= kGmGfSpecial;
    GmkRec r;
    r.type = kGmGmkBobbinType;
    r.x = kBobX;
    r.y = kBobY;
    r.flags = c.flags | 0x800;
    r.p[0] = c.b6;
    r.p[1] = c.b7;
    GM_OBJ_WORK* o = spawn(r);
    ASSERT_NE(o, nullptr);
    restart();
    put(0, kBobX + c.dx, kBobY + c.dy);
    steps(3);
    EXPECT_EQ(lines("ply "), c.ply);
    if (!c.ply.empty()) {
      EXPECT_EQ(cues(), std::vector<std::string>{"Casino1"});
      EXPECT_EQ(lines("eff c 19").size(), 1u);
      EXPECT_EQ(motors(0).low, kGmGmkRumbleStrength);
    } else {
      EXPECT_TRUE(cues().empty());
    }
    gmGameFlags &= ~kGmGfSpecial;
    put(0, 600.0f);
    steps(2);
    kill(gmObjHandle(o));
    steps(40);  // the rumble ends
  }
  settlePlayers();
}

}  // namespace
}  // namespace gmktest
