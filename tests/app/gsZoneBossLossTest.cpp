// The zone bosses winning: each stage from its start by pad alone, the lead
// brought to its boss with no rings and left in the way of the boss's
// attack until the attack knocks it down and a life is lost. What struck
// the lead is read from the boxes that meet its body as it falls: it must
// be the boss's own (not a fall, the clock or some other object).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/bosses/gmBossZone1.h"
#include "game/bosses/gmBossZone3.h"
#include "game/bosses/gmBossZone4.h"
#include "game/bosses/gmBossZone4Laser.h"
#include "game/bosses/gmBossZone4Mine.h"
#include "game/bosses/gmBossZone4Missile.h"
#include "game/manager/gmMain.h"
#include "game/manager/gmRing.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/gmPlyWork.h"
#include "tests/app/gsBossStageFixture.h"
#include "tests/app/gsBossStageRun.h"
#include "tests/app/gsZoneBossPlay.h"
#include "tests/support/gmBossZone1Fixture.h"
#include "tests/support/gmBossZone3Fixture.h"

namespace {

using BossNames = std::vector<std::pair<uint16_t, std::string>>;

// What an object is to a player: a placed object by its type's name (types
// not named by number), anything it made (an effect, a shot) as its own
// ("the body's effect"); "a stray effect" for what no placed object made.
std::string lossName(GM_OBJ_WORK* o, const BossNames& names) {
  GM_OBJ_WORK* placed = o;
  while (placed && !((placed->kind == kGmObjKindEnemy || placed->kind == kGmObjKindOther) && gmStageObj(placed)->rec))
    placed = gmObjGet(placed->parent);
  if (!placed) return "a stray effect";
  const uint16_t type = gmStageObj(placed)->rec->type;
  std::string name = "type " + std::to_string(type);
  for (const auto& [t, n] : names)
    if (t == type) name = n;
  return placed == o ? name : name + "'s effect";
}

// The objects with a live box that meets the lead's body; "nothing" when
// none does.
std::string lossStruckBy(const GM_PLY_WORK* p, const BossNames& names) {
  std::string out;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o == &p->obj || !o->boxes || (o->flags & kGmObjKill)) continue;
    bool meets = false;
    for (uint32_t i = 0; i < uint32_t(o->boxCount); ++i) {
      const GM_HIT_BOX& b = o->boxes[i];
      meets = meets || ((b.flags & kGmHitActive) && !(b.flags & kGmHitDisabled) && gmHitBoxOverlap(&b, &p->box[kGmPlyBoxBody]));
    }
    const std::string name = meets ? lossName(o, names) : "";
    if (meets && out.find(name) == std::string::npos) out += (out.empty() ? "" : " and ") + name;
  }
  return out.empty() ? "nothing" : out;
}

// Records each hurt of the lead ("lead hurt by ...", "lead down by ...") and
// "a life lost" when the count of lives drops, on which the run ends. The
// hit pass of a frame tests the boxes as they were placed the frame before,
// so what met the lead then counts too.
void lossWatch(const BossNames& names) {
  static int32_t lastState = -1, lives = -1;
  static std::string before;
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  const std::string now = lossStruckBy(p, names);
  if (p->state != lastState && (p->state == 22 || p->state == 23)) {
    const std::string by = before != "nothing" ? before : now;
    bossRecord(std::string(p->state == 22 ? "lead hurt by " : "lead down by ") + by);
  }
  before = now;
  lastState = p->state;
  if (lives >= 0 && gmMainState.lives < lives) bossRecord("a life lost");
  lives = gmMainState.lives;
}

// The stage's start, the boss's milestones as the test watches them, the
// knock-down by `by` and the life lost.
std::vector<std::string> lossWant(int stage, std::initializer_list<std::string> boss, const std::string& by) {
  std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                   "scene 6 gmGameStart (from 1, exit code 5)",
                                   "stage " + std::to_string(stage) + " start"};
  want.insert(want.end(), boss);
  want.push_back("lead down by " + by);
  want.push_back("a life lost");
  return want;
}

// Zone 1: the fight played by pad into its last phase (state 35), then no
// more jumps at the core: the lead stands where it is while the body spins
// its beam round the arena.
TEST_F(BossStageRun, ZoneOneBossWinsItsSpinningBeamKnocksDownTheLead) {
  BossStageMap map = zone1Map();
  map.rings.clear();
  bossStageWrite(cwd.path(), 3, map, bosstest::zone1Archive(46.0f), bosstest::zone1StageFiles());
  static bool last = false;
  last = false;
  gBossPlay = [](BossPad& pad, GM_PLY_WORK* p) {
    last = last || z1State() == 35;
    if (!last) z1Play(pad, p);
  };
  gBossWatch = [] {
    const int32_t s = z1State();
    if (s == 21 || s == 25 || s == 31 || s == 35) bossRecordOnce("boss state " + std::to_string(s));
    lossWatch({{kGmBossZone1ArmType, "an arm"}, {kGmBossZone1CoreType, "the core"}, {kGmBossZone1BodyType, "the body"}});
  };
  gBossTrace = z1Trace;
  ASSERT_EQ(run(3, "a life lost", 300, 30000), 0) << events() << output;
  EXPECT_EQ(milestones(), lossWant(3, {"boss state 21", "boss state 25", "boss state 31", "boss state 35"}, "the body's effect"))
      << events() << output;
}

}  // namespace
