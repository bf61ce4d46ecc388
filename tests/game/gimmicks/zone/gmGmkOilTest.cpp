// The oil road and the oil chutes in the gimmick test world: the oily
// floor's braking, the drops that send a pair of waves (where, how fast,
// which one holds the manager's slot), the manager's ten slots and its end,
// the end that stops a wave without a hit, the chutes' slides and the
// co-op linked lead, and the sound singleton's cue per sliding player.
#include <gtest/gtest.h>

#include "game/gimmicks/zone/gmGmkOil.h"
#include "game/objects/gmEff.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plAudio.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kOilRoadX = 1000.0f;

// A stretch 200 wide from x - 100, from 32 above the player's feet level to
// 8 below it.
GmkRec roadRec(uint16_t flags) {
  GmkRec r;
  r.type = kGmGmkOilRoadType;
  r.x = kOilRoadX;
  r.flags = flags;
  r.p[0] = uint8_t(int8_t(-100));
  r.p[1] = uint8_t(int8_t(-32));
  r.p[2] = 200;
  r.p[3] = 40;
  return r;
}

class GmkOilTest : public GmkWorld {
 protected:
  void TearDown() override {
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  // A falling drop at x (an effect object), its box the attacker.
  GM_OBJ_WORK* drop(float x, GM_OBJ_WORK* parent = nullptr) {
    GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), parent);
    if (!e) return nullptr;
    e->obj.pos = GM_VEC3{x, kGmkStandY, 0.0f};
    e->obj.moveFlags |= kGmMoveNoMap;
    e->obj.gravity = 0.0f;
    const uint16_t attack[2] = {0x2, 0}, guard[2] = {0, 0};
    gmObjSetHitMasks(&e->obj, attack, guard, 0x1, dropBoxes[drops++ % 16]);
    return &e->obj;
  }
  // The drop touches the stretch (the hit pass's call).
  static void touch(GM_OBJ_WORK* road, GM_OBJ_WORK* d) {
    GM_HIT_BOX& own = gmStageObj(road)->box[0];
    ASSERT_EQ(own.accept(&own, &d->boxes[0]), 1);
    own.onDefence(&own, &d->boxes[0]);
  }
  static std::vector<GM_OBJ_WORK*> waves() {
    std::vector<GM_OBJ_WORK*> out;
    for (GM_OBJ_WORK* o = gmGmkFind(kGmObjKindOther, kGmGmkOilWaveType); o;
         o = gmGmkFind(kGmObjKindOther, kGmGmkOilWaveType, o)) {
      out.push_back(o);
    }
    return out;
  }
  GM_HIT_BOX dropBoxes[16][2] = {};
  int drops = 0;
};

TEST_F(GmkOilTest, OnTheOilTheFloorBrakesOnlyAgainstTheMotionOrWhenLetGo) {
  begin();
  GM_OBJ_WORK* road = spawn(roadRec(0));
  ASSERT_NE(road, nullptr);
  // Standing on the stretch marks the player as on oil.
  put(0, kOilRoadX);
  steps(2);
  EXPECT_NE(ply[0]->extra & kGmGmkOilFloorBit, 0u);
  EXPECT_EQ(ply[0]->floorOil, 2.0f);
  struct Case {
    const char* name;
    uint16_t held;
    float speed, after;
  };
  // One contact at time step 1.
  const Case cases[] = {{"let go", 0, 4.0f, 3.96f},
                        {"braking right against leftward", 0x8, -4.0f, -3.98f},
                        {"braking left against rightward", 0x4, 4.0f, 3.98f},
                        {"holding the way", 0x8, 4.0f, 4.0f},
                        {"holding the way left", 0x4, -4.0f, -4.0f}};
  GM_HIT_BOX& floor = gmStageObj(road)->box[2];
  GM_HIT_BOX& touch = ply[0]->box[kGmPlyBoxTouch];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ply[0]->obj.moveFlags |= kGmMoveGround;
    ply[0]->held = c.held;
    ply[0]->obj.groundSpeed = c.speed;
    floor.onDefence(&floor, &touch);
    EXPECT_NEAR(ply[0]->obj.groundSpeed, c.after, 1e-5f);
  }
  // In the air the oil does nothing.
  ply[0]->held = 0;
  ply[0]->extra &= ~kGmGmkOilFloorBit;
  ply[0]->obj.moveFlags &= ~kGmMoveGround;
  ply[0]->obj.groundSpeed = 4.0f;
  floor.onDefence(&floor, &touch);
  EXPECT_EQ(ply[0]->obj.groundSpeed, 4.0f);
  EXPECT_EQ(ply[0]->extra & kGmGmkOilFloorBit, 0u);
}

TEST_F(GmkOilTest, ADropSendsTwoWavesFromInsideTheStartAndTheOutgoingOneHoldsTheSlot) {
  begin();
  GM_OBJ_WORK* road = spawn(roadRec(0x1 | 0x4));  // rightward, speed 10
  ASSERT_NE(road, nullptr);
  // A drop whose parent is not the thrower is ignored.
  GM_OBJ_WORK* stranger = drop(kOilRoadX, road);
  touch(road, stranger);
  EXPECT_EQ(gmGmkOilManager(), nullptr);
  EXPECT_TRUE(waves().empty());
  // Near the start: the waves come 36 inside it.
  GM_OBJ_WORK* d = drop(kOilRoadX - 90.0f);
  touch(road, d);
  ASSERT_NE(gmGmkOilManager(), nullptr);
  std::vector<GM_OBJ_WORK*> w = waves();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(gmGmkOilSlotDrop(0), d);
  EXPECT_EQ(gmGmkOilSlotTimer(0), -1);
  for (GM_OBJ_WORK* o : w) {
    EXPECT_EQ(o->pos.x, kOilRoadX - 100.0f + 36.0f);
    EXPECT_EQ(o->pos.y, kGmkStandY + 8.0f);
    EXPECT_EQ(o->word[2].f, 10.0f);
    EXPECT_EQ(gmObjGet(o->parent), road);
    const bool right = gmGmkWork<GM_GMK_OIL_WAVE>(o)->side == 0;
    EXPECT_EQ(o->word[1].i, right ? 0 : -1);
  }
  // The same drop again makes nothing more.
  touch(road, d);
  EXPECT_EQ(waves().size(), 2u);
  EXPECT_EQ(cues(), (std::vector<std::string>{"OilRoad01", "OilRoad01"}));
  // Undrawn waves run at once, each its own way.
  step();
  for (GM_OBJ_WORK* o : waves()) {
    EXPECT_EQ(o->speed.x, gmGmkWork<GM_GMK_OIL_WAVE>(o)->side == 0 ? 10.0f : -10.0f);
  }
}

TEST_F(GmkOilTest, WaveSpeedsByFlagsAndTheLeftwardStretchsEnd) {
  struct Case {
    uint16_t flags;
    float speed;
  };
  for (const Case& c : {Case{0x0, 3.0f}, Case{0x4, 10.0f}, Case{0x8, 2.5f}, Case{0xC, 2.0f}}) {
    EXPECT_EQ(gmGmkOilRoadSpeed(c.flags), c.speed);
  }
  begin();
  GM_OBJ_WORK* road = spawn(roadRec(0x2 | 0x8));  // leftward, speed 2.5
  ASSERT_NE(road, nullptr);
  touch(road, drop(kOilRoadX + 95.0f));
  std::vector<GM_OBJ_WORK*> w = waves();
  ASSERT_EQ(w.size(), 2u);
  for (GM_OBJ_WORK* o : w) {
    EXPECT_EQ(o->pos.x, kOilRoadX + 100.0f - 36.0f);
    EXPECT_EQ(o->word[2].f, 2.5f);
    const bool right = gmGmkWork<GM_GMK_OIL_WAVE>(o)->side == 0;
    EXPECT_EQ(o->word[1].i, right ? -1 : 0);
  }
}

TEST_F(GmkOilTest, TheEleventhDropInFlightMakesNoWavesAndTheManagerEndsWhenAllAreFree) {
  begin();
  GM_OBJ_WORK* road = spawn(roadRec(0x1));
  ASSERT_NE(road, nullptr);
  for (int i = 0; i < 10; ++i) touch(road, drop(kOilRoadX + float(i)));
  EXPECT_EQ(waves().size(), 20u);
  touch(road, drop(kOilRoadX + 20.0f));
  EXPECT_EQ(waves().size(), 20u);
  // The waves end: each slot is free 60 frames later, then the manager goes.
  const GM_OBJ_HANDLE m = gmObjHandle(gmGmkOilManager());
  for (GM_OBJ_WORK* o : waves()) o->flags |= kGmObjKill;
  steps(2);
  EXPECT_GE(gmGmkOilSlotTimer(0), 58);
  EXPECT_NE(gmObjGet(m), nullptr);
  steps(60);
  EXPECT_EQ(gmGmkOilSlotTimer(9), 0);
  EXPECT_EQ(gmObjGet(m), nullptr);
  EXPECT_EQ(gmGmkOilManager(), nullptr);
  // A new drop starts a new manager.
  touch(road, drop(kOilRoadX));
  EXPECT_NE(gmGmkOilManager(), nullptr);
}

TEST_F(GmkOilTest, AnEndStopsAWaveWithoutAHitAndTheWaveDissolves) {
  begin();
  GmkRec end = roadRec(0);
  end.type = kGmGmkOilEndType;
  GM_OBJ_WORK* e = spawn(end);
  ASSERT_NE(e, nullptr);
  GmkRec wr;
  wr.type = kGmGmkOilWaveType;
  wr.x = kOilRoadX;
  GM_OBJ_WORK* wave = spawn(wr, true);
  ASSERT_NE(wave, nullptr);
  const GM_OBJ_HANDLE h = gmObjHandle(wave);
  GM_HIT_BOX& own = gmStageObj(e)->box[2];
  GM_HIT_BOX& waveBox = gmStageObj(wave)->box[2];
  EXPECT_EQ(own.accept(&own, &waveBox), 0);
  EXPECT_EQ(wave->word[0].u & 0x1u, 1u);
  // A player's box is no wave: nothing set on it.
  ply[0]->obj.word[0].u = 0;
  EXPECT_EQ(own.accept(&own, &ply[0]->box[kGmPlyBoxTouch]), 0);
  EXPECT_EQ(ply[0]->obj.word[0].u, 0u);
  // Stopped, the undrawn wave dissolves within two frames.
  steps(3);
  EXPECT_EQ(gmObjGet(h), nullptr);
}

TEST_F(GmkOilTest, ChutesSlideGroundedPlayersAtTheirSpeeds) {
  struct Case {
    uint16_t type;
    float dx, speed;  // speed 0: no contact
  };
  const Case cases[] = {{641, 0, 0},     {642, 0, 0},       {643, 20, 10}, {644, -20, -10},
                        {645, 20, 8},    {646, -20, -8},    {647, 0, 0}};
  std::vector<GmkRow> rows;
  for (const Case& c : cases) {
    GmkRow r;
    r.name = "chute";
    r.rec.type = c.type;
    r.rec.x = kOilRoadX;
    r.rec.y = kGmkStandY - 8.0f;
    r.setup = [c](GmkWorld& w) {
      w.put(0, kOilRoadX + (c.dx != 0.0f ? c.dx : 20.0f));
      w.ply[0]->obj.moveFlags |= kGmMoveGround;
      w.ply[0]->state = 0;
      w.ply[0]->holder = {};
    };
    r.frames = 3;
    r.expect = [c](GmkWorld& w, GM_OBJ_WORK* o) {
      ASSERT_NE(o, nullptr);
      EXPECT_EQ((o->flags & kGmObjDefeated) != 0, c.speed == 0.0f);
      if (c.speed == 0.0f) {
        EXPECT_TRUE(w.lines("ply oilSlide").empty());
        return;
      }
      EXPECT_EQ(w.lines("ply oilSlide"), (std::vector<std::string>{"ply oilSlide 0 " + gmkFmt(c.speed)}));
      EXPECT_EQ(gmObjGet(w.ply[0]->holder), o);
    };
    rows.push_back(r);
  }
  runAll(rows);
  // Airborne: no slide.
  GmkRow air;
  air.rec.type = 643;
  air.rec.x = kOilRoadX;
  air.rec.y = kGmkStandY - 8.0f;
  air.setup = [](GmkWorld& w) {
    w.put(0, kOilRoadX + 20.0f, kGmkStandY - 20.0f);  // off the floor
    w.ply[0]->obj.moveFlags &= ~kGmMoveGround;
    w.ply[0]->state = 0;
  };
  air.frames = 3;
  air.expect = [](GmkWorld& w, GM_OBJ_WORK*) { EXPECT_TRUE(w.lines("ply oilSlide").empty()); };
  kill(run(air));
}

TEST_F(GmkOilTest, ACoopLinkedLeadIsMarkedAndSparksButNeverSlides) {
  begin();
  GmkRec r;
  r.type = 643;
  r.x = kOilRoadX;
  r.y = kGmkStandY - 8.0f;
  ASSERT_NE(spawn(r), nullptr);
  for (int s = 0; s < 2; ++s) {
    put(s, kOilRoadX + 20.0f);
    ply[s]->mode |= kGmPlyMdCoopHold;
    ply[s]->obj.moveFlags |= kGmMoveGround;
  }
  steps(3);
  EXPECT_EQ(lines("ply oilSlide"), std::vector<std::string>{});
  EXPECT_NE(ply[0]->status & kGmGmkOilFloorBit, 0u);
  EXPECT_EQ(ply[1]->status & kGmGmkOilFloorBit, 0u);
  EXPECT_FALSE(lines("ply slideSparks 0").empty());
  EXPECT_TRUE(lines("ply slideSparks 1").empty());
  // Bit 0x100000 keeps the sparks off.
  restart();
  ply[0]->status |= kGmGmkOilSparksOff;
  steps(2);
  EXPECT_TRUE(lines("ply slideSparks").empty());
  for (int s = 0; s < 2; ++s) ply[s]->mode &= ~kGmPlyMdCoopHold;
  ply[0]->status &= ~(kGmGmkOilFloorBit | kGmGmkOilSparksOff);
}

TEST_F(GmkOilTest, TheSoundSingletonPlaysOneCuePerSlidingPlayer) {
  begin();
  GmkRec r;
  r.type = 641;
  r.x = 3000.0f;
  GM_OBJ_WORK* chute = spawn(r);
  ASSERT_NE(chute, nullptr);
  step();
  GM_OBJ_WORK* sound = gmGmkOilSliderSound();
  ASSERT_NE(sound, nullptr);
  // A second chute makes no second singleton.
  r.x = 3100.0f;
  ASSERT_NE(spawn(r), nullptr);
  step();
  EXPECT_EQ(gmGmkOilSliderSound(), sound);
  int singles = 0;
  for (GM_OBJ_WORK* o = gmGmkFind(kGmObjKindOther, kGmGmkOilSoundType); o;
       o = gmGmkFind(kGmObjKindOther, kGmGmkOilSoundType, o)) {
    ++singles;
  }
  EXPECT_EQ(singles, 1);
  restart();
  plAudioScriptCue("OilSlider01", {kPlPlayerPreparing, kPlPlayerPlaying});
  ply[0]->state = 160;
  ply[1]->state = 53;
  steps(3);
  EXPECT_EQ(cues(), (std::vector<std::string>{"OilSlider01"}));
  ply[1]->extra |= kGmGmkOilSparksOff;
  steps(3);
  EXPECT_EQ(cues(), (std::vector<std::string>{"OilSlider01", "OilSlider01"}));
  GM_GMK_OIL_SOUND* w = gmGmkWork<GM_GMK_OIL_SOUND>(sound);
  EXPECT_EQ(gmGmkCueBusy(w->cue[0]), 1);
  EXPECT_EQ(gmGmkCueBusy(w->cue[1]), 1);
  // The lead stops: his cue stops and its player is given back.
  const int busy = cuePlayersInUse();
  ply[0]->state = 0;
  steps(2);
  EXPECT_EQ(w->cue[0], nullptr);
  EXPECT_EQ(gmGmkCueBusy(w->cue[1]), 1);
  EXPECT_EQ(cuePlayersInUse(), busy - 1);
  // Its destroy frees the other and forgets it.
  kill(gmObjHandle(sound));
  EXPECT_EQ(gmGmkOilSliderSound(), nullptr);
  EXPECT_EQ(cuePlayersInUse(), busy - 2);
  ply[1]->extra &= ~kGmGmkOilSparksOff;
  ply[1]->state = 0;
}

}  // namespace
}  // namespace gmktest
