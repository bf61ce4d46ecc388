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

#include "framework/kyRand.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/bosses/zone4/gmBossZone4Laser.h"
#include "game/bosses/zone4/gmBossZone4Mine.h"
#include "game/bosses/zone4/gmBossZone4Missile.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/app/gsBossStageFixture.h"
#include "tests/app/gsBossStageRun.h"
#include "tests/app/gsZoneBossPlay.h"
#include "tests/support/worlds/gmBossZone1Fixture.h"
#include "tests/support/worlds/gmBossZone3Fixture.h"

namespace {

using BossNames = std::vector<std::pair<uint16_t, std::string>>;

// What an object is to a player: a placed object by its type's name (types
// not named by number), anything it made (an effect, a shot) as its own
// ("the body's effect"); other objects by their kind.
std::string lossName(GM_OBJ_WORK* o, const BossNames& names) {
  GM_OBJ_WORK* placed = o;
  while (placed && !((placed->kind == kGmObjKindEnemy || placed->kind == kGmObjKindOther) && gmStageObj(placed)->rec))
    placed = gmObjGet(placed->parent);
  if (!placed) return "an object of kind " + std::to_string(o->kind);
  const uint16_t type = gmStageObj(placed)->rec->type;
  std::string name = "type " + std::to_string(type);
  for (const auto& [t, n] : names)
    if (t == type) name = n;
  return placed == o ? name : name + "'s effect";
}

// The objects with a live box that attacks the lead's body and meets it
// (within a few units: the pass placed the boxes a frame ago); "nothing"
// when none does.
std::string lossStruckBy(const GM_PLY_WORK* p, const BossNames& names) {
  std::string out;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    const GM_PLY_WORK* q = gmPlyOfSlot(1);
    if (o == &p->obj || (q && o == &q->obj) || !o->boxes) continue;
    const GM_HIT_BOX& body = p->box[kGmPlyBoxBody];
    bool meets = false;
    for (uint32_t i = 0; i < uint32_t(o->boxCount); ++i) {
      const GM_HIT_BOX& b = o->boxes[i];
      const bool attacks = (b.hitGroups & (1u << body.group)) && (b.attackMask & ~body.guardMask);
      meets = meets || ((b.flags & kGmHitActive) && !(b.flags & kGmHitDisabled) && attacks && bossBoxesMeet(b, body, 12));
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

class ZoneBossLoss : public BossStageRun {
 protected:
  // The stage played until a life is lost, within `playFrames` frames of
  // play, from seed 1 of the game's random numbers (the boss's choices
  // follow them); the seed the other tests run from is kept. The child's
  // exit code.
  int lossRun(int stage, uint64_t playFrames) {
    const uint32_t kept = kyRandSeed();
    kySrand(1);
    const int code = run(stage, "a life lost", 300, playFrames);
    kySrand(kept);
    return code;
  }
};

// Zone 1: the fight played by pad into its last phase (state 35), then no
// more jumps at the core: the lead stands where it is while the body spins
// its beam round the arena.
TEST_F(ZoneBossLoss, ZoneOneBossWinsItsSpinningBeamKnocksDownTheLead) {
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
  ASSERT_EQ(lossRun(3, 30000), 0) << events() << output;
  EXPECT_EQ(milestones(), lossWant(3, {"boss state 21", "boss state 25", "boss state 31", "boss state 35"}, "the body's effect"))
      << events() << output;
}

// Zone 3: in through the gate as the fight is played; in the first phase
// the lead keeps to the stacks above the sink line as the fight's plan does,
// but neither jumps at the core nor dodges what falls: a block the boss's
// drop grid lets fall comes down on it.
TEST_F(ZoneBossLoss, ZoneThreeBossWinsAFallingBlockStrikesDownTheLead) {
  BossStageMap map = zone3Map();
  map.rings.clear();
  bossStageWrite(cwd.path(), 11, map, bosstest::zone3Archive(30.0f, 10.0f));
  gBossPlay = [](BossPad& pad, GM_PLY_WORK* p) {
    if (z3State() < 22) z3Play(pad, p);
    else z3Plan(pad, p, false);
  };
  gBossWatch = [] {
    if (z3State() == 22) bossRecordOnce("first phase");
    lossWatch({{kGmBossZone3BodyType, "the body"}, {kGmBossZone3CoreType, "the core"}, {kGmBossZone3BaseType, "the base"},
               {kGmBossZone3BlockType, "a block"}, {kGmBossZone3SpikeType, "a spike"}});
  };
  gBossTrace = z3Trace;
  ASSERT_EQ(lossRun(11, 20000), 0) << events() << output;
  EXPECT_EQ(milestones(), lossWant(11, {"first phase"}, "a block")) << events() << output;
}

// Zone 4: on the tornado as the fight is flown until the boss's first
// phase; then the lead stands at the tornado's front and steers it level
// with the body, whose own box strikes it down as it comes by.
TEST_F(ZoneBossLoss, ZoneFourBossWinsTheLeadFlownIntoItsWayIsStruckDown) {
  BossStageMap map = zone4Map();
  map.rings.clear();
  auto extra = bosstest::zone4StageFiles();
  for (auto& f : zone4TornadoFiles()) extra.push_back(f);
  for (auto& f : zone4BodyFiles()) extra.push_back(f);
  bossStageWrite(cwd.path(), 15, map, bosstest::zone4Archive(zone4Data()), extra);
  gZ4Air = 0;
  gZ4LifeAt = -1;
  gBossPlay = [](BossPad& pad, GM_PLY_WORK* p) {
    const std::string s = z4At(2);
    if (s.empty() || s == "CWaitArena" || s == "CIntro") return z4Play(pad, p);
    const GM_GMK_TORNADO* t = gmGmkTornado();
    const gm::boss::CZone4Body* b = gmBossZone4Body();
    if (!t || !b || !b->object || !gmPlyOnGround(p)) return;
    pad.toward(p->obj.pos.x, t->so.obj.pos.x + 44.0f, 3.0f);
    if (p->obj.pos.y > b->object->pos.y + 8.0f) pad.hold(kPlPadUp);
    else if (p->obj.pos.y < b->object->pos.y - 8.0f) pad.hold(kPlPadDown);
  };
  gBossWatch = [] {
    if (const std::string s = z4At(2); !s.empty()) bossRecordOnce("boss " + s);
    lossWatch({{uint16_t(kGmBossZone4BodyType), "the body"}, {uint16_t(kGmBossZone4LaserType), "a laser"},
               {uint16_t(kGmBossZone4MineType), "a mine"}, {uint16_t(kGmBossZone4MissileType), "a missile"}});
  };
  gBossTrace = z4Trace;
  ASSERT_EQ(lossRun(15, 20000), 0) << events() << output;
  EXPECT_EQ(milestones(), lossWant(15, {"boss CWaitArena", "boss CIntro", "boss CPhase1"}, "the body")) << events() << output;
}

}  // namespace
