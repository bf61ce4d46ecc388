// Shutters (655-658, 793, 794) in the gimmick world: timers and their
// signal, the closing door driven by its counter, hits, breaking, the
// frame's hit count and the crushing door.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/common/gmGmkDebris.h"
#include "game/gimmicks/machinery/gmGmkShutter.h"
#include "game/gimmicks/wiring/gmGmkStageTables.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kFrameX = 640.0f;
constexpr float kFrameY = 1100.0f;

TEST(GmkShutterRulesTest, HitsAndDebrisCounts) {
  const struct {
    uint8_t param;
    int32_t hits;
  } hits[] = {{0, 1}, {1, 1}, {5, 5}, {10, 10}, {11, 10}, {255, 10}};
  for (const auto& c : hits) EXPECT_EQ(gmGmkShutterHits(c.param), c.hits) << int(c.param);
  EXPECT_EQ(gmGmkShutterDebrisCount(0), 10);
  EXPECT_EQ(gmGmkShutterDebrisCount(1), 11);
  EXPECT_EQ(gmGmkShutterDebrisCount(2), 12);
  EXPECT_EQ(gmGmkShutterDebrisCount(3), 0) << "the crusher leaves no debris";
}

class GmkShutterTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    gmGmkShutterState = {};
  }
  void TearDown() override {
    gmGmkShutterState = {};
    GmkWorld::TearDown();
  }
  // A frame of type `type` (656 or 658) with speed, hits, start frame and
  // counter in its parameter bytes; returns its door (null when none).
  GM_OBJ_WORK* frame(uint16_t type, uint8_t speed, uint8_t hits, uint8_t start, uint8_t counter, uint16_t flags = 0,
                     uint8_t taken = 0) {
    if (!started) begin(16);
    GM_OBJ_WORK* f = spawn(GmkRec{.type = type, .x = kFrameX, .y = kFrameY, .flags = flags,
                                  .p = {speed, hits, start, counter}, .byte11 = taken});
    if (!f) return nullptr;
    f->flags |= kGmObjNoCull;  // the world's camera does not follow the resting players
    frameObj = f;
    return gmGmkFind(kGmObjKindOther, type == 656 ? kGmGmkShutterDoorType : kGmGmkShutterCrusherType);
  }
  // The door's third box hit by a player box about the lead.
  void hit(GM_OBJ_WORK* door, float dx, int32_t motion, float vy = 0.0f) {
    put(0, door->pos.x + dx, door->pos.y);
    ply[0]->motion = motion;
    ply[0]->obj.speed.y = vy;
    GM_HIT_BOX a{};
    gmHitBoxInit(&a, -8, -16, 8, 16);
    a.owner = &ply[0]->obj;
    gmGmkShutterHit(&gmStageObj(door)->box[2], &a);
  }
  static int pieces() {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->main2 == gmGmkDebrisStep && !(o->flags & kGmObjKill)) ++n;
    return n;
  }
  GM_OBJ_WORK* frameObj = nullptr;
};

TEST_F(GmkShutterTest, DoorClosesWithItsCounterAndCuesOnce) {
  begin(16);
  put(0, 400.0f);
  put(1, 376.0f);
  GM_OBJ_WORK* d = frame(656, 8, 3, 5, 2);
  ASSERT_NE(d, nullptr);
  auto* w = gmGmkWork<GM_GMK_SHUTTER_DOOR>(d);
  EXPECT_FLOAT_EQ(d->pos.y, kFrameY - 30.0f) << "height index 0 hangs 30 above the frame";
  EXPECT_FLOAT_EQ(w->endY, w->startY + 96.0f - 18.0f);
  EXPECT_EQ(w->steps, 10) << "(78 / 8) + 1, truncated";
  EXPECT_EQ(w->hits, 3);
  restart();
  std::vector<float> ys;
  for (int32_t c : {5, 6, 7, 14, 15, 16, 40}) {
    gmGmkShutterState.counter[2] = c;
    step();
    ys.push_back(d->pos.y - w->startY);
  }
  EXPECT_EQ(ys, (std::vector<float>{0, 8, 16, 72, 78, 78, 78}));
  EXPECT_EQ(cues(), (std::vector<std::string>{"Shutter01", "Shutter02"}));
  EXPECT_TRUE(w->so.stageFlags & 0x2000);
}

TEST_F(GmkShutterTest, DoorSpawnedPastItsStartJumpsToItsHeight) {
  const struct {
    uint16_t flags;
    float above;
    float height;
  } cases[] = {{0, 30, 96}, {0x1, 46, 128}, {0x2, 62, 160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    gmGmkShutterState.counter[15] = 9;
    GM_OBJ_WORK* d = frame(656, 0, 1, 3, 200, c.flags);  // speed 0 is 4; counter byte clamped to 15
    ASSERT_NE(d, nullptr);
    step();
    EXPECT_FLOAT_EQ(d->pos.y, kFrameY - c.above + 6.0f * 4.0f);
    EXPECT_EQ(gmStageObj(d)->solid.height, c.height);
    const GM_OBJ_HANDLE h = gmObjHandle(d);
    kill(gmObjHandle(frameObj));
    steps(2);
    EXPECT_EQ(gmObjGet(h), nullptr) << "the door goes with its frame";
  }
}

TEST_F(GmkShutterTest, AttacksCostHitsUntilTheDoorBreaksAndItsFrameRemembers) {
  begin(16);
  put(1, 376.0f);
  GM_OBJ_WORK* d = frame(656, 8, 2, 5, 0);
  ASSERT_NE(d, nullptr);
  auto* w = gmGmkWork<GM_GMK_SHUTTER_DOOR>(d);
  restart();
  hit(d, 20.0f, 0);
  hit(d, 20.0f, 31, -3.0f);
  EXPECT_EQ(w->hits, 2) << "a plain touch or an attack moving up costs nothing";
  hit(d, 20.0f, 31);
  EXPECT_EQ(w->hits, 1);
  EXPECT_FLOAT_EQ(ply[0]->obj.speed.x, 2.0f) << "pushed away to the right, 2 in motion 31";
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply rebound 0"});
  EXPECT_EQ(byte11(), 1);
  EXPECT_EQ(cues(), std::vector<std::string>{"Shutter03"});
  hit(d, -20.0f, 26);
  EXPECT_FLOAT_EQ(ply[0]->obj.speed.x, -4.0f);
  EXPECT_TRUE(ply[0]->obj.moveFlags & 0x10);
  EXPECT_EQ(w->hits, 0);
  EXPECT_EQ(byte11(), 2);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Shutter03", "Shutter04"}));
  EXPECT_EQ(w->so.solid.owner, nullptr);
  EXPECT_TRUE(d->dispFlags & kGmDispHidden);
  EXPECT_EQ(pieces(), 10);
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->main2 != gmGmkDebrisStep) continue;
    const auto* p = reinterpret_cast<GM_GMK_DEBRIS*>(o);
    EXPECT_LE(p->life, 140);
    EXPECT_EQ(p->life, std::min(int32_t(40.0f + (5.0f - o->speed.y) / 0.1640625f), 140));
  }
  // The frame comes back with all its hits taken: no door.
  kill(gmObjHandle(frameObj));
  steps(2);
  ASSERT_EQ(byte11(), 2);
  GM_OBJ_WORK* again = respawn();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(gmGmkFind(kGmObjKindOther, kGmGmkShutterDoorType), nullptr);
  kill(gmObjHandle(again));
  ply[0]->motion = 0;
}

TEST_F(GmkShutterTest, LinkedOrSuperPlayersBreakAtOnceAndPassThrough) {
  begin(16);
  put(1, 376.0f);
  for (uint32_t which : {0u, 1u}) {
    SCOPED_TRACE(which);
    GM_OBJ_WORK* d = frame(656, 8, 10, 5, 0);
    ASSERT_NE(d, nullptr);
    if (which == 0) ply[0]->mode |= kGmPlyMdCoopHold;
    if (which == 1) ply[0]->status |= kGmPlyStSuper;
    ply[0]->obj.speed.x = 5.0f;
    GM_HIT_BOX a{};
    a.owner = &ply[0]->obj;
    gmGmkShutterPushBox(&gmStageObj(d)->box[0], &a);
    EXPECT_EQ(gmStageObj(d)->solid.owner, nullptr) << "passes through";
    restart();
    hit(d, 10.0f, 0);
    EXPECT_EQ(cues(), std::vector<std::string>{"Shutter04"});
    EXPECT_EQ(byte11(), 10);
    ply[0]->mode &= ~kGmPlyMdCoopHold;
    ply[0]->status &= ~kGmPlyStSuper;
    ply[0]->obj.speed.x = 0.0f;
    kill(gmObjHandle(frameObj));
    steps(2);
  }
}

TEST_F(GmkShutterTest, TimersStartOnThePassingLeadOnlinePartnerOrSignal) {
  begin(16);
  put(0, 400.0f);
  put(1, 376.0f);
  GM_OBJ_WORK* t = spawn(GmkRec{.type = 655, .x = 500.0f, .y = kFrameY, .p = {0, 0, 0, 3}});
  ASSERT_NE(t, nullptr);
  t->killTest = nullptr;  // the world's camera does not follow the players; the flag is what counts
  EXPECT_EQ(byte11(), 1) << "the record is marked once its counter was reset";
  steps(3);
  EXPECT_EQ(gmGmkShutterState.counter[3], 0);
  put(1, 520.0f);
  steps(2);
  EXPECT_EQ(gmGmkShutterState.counter[3], 0) << "the partner counts only online";
  // Online play holds the world's frames: the timer's step is called alone.
  gmGameFlags |= kGmGfOnline;
  for (int i = 0; i < 3; ++i) t->main2(t);
  gmGameFlags &= ~kGmGfOnline;
  EXPECT_EQ(gmGmkShutterState.counter[3], 2);
  EXPECT_TRUE(t->flags & kGmObjNoCull);
  gmGmkShutterState.counter[3] = 1199;
  steps(3);
  EXPECT_EQ(gmGmkShutterState.counter[3], kGmGmkShutterCounterMax);
  EXPECT_FALSE(t->flags & kGmObjNoCull) << "full: may be culled again";
  kill(gmObjHandle(t));
  // The second timer with record flags 0 waits for the signal alone.
  put(0, 600.0f);
  put(1, 576.0f);
  gmGmkShutterState.counter2 = 50;
  t = spawn(GmkRec{.type = 657, .x = 500.0f, .y = kFrameY});
  ASSERT_NE(t, nullptr);
  t->killTest = nullptr;
  EXPECT_EQ(gmGmkShutterState.counter2, 0);
  steps(2);
  EXPECT_EQ(gmGmkShutterState.counter2, 0);
  gmGmkShutterSignal(1, 0.0f);
  steps(3);
  EXPECT_EQ(gmGmkShutterState.counter2, 2);
  EXPECT_EQ(gmGmkShutterState.trigger, 0);
  kill(gmObjHandle(t));
}

TEST_F(GmkShutterTest, CrusherTakesTheRaceSpeedOnceAndKills) {
  begin(16);
  put(1, 376.0f);
  GM_OBJ_WORK* d = frame(658, 4, 0, 0, 0);
  ASSERT_NE(d, nullptr);
  auto* w = gmGmkWork<GM_GMK_SHUTTER_DOOR>(d);
  EXPECT_EQ(w->steps, 20);
  gmGmkShutterSignal(0, 16.0f);
  gmGmkShutterState.counter2 = 2;
  step();
  EXPECT_EQ(w->steps, 5) << "(78 / 16) + 1";
  EXPECT_FLOAT_EQ(gmGmkShutterState.speedOverride, 0.0f);
  EXPECT_FLOAT_EQ(d->pos.y - w->startY, 32.0f);
  restart();
  GM_HIT_BOX a{};
  a.owner = &ply[0]->obj;
  gmGmkShutterCrush(&gmStageObj(d)->box[2], &a);
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply changeState 0 23"});
  ply[0]->state = 0;
}

// The race signals once, wherever its door is: the crushing door's timer
// and frame may come into view only after it, in either order, and the door
// still closes at the race's speed. A signal left from an earlier run is gone
// with the per-stage tables, which a stage's start and a restart clear.
TEST_F(GmkShutterTest, TheRaceSignalWaitsForADoorThatComesIntoViewAfterIt) {
  begin(16);
  gmGmkShutterSignal(1, 9.0f);
  gmGmkShutterState.counter[4] = 300;
  gmGmkStageTablesClear();
  EXPECT_EQ(gmGmkShutterState.trigger, 0);
  EXPECT_FLOAT_EQ(gmGmkShutterState.speedOverride, 0.0f);
  EXPECT_EQ(gmGmkShutterState.counter[4], 0);
  put(0, 200.0f);
  put(1, 176.0f);
  for (bool timerFirst : {true, false}) {
    SCOPED_TRACE(timerFirst ? "timer first" : "frame first");
    gmGmkShutterSignal(1, 16.0f);
    steps(2);
    GM_OBJ_WORK* timer = nullptr;
    GM_OBJ_WORK* door = nullptr;
    auto placeTimer = [&] {
      timer = spawn(GmkRec{.type = 657, .x = kFrameX - 64.0f, .y = kFrameY});
      if (timer) timer->killTest = nullptr;
    };
    if (timerFirst) placeTimer();
    door = frame(658, 4, 0, 0, 0);
    if (!timerFirst) placeTimer();
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(door, nullptr);
    auto* w = gmGmkWork<GM_GMK_SHUTTER_DOOR>(door);
    steps(8);
    EXPECT_EQ(gmGmkShutterState.trigger, 0) << "taken by the timer";
    EXPECT_GT(gmGmkShutterState.counter2, 5);
    EXPECT_EQ(w->steps, 5) << "the race's speed, (78 / 16) + 1";
    EXPECT_FLOAT_EQ(door->pos.y, w->endY) << "closed";
    EXPECT_TRUE(w->so.stageFlags & 0x2000);
    kill(gmObjHandle(timer));
    kill(gmObjHandle(frameObj));
    steps(2);
  }
}

// An ordinary timer in view when the race signals starts on it but leaves
// it to the crushing door's timer, placed later: that door closes (a lost
// race's lead, held in front of it, is otherwise never let go).
TEST_F(GmkShutterTest, AnOrdinaryTimerDoesNotUseUpTheRaceSignal) {
  begin(16);
  put(0, 200.0f);
  put(1, 176.0f);
  GM_OBJ_WORK* plain = spawn(GmkRec{.type = 655, .x = 500.0f, .y = kFrameY, .p = {0, 0, 0, 6}});
  ASSERT_NE(plain, nullptr);
  plain->killTest = nullptr;
  steps(2);
  EXPECT_EQ(gmGmkShutterState.counter[6], 0) << "the lead has not passed it";
  gmGmkShutterSignal(1, 16.0f);
  steps(3);
  EXPECT_EQ(gmGmkShutterState.counter[6], 2) << "started by the signal";
  EXPECT_EQ(gmGmkShutterState.trigger, 1) << "and left for the crushing door's timer";
  GM_OBJ_WORK* timer = spawn(GmkRec{.type = 657, .x = kFrameX - 64.0f, .y = kFrameY});
  ASSERT_NE(timer, nullptr);
  timer->killTest = nullptr;
  GM_OBJ_WORK* door = frame(658, 4, 0, 0, 0);
  ASSERT_NE(door, nullptr);
  auto* w = gmGmkWork<GM_GMK_SHUTTER_DOOR>(door);
  steps(8);
  EXPECT_EQ(gmGmkShutterState.trigger, 0) << "taken by the crushing door's timer";
  EXPECT_FLOAT_EQ(door->pos.y, w->endY) << "closed";
  kill(gmObjHandle(timer));
  kill(gmObjHandle(plain));
  kill(gmObjHandle(frameObj));
  steps(2);
}

}  // namespace
}  // namespace gmktest
