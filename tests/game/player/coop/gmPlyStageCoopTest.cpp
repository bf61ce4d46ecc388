// The co-op moves on the real stage start: the lead and its computer-steered
// partner on a floor with a wall ahead. A ground call pairs them into the
// spin ball, which rolls into the wall until its hold is used up and the
// two separate; a call in the air lifts the lead into the carried flight.
// Two runs give the same digest.
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyPad.h"
#include "game/manager/scenery/gmMap.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmDraw.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plInput.h"
#include "tests/game/player/gmPlyStageFixture.h"
#include "tests/support/worlds/plyDigest.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/stageMapWriter.h"

namespace gmtest {
namespace {

constexpr int kCoopFloor = 704;
constexpr int kCoopWallBlock = 26;  // x 1664..1727

struct CoopRun {
  uint64_t digest = 0;
  std::vector<std::string> path;  // "lead/partner" states, each change once
  float cooldown[2] = {};
  float rollSpeed = 0.0f;
  float holdAtEnd = -1.0f;  // the spin hold when the ball ended
};

class PlyStageCoopTest : public PlyStageTest {
 protected:
  // The synthetic stage's characters have no motions, so none ever ends: the
  // co-op motions that do not loop advance here by one frame a frame and
  // report their end at these lengths.
  static void motionClock(GM_PLY_WORK* p) {
    struct Length {
      int32_t motion;
      float frames;
    };
    static constexpr Length kLengths[] = {{60, 60.0f}, {62, 50.0f}, {63, 50.0f}, {64, 40.0f}, {65, 20.0f}, {68, 20.0f}};
    GM_MODEL* m = p->obj.model;
    if (!m || (p->obj.dispFlags & kGmDispLoop)) return;
    for (const Length& l : kLengths) {
      if (p->motion != l.motion) continue;
      m->motionFrame[0] += 1.0f;
      if (m->motionFrame[0] >= l.frames) p->obj.dispFlags |= kGmDispEnded;
    }
  }

  // Frames with pad 0 holding `buttons` on the first of them; the state
  // pairs are logged as they change.
  void frames(CoopRun& r, GM_PLY_WORK* p0, GM_PLY_WORK* p1, int n, uint16_t buttons = 0) {
    for (int f = 0; f < n; ++f) {
      PlPadState pad{};
      pad.buttons = f == 0 ? buttons : 0;
      padFrame(pad);
      motionClock(p0);
      motionClock(p1);
      r.digest = plytest::plyFrameDigest(r.digest, p0, p1);
      const std::string s = std::to_string(p0->state) + "/" + std::to_string(p1->state);
      if (r.path.empty() || r.path.back() != s) r.path.push_back(s);
      if (p0->state == 53 && r.rollSpeed == 0.0f) r.rollSpeed = p0->obj.groundSpeed;
      if (p0->state == 57 && r.holdAtEnd < 0.0f) r.holdAtEnd = p0->spinHold;
      if (s == "16/16" && r.cooldown[0] == 0.0f) {
        r.cooldown[0] = p0->carryFlightTimer;
        r.cooldown[1] = p1->carryFlightTimer;
      }
    }
  }

  CoopRun groundCall() {
    CoopRun r;
    stageStart(1200.0f, float(kCoopFloor - 14));
    floorAt(kCoopFloor, kCoopWallBlock);
    GM_PLY_WORK *p0 = nullptr, *p1 = nullptr;
    if (!bothPlayers(p0, p1)) return r;
    frames(r, p0, p1, 30);  // settle on the floor
    frames(r, p0, p1, 400, 0x4000);
    end();
    return r;
  }

  CoopRun airCall() {
    CoopRun r;
    stageStart(1200.0f, float(kCoopFloor - 14));
    floorAt(kCoopFloor, kCoopWallBlock);
    GM_PLY_WORK *p0 = nullptr, *p1 = nullptr;
    if (!bothPlayers(p0, p1)) return r;
    frames(r, p0, p1, 30);
    frames(r, p0, p1, 10, 0x1000);  // jump
    frames(r, p0, p1, 200, 0x4000);
    end();
    return r;
  }

  void end() {
    const PlPadState idle{};
    plInputHeadlessSetPad(0, &idle);
    kyPadUpdate(kyPads, kKyPadCount);
    stageEnd();
  }
};

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v) s += e + " ";
  return s;
}

TEST_F(PlyStageCoopTest, GroundCallRollsIntoTheWallAndSeparates) {
  const CoopRun a = groundCall();
  // The partner leaps 7 frames; the ball's end and the pop-out run in step.
  const std::vector<std::string> want = {"0/0",   "46/46", "46/47", "47/47", "48/48",
                                         "52/53", "53/53", "57/57", "16/16"};
  EXPECT_EQ(a.path.size() >= want.size() ? std::vector<std::string>(a.path.begin(), a.path.begin() + want.size())
                                         : a.path,
            want)
      << joined(a.path);
  EXPECT_EQ(a.rollSpeed, 15.0f);
  EXPECT_EQ(a.holdAtEnd, 0.0f);  // three wall hits used it up
  // The first lift's cooldown on both, written by the lead before the
  // partner's frame counts its own down once.
  EXPECT_EQ(a.cooldown[0], 90.0f);
  EXPECT_EQ(a.cooldown[1], 89.0f);
  const CoopRun b = groundCall();
  EXPECT_EQ(a.digest, b.digest);
  EXPECT_EQ(a.path, b.path);
}

TEST_F(PlyStageCoopTest, AirCallLiftsIntoTheFlight) {
  const CoopRun a = airCall();
  // The jump, the call in the air, the air lift into the carried flight.
  const std::vector<std::string> want = {"0/0", "17/0", "46/46", "46/47", "47/47", "48/48", "58/58"};
  EXPECT_EQ(a.path, want) << joined(a.path);
  const CoopRun b = airCall();
  EXPECT_EQ(a.digest, b.digest);
}

}  // namespace
}  // namespace gmtest
