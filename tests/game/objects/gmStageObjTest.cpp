// The placed-object base: the defaults of a new object, side modes, release,
// and the body box's reaction to hits by players and other objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageObj.h"
#include "platform/plCallLog.h"
#include "tests/game/objects/gmObjTestFixture.h"

namespace gmtest {
namespace {

// The hook lambdas capture nothing, so they read their answers from this global. A test changes
// the fields before it calls the hit.
struct HitWorld {
  int32_t state = 0;       // the player's state number
  // One bit per slot: 1 shakes slot 0, 3 shakes slots 0 and 1.
  uint32_t vibSlots = 1;   // slots a defeat by the player shakes
  int32_t chain = 0;       // player slot 0's defeat chain
  GM_OBJ_WORK* p2 = nullptr;
  GM_OBJ_WORK* animal = nullptr;
};
HitWorld gWorld;

std::string posOf(float x, float y) { return std::to_string(int(x)) + "," + std::to_string(int(y)); }

// Effects write a line to the call log, while the getters answer silently from gWorld. A test can
// therefore compare both which effects a hit caused and the order they came in.
GM_STAGE_HOOKS recordingHooks() {
  GM_STAGE_HOOKS h{};
  h.player = [](int32_t slot) { return slot == 1 ? gWorld.p2 : nullptr; };
  h.plyStateNo = [](GM_OBJ_WORK*) { return gWorld.state; };
  h.plyVibSlots = [](GM_OBJ_WORK*) { return gWorld.vibSlots; };
  h.plyDefeatChain = [](int32_t) { return gWorld.chain; };
  // The ground flag is logged as it stands during the call, because a defeat may change it for the
  // call and put it back afterwards.
  h.plyAddDefeatScore = [](GM_OBJ_WORK* p, float x, float y) {
    plCallLog("score " + posOf(x, y) + " ground " + std::to_string(p->moveFlags & kGmMoveGround));
  };
  h.plyRebound = [](GM_OBJ_WORK*) { plCallLog("rebound"); };
  h.gmkSpawnAnimal = [](GM_OBJ_WORK*, float, float, float, int32_t) {
    plCallLog("animal");
    return gWorld.animal;
  };
  h.defeatVibration = [](int32_t slot) { plCallLog("vibration " + std::to_string(slot)); };
  return h;
}

class StageObjTest : public ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    // Clears pointers to objects of the previous test along with the numbers, before the hooks
    // that return them are installed.
    gWorld = HitWorld{};
    gmStageHooksSet(recordingHooks());
  }
  void TearDown() override {
    // The hooks go first, so the base teardown runs without the recording ones.
    gmStageHooksSet({});
    ObjSysTest::TearDown();
  }
  // A player-kind object (kind 1) that attacks with box `attack`.
  GM_OBJ_WORK* player() {
    GM_OBJ_WORK* p = gmObjCreate(0x1100, 4, 0, sizeof(GM_OBJ_WORK));
    p->kind = kGmObjKindPlayer;
    // The same player is used across several frames in PlayerHitsByState, so culling must not
    // remove it between cases.
    p->flags |= kGmObjNoCull;
    attack.owner = p;
    return p;
  }
  // Calls the body box's defence callback directly, with no collision pass, and returns what was
  // logged meanwhile. Lines starting with "svc" are dropped so that whole logs can be compared
  // with the hook lines alone. The owner of `by` decides which reaction runs.
  static std::vector<std::string> hit(GM_STAGE_OBJ_WORK* so, GM_HIT_BOX* by) {
    plCallLogBegin();
    so->box[0].onDefence(&so->box[0], by);
    std::vector<std::string> log = plCallLogEnd();
    std::erase_if(log, [](const std::string& l) { return l.rfind("svc", 0) == 0; });
    return log;
  }
  GM_HIT_BOX attack{};
};

TEST_F(StageObjTest, CreateSetsTheDefaults) {
  // The object keeps a pointer to its record and is not killed in this body, so the record is
  // static. It is assigned separately because creation writes to it.
  static GM_EVT_REC rec;
  rec = GM_EVT_REC{40, 50, 60, 0, {}, 0};
  // 16 bytes is less than a GM_STAGE_OBJ_WORK, so the size must be raised to the full structure.
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(&rec, 100.0f, 200.0f, 16, 0x1500);
  ASSERT_NE(so, nullptr);
  GM_OBJ_WORK* o = &so->obj;
  EXPECT_EQ(o->workSize, sizeof(GM_STAGE_OBJ_WORK));
  EXPECT_EQ(o->task->destroy, gmStageObjRelease);
  EXPECT_EQ(so->rec, &rec);
  // Creation moves the record's x, 40, into savedX and leaves 255 in its place.
  EXPECT_EQ(so->savedX, 40);
  EXPECT_EQ(rec.x, 255);
  EXPECT_EQ(o->kind, kGmObjKindOther);
  EXPECT_EQ(o->viewMargin, 192 + 64);
  EXPECT_EQ(o->killTest, gmObjOutOfView);
  EXPECT_FALSE(o->flags & kGmObjNoCull);
  EXPECT_TRUE(o->flags & kGmObjLayer1);
  EXPECT_TRUE(o->moveFlags & kGmMoveBoundsWall);
  EXPECT_EQ(o->pos.x, 100.0f);
  EXPECT_EQ(so->initY, 200.0f);
  EXPECT_EQ(o->main, gmStageObjMain);
  EXPECT_EQ(o->draw, gmObjDraw);
  EXPECT_EQ(o->move, gmObjMove);
  EXPECT_EQ(o->gravity, 0.1640625f);
  EXPECT_EQ(o->fallSpeedMax, 15.0f);
  EXPECT_EQ(o->scale.z, 1.0f);
  EXPECT_EQ(o->boxes, so->box);
  EXPECT_EQ(o->boxCount, 3u);
  EXPECT_EQ(o->mapColl, &so->solid);
  struct Box {
    uint16_t attackMask, guardMask;
    uint32_t flags;
  };
  const Box want[3] = {{0, 0xFFFD, 0x80}, {2, 0xFFFF, 0}, {1, 0xFFFE, 0x1000e0}};
  for (int i = 0; i < 3; ++i) {
    const GM_HIT_BOX& b = so->box[i];
    EXPECT_EQ(b.group, 2);
    EXPECT_EQ(b.hitGroups, 3);
    EXPECT_EQ(b.strength, 2);
    EXPECT_EQ(b.resistance, 1);
    EXPECT_EQ(b.owner, o);
    EXPECT_EQ(b.attackMask, want[i].attackMask) << i;
    EXPECT_EQ(b.guardMask, want[i].guardMask) << i;
    // The mask covers the wanted bits plus 0x10304: wanted bits must be set, those four must be
    // clear, and other bits are ignored. Box 1 wants 0, so for it just the four clear bits are
    // checked.
    EXPECT_EQ(b.flags & (want[i].flags | 0x10304), want[i].flags) << i;
    EXPECT_FALSE(so->box2[i].flags & kGmHitActive);
  }
  EXPECT_EQ(so->box[0].onDefence, gmStageObjHit);
  EXPECT_EQ(so->box[1].onAttack, gmNop);
  // Bigger requests stay; a record flagged 0x800 is never culled; an enemy
  // type is kind 2 and without a record the kind is 2 as well.
  static GM_EVT_REC enemy;
  enemy = GM_EVT_REC{1, 1, 759, 0x800, {}, 0};
  GM_STAGE_OBJ_WORK* big = gmStageObjCreate(&enemy, 0, 0, sizeof(GM_STAGE_OBJ_WORK) + 64, 0x1500);
  EXPECT_EQ(big->obj.workSize, sizeof(GM_STAGE_OBJ_WORK) + 64);
  EXPECT_TRUE(big->obj.flags & kGmObjNoCull);
  EXPECT_EQ(big->obj.kind, kGmObjKindEnemy);
  EXPECT_EQ(gmStageObjCreate(nullptr, 0, 0, 0, 0x1500)->obj.kind, kGmObjKindEnemy);
}

// The numbers sit on both sides of the range edges, such as 59 and 60, 329 and 330, or 432 and
// 433, so a range moved by one fails.
TEST_F(StageObjTest, EnemyTypeIds) {
  for (uint32_t t : {0u, 59u, 330u, 356u, 380u, 432u, 435u, 439u, 730u, 759u})
    EXPECT_TRUE(gmStageObjIsEnemyType(t)) << t;
  // The race and fight controllers and the rival's machine are placed
  // objects of kind "other".
  for (uint32_t t : {60u, 329u, 357u, 379u, 433u, 434u, 440u, 729u, 760u, 761u})
    EXPECT_FALSE(gmStageObjIsEnemyType(t)) << t;
}

// The modes run in turn on one object, so a mode must also undo the last one. Mode 0 gives the
// first boxes group 6 and the second boxes group 7, and installs the collide callback that lists
// the second set; mode 2 then has to switch that set off and remove the callback.
TEST_F(StageObjTest, SideModes) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(nullptr, 0, 0, 0, 0x1500);
  // 9 differs from the default strength of 2, so finding it in box2[1] proves that mode 0 copies
  // the box's current values.
  so->box[1].strength = 9;
  gmStageObjSetHitSide(so, 0);
  EXPECT_EQ(so->box[0].group, 6);
  EXPECT_EQ(so->box[0].hitGroups, 1);
  EXPECT_EQ(so->box2[1].group, 7);
  EXPECT_EQ(so->box2[1].hitGroups, 2);
  EXPECT_EQ(so->box2[1].strength, 9);
  EXPECT_EQ(so->obj.collide, gmStageObjRegSecondBoxes);
  gmStageObjSetHitSide(so, 2);
  EXPECT_EQ(so->box[2].group, 7);
  EXPECT_EQ(so->box[2].hitGroups, 2);
  EXPECT_FALSE(so->box2[0].flags & kGmHitActive);
  EXPECT_EQ(so->obj.collide, nullptr);
  gmStageObjSetHitSide(so, 1);
  EXPECT_EQ(so->box[2].group, 6);
  gmStageObjSetHitSide(so, 3);
  EXPECT_EQ(so->box[2].group, 6);
}

// No frame runs after the kill flag is set, so the other object still exists; main must drop the
// link on the flag alone.
TEST_F(StageObjTest, MainDropsALinkBeingKilled) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(nullptr, 0, 0, 0, 0x1500);
  GM_OBJ_WORK* other = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  so->linked = gmObjHandle(other);
  gmStageObjMain(&so->obj);
  EXPECT_TRUE(so->linked);
  other->flags |= kGmObjKill;
  gmStageObjMain(&so->obj);
  EXPECT_FALSE(so->linked);
}

// Each case hits a new enemy once. hitPoints counts the hits it can absorb: with 0 the first hit
// defeats it, with 2 it survives with 1 left, unless the player's state defeats at once.
TEST_F(StageObjTest, PlayerHitsByState) {
  struct Case {
    int32_t state;
    uint8_t hitPoints;
    bool defeated;
    bool rebound;
    int32_t pauseLevel;
  };
  const Case cases[] = {
      {10, 0, true, true, 0},     // one hit defeats
      {10, 2, false, true, 0},    // absorbed
      {77, 2, false, false, 2},   // spin states: no rebound, pause level 2
      {85, 2, true, false, 2},    // 85 and 96 defeat at once
      {96, 2, true, false, 2},
      {97, 0, true, false, 2},
      {98, 0, true, true, 0},
      {154, 0, true, false, 0},   // no rebound
  };
  GM_OBJ_WORK* p = player();
  p->pos = GM_VEC3{0, 0, 0};
  for (const Case& c : cases) {
    gWorld.state = c.state;
    GM_EVT_REC rec{1, 2, 5, 0, {}, 0};  // an enemy type
    GM_STAGE_OBJ_WORK* so = gmStageObjCreate(&rec, 30.0f, 40.0f, 0, 0x1500);
    so->hitPoints = c.hitPoints;
    so->obj.flags |= kGmObjNoCull;
    const std::vector<std::string> log = hit(so, &attack);
    // The rebound comes after the defeat effects, so it is looked for at the end of the log; an
    // absorbed hit in a spin state logs nothing.
    const bool rebound = !log.empty() && log.back() == "rebound";
    EXPECT_EQ(rebound, c.rebound) << c.state;
    EXPECT_EQ(so->obj.pauseLevel, c.pauseLevel) << c.state;
    EXPECT_EQ(bool(so->obj.flags & kGmObjKillNext), c.defeated) << c.state;
    if (c.defeated) {
      EXPECT_EQ(log.front(), "animal") << c.state;
      // The score appears 16 above the object: y 40 gives 24.
      EXPECT_EQ(log[1], "score 30,24 ground 0") << c.state;
      EXPECT_EQ(log[2], "vibration 0") << c.state;
      EXPECT_TRUE(so->obj.flags & kGmObjDefeated);
      // kGmObjKillNext leaves the object in place for the moment, so its boxes are disabled as
      // well.
      for (const GM_HIT_BOX& b : so->box) EXPECT_TRUE(b.flags & kGmHitDisabled);
      EXPECT_TRUE(so->stageFlags & kGmStageObjGone);
    } else {
      // An absorbed hit takes one point, starts the 60 hit timer and drops box 1's strength from 2
      // to 0. Byte 11 of the record ends up equal to the points left, here 2 - 1 = 1.
      EXPECT_EQ(so->hitPoints, c.hitPoints - 1);
      EXPECT_EQ(so->hitTimer, 60.0f);
      EXPECT_EQ(so->box[1].strength, 0);
      EXPECT_EQ(reinterpret_cast<uint8_t*>(&rec)[11], 1);
    }
    // The record is local to this iteration and the object points at it, so the object is killed
    // and a frame run before the record goes out of scope.
    so->obj.flags |= kGmObjKill;
    frame();
  }
}

TEST_F(StageObjTest, DefeatVariants) {
  GM_OBJ_WORK* p = player();
  gWorld.state = 10;
  // Co-op: both slots shake. An enemy with moveFlags 0x1000 comes back.
  gWorld.vibSlots = 3;
  static GM_EVT_REC rec;
  rec = GM_EVT_REC{1, 2, 5, 0, {}, 0};
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(&rec, 0, 0, 0, 0x1500);
  // With this flag the defeat leaves kGmStageObjGone clear; the cases above, without it, expect
  // the flag set.
  so->obj.moveFlags |= kGmMoveRespawn;
  std::vector<std::string> log = hit(so, &attack);
  EXPECT_EQ(std::count(log.begin(), log.end(), "vibration 0"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "vibration 1"), 1);
  EXPECT_FALSE(so->stageFlags & kGmStageObjGone);
  // An object of kind 3 never comes back and only falls: no animal, no score.
  static GM_EVT_REC other;
  other = GM_EVT_REC{1, 2, 60, 0, {}, 0};
  GM_STAGE_OBJ_WORK* gmk = gmStageObjCreate(&other, 0, 0, 0, 0x1500);
  // The same flag is set here to show that kind 3 ignores it: type 60 is outside the enemy ranges,
  // and the object is marked gone all the same.
  gmk->obj.moveFlags |= kGmMoveRespawn;
  log = hit(gmk, &attack);
  EXPECT_EQ(log, (std::vector<std::string>{"rebound"}));
  EXPECT_TRUE(gmk->stageFlags & kGmStageObjGone);
  EXPECT_TRUE(gmk->obj.flags & kGmObjKillNext);
  // An animal freed during a spin keeps running while paused too.
  gWorld.state = 80;
  gWorld.animal = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  // Without a record the object is of the enemy kind, so its defeat releases the animal that the
  // hook returns.
  GM_STAGE_OBJ_WORK* spun = gmStageObjCreate(nullptr, 0, 0, 0, 0x1500);
  hit(spun, &attack);
  EXPECT_EQ(gWorld.animal->pauseLevel, 2);
  (void)p;
}

// Type 583 in the hitter's record is what credits player two. The defeat then asks for the player
// in slot 1, scores for it and shakes slot 1 instead of slot 0, with no rebound.
TEST_F(StageObjTest, TornadoDefeatScoresForPlayerTwo) {
  gWorld.p2 = gmObjCreate(0x1101, 4, 0, sizeof(GM_OBJ_WORK));
  gWorld.p2->moveFlags = kGmMoveGround;
  static GM_EVT_REC tornadoRec;
  tornadoRec = GM_EVT_REC{1, 1, 583, 0, {}, 0};
  GM_STAGE_OBJ_WORK* tornado = gmStageObjCreate(&tornadoRec, 0, 0, 0, 0x1500);
  GM_HIT_BOX by{};
  by.owner = &tornado->obj;
  struct Case {
    int32_t chain;
    const char* score;
  };
  // With a chain of 0 the score hook sees player two's ground flag as it is; with a chain of 3 it
  // sees the flag cleared.
  for (const Case& c : {Case{0, "score 50,34 ground 1"}, Case{3, "score 50,34 ground 0"}}) {
    gWorld.chain = c.chain;
    GM_STAGE_OBJ_WORK* so = gmStageObjCreate(nullptr, 50.0f, 50.0f, 0, 0x1500);
    EXPECT_EQ(hit(so, &by), (std::vector<std::string>{"animal", c.score, "vibration 1"}));
    // The flag is back after the hit in both cases, so clearing it lasts just for the score call.
    EXPECT_EQ(gWorld.p2->moveFlags, kGmMoveGround);
  }
  // Any other hitter: no score, vibration on slot 0.
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(nullptr, 50.0f, 50.0f, 0, 0x1500);
  static GM_EVT_REC plain;
  // 584 is the type right after the tornado's, so a check wider than the one number would add a
  // score here.
  plain = GM_EVT_REC{1, 1, 584, 0, {}, 0};
  GM_STAGE_OBJ_WORK* notTornado = gmStageObjCreate(&plain, 0, 0, 0, 0x1500);
  by.owner = &notTornado->obj;
  EXPECT_EQ(hit(so, &by), (std::vector<std::string>{"animal", "vibration 0"}));
  by.owner = nullptr;
  // A new target is needed because the defeat disabled the last one's boxes. A hitter without an
  // owner must end the same way as an unrelated object.
  GM_STAGE_OBJ_WORK* third = gmStageObjCreate(nullptr, 50.0f, 50.0f, 0, 0x1500);
  EXPECT_EQ(hit(third, &by), (std::vector<std::string>{"animal", "vibration 0"}));
}

TEST_F(StageObjTest, SecondBoxesRegisterOnlyForALiveObjectInTheHitPass) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(nullptr, 0, 0, 0, 0x1500);
  // Box 0 alone is made active and mirrored before mode 0 copies the boxes, so just one second box
  // can be listed later and the copied mirror flag can be followed.
  so->box[0].flags |= kGmHitActive | kGmHitMirrorX;
  gmStageObjSetHitSide(so, 0);
  EXPECT_TRUE(so->box2[0].flags & kGmHitMirrorX);
  // Counts are compared with this starting value, so entries already in the list do not matter.
  const int32_t before = gmHitListFilled();
  gmObjSys.sysFlags &= ~kGmSysHitPass;
  gmStageObjRegSecondBoxes(&so->obj);
  EXPECT_EQ(gmHitListFilled(), before);
  gmObjSys.sysFlags |= kGmSysHitPass;
  // The hit pass is on again by now, so the pending kill is the sole reason left for listing
  // nothing.
  so->obj.flags |= kGmObjKillNext;
  gmStageObjRegSecondBoxes(&so->obj);
  EXPECT_EQ(gmHitListFilled(), before);
  so->obj.flags &= ~kGmObjKillNext;
  gmStageObjRegSecondBoxes(&so->obj);
  EXPECT_EQ(gmHitListFilled(), before + 1);  // only the active one is listed
  // Registering sets the mirror flag anew instead of keeping the copied one; for this object it
  // ends up clear.
  EXPECT_FALSE(so->box2[0].flags & kGmHitMirrorX);
}

}  // namespace
}  // namespace gmtest
