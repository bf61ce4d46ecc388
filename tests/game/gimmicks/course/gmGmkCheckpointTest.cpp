// The checkpoint marker in the gimmick test world: what counts as passing
// it, what a pass stores and how the marker spins and lights, markers at or
// below the stored number, play mode 1, the tornado's contact on stage 12
// and the earlier campaign's depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/course/gmGmkCheckpoint.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/objects/gmDraw.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kMarkX = 1000.0f;
constexpr float kMarkY = kGmkFloorY;  // the record's y; the marker stands one below

class GmkMarkerTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    start(4);
  }
  void TearDown() override {
    goHome();
    gmPlayMode = 0;
    GmkWorld::TearDown();
  }
  void start(int stage) {
    if (started) {
      goHome();
      end();
    }
    begin(stage);
    if (stage == 12) passStartMessage();
    for (int s = 0; s < 2; ++s) home[s] = ply[s] ? ply[s]->obj.pos.x : 0.0f;
    gmRestartPoint = 0;
  }
  // The stage ends with the view back where it began.
  void goHome() {
    put(0, home[0]);
    put(1, home[1]);
    steps(5);
  }
  // A marker with number byte `byte6`; both players away from it.
  GM_GMK_MARKER* place(uint8_t byte6) {
    put(0, home[0]);
    put(1, home[1]);
    GmkRec r;
    r.type = 99;
    r.x = kMarkX;
    r.y = kMarkY;
    r.p[0] = byte6;
    GM_OBJ_WORK* o = spawn(r);
    restart();
    return o ? gmGmkWork<GM_GMK_MARKER>(o) : nullptr;
  }
  // One frame with the player of `slot` standing d units left of the marker
  // (d = marker x - player x).
  void standAt(int slot, float d) {
    put(slot, kMarkX - d);
    step();
  }
  // A frame in which the marker's motion has ended.
  void motionEnds(GM_GMK_MARKER* m) {
    gmGmkObj(m)->dispFlags |= kGmDispEnded;
    step();
  }
  void clear(GM_GMK_MARKER* m) {
    if (m) kill(gmObjHandle(gmGmkObj(m)));
    put(0, home[0]);
    put(1, home[1]);
    gmRestartPoint = 0;
  }
  static bool lit(const GM_GMK_MARKER* m) { return m->state == nullptr; }
  // Where the players stood at the start.
  float home[2] = {};
};

constexpr float kFar = 200.0f;

TEST_F(GmkMarkerTest, APlayerPassesWithinFourUnitsOrByCrossingInOneFrame) {
  struct Case {
    const char* name;
    int slot;
    std::vector<float> d;  // marker x - player x, frame by frame
    bool passes;
  };
  const Case cases[] = {
      {"at its foot", 0, {0}, true},
      {"at the band's right edge", 0, {4}, true},
      {"at the band's left edge", 0, {-4}, true},
      {"touching beside the band", 0, {6, 6, 6}, false},
      {"crossing to the right", 0, {6, -6}, true},
      {"crossing to the left", 0, {-6, 6}, true},
      {"crossing with a frame away between", 0, {6, kFar, -6}, false},
      {"the partner", 1, {2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_GMK_MARKER* m = place(3);
    ASSERT_NE(m, nullptr);
    step();
    // The restart y stands the toucher's feet (its map box's bottom) at the
    // marker's foot.
    const int16_t foot = ply[c.slot]->obj.mapBox[3];
    ply[c.slot]->obj.mapBox[3] = int16_t(10 + c.slot);
    gmPlyStartPosition = GM_VEC3{};
    for (float d : c.d) standAt(c.slot, d);
    put(c.slot, kMarkX - kFar);
    steps(2);
    ply[c.slot]->obj.mapBox[3] = foot;
    EXPECT_EQ(gmRestartPoint, c.passes ? 3 : 0);
    EXPECT_EQ(m->number, c.passes ? 0 : 3);
    EXPECT_FLOAT_EQ(gmPlyStartPosition.y, c.passes ? kMarkY + 1.0f - float(10 + c.slot) : 0.0f);
    clear(m);
  }
}

TEST_F(GmkMarkerTest, APassStoresTheRestartPointThenTheMarkerSpinsTwiceAndLights) {
  gmStageFlags &= ~(kGmStActTimer | kGmStPlayFrames);  // the clocks stand still
  GM_GMK_MARKER* m = place(7);
  GM_OBJ_WORK* o = gmGmkObj(m);
  EXPECT_FLOAT_EQ(o->pos.y, kMarkY + 1.0f);
  EXPECT_FLOAT_EQ(o->pos.z, gmDepthEntry(23));
  step();
  gmActTime = 1234;
  gmStageFrame = 5678;
  standAt(0, 1);
  step();
  EXPECT_EQ(gmRestartPoint, 7);
  EXPECT_EQ(gmMainState.keptActTimer, 1234);
  EXPECT_EQ(gmMainState.keptPlayFrames, 5678);
  EXPECT_FLOAT_EQ(gmPlyStartPosition.x, kMarkX);
  EXPECT_FLOAT_EQ(gmPlyStartPosition.y, kMarkY + 1.0f - 13.0f);
  EXPECT_TRUE(o->flags & kGmObjDefeated) << "its boxes are out of the hit pass";
  // The pass's frame ended the idle step; the next one starts the spins.
  if (m->state != gmGmkMarkerSpinMain) step();
  ASSERT_EQ(m->state, gmGmkMarkerSpinMain);
  EXPECT_EQ(cues(), std::vector<std::string>{"Marker"});
  motionEnds(m);
  EXPECT_EQ(m->state, gmGmkMarkerSpinMain) << "the second spin";
  EXPECT_EQ(m->spins, 1);
  motionEnds(m);
  EXPECT_EQ(m->state, gmGmkMarkerEndMain);
  EXPECT_TRUE(lines("eff").empty());
  motionEnds(m);
  EXPECT_TRUE(lit(m));
  EXPECT_EQ(lines("eff"), std::vector<std::string>{"eff c 52"});
  EXPECT_TRUE(o->dispFlags & kGmDispLoop);
  EXPECT_EQ(cues(), std::vector<std::string>{"Marker"});
  clear(m);
}

TEST_F(GmkMarkerTest, WithItsMotionsTheMarkerSpinsTwiceBeforeItLights) {
  // Idle (and end) motion 0 of 10 frames, spin motion 1 of 6.
  ASSERT_NE(modelSet(kGmGmkMarkerModelSlot, 1, {10.0f, 6.0f}, kGmGmkMarkerMotionSlot), nullptr);
  GM_GMK_MARKER* m = place(2);
  ASSERT_NE(gmGmkObj(m)->model, nullptr);
  step();
  standAt(0, 0);
  put(0, home[0]);
  int spinFrames = 0, endFrames = 0, frames = 0;
  while (!lit(m) && frames < 100) {
    step();
    ++frames;
    spinFrames += m->state == gmGmkMarkerSpinMain;
    endFrames += m->state == gmGmkMarkerEndMain;
  }
  EXPECT_TRUE(lit(m));
  EXPECT_GE(spinFrames, 9) << "two spins of six frames";
  EXPECT_LE(spinFrames, 13);
  EXPECT_GE(endFrames, 8);
  EXPECT_LE(endFrames, 12);
  EXPECT_EQ(cues(), std::vector<std::string>{"Marker"});
  clear(m);
}

TEST_F(GmkMarkerTest, AMarkerAtOrBelowTheStoredNumberLightsWithoutStoring) {
  struct Case {
    const char* name;
    int32_t stored;
    uint8_t byte6;
    bool idle;  // still waiting for a pass after its first frame
  };
  const Case cases[] = {
      {"number 0", 0, 0, false}, {"below the stored number", 3, 2, false}, {"the stored number", 3, 3, false},
      {"above it", 3, 4, true},  {"byte -1 reads 65535", 3, 0xFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmRestartPoint = c.stored;
    GM_GMK_MARKER* m = place(c.byte6);
    step();
    EXPECT_EQ(lit(m), !c.idle);
    EXPECT_EQ(m->so.box[2].flags & kGmHitActive ? 1 : 0, c.idle ? 1 : 0);
    standAt(0, 0);
    steps(2);
    EXPECT_EQ(gmRestartPoint, c.idle ? int32_t(uint16_t(int8_t(c.byte6))) : c.stored);
    EXPECT_TRUE(cues().empty() == !c.idle);
    clear(m);
  }
}

TEST_F(GmkMarkerTest, AHigherMarkerPassedElsewhereLightsThisOneAtOnce) {
  GM_GMK_MARKER* m = place(3);
  step();
  EXPECT_FALSE(lit(m));
  gmRestartPoint = 5;
  step();
  EXPECT_TRUE(lit(m));
  EXPECT_TRUE(cues().empty());
  EXPECT_EQ(gmRestartPoint, 5);
  clear(m);
}

TEST_F(GmkMarkerTest, InPlayModeOneNoMarkerIsMadeAndTheRecordStaysSpent) {
  gmPlayMode = 1;
  EXPECT_EQ(place(3), nullptr);
  EXPECT_EQ(lastRec().x, 255);
}

TEST_F(GmkMarkerTest, OnStageTwelveTheTornadoPassesItWithinSixteenUnits) {
  start(12);
  struct Case {
    const char* name;
    float d;
    bool partner;
    bool passes;
    float foot;  // the map-box bottom the restart y is taken with
  };
  const Case cases[] = {
      {"within 16: the partner's feet", 12, true, true, 20},
      {"beyond 16", 20, true, false, 0},
      {"no partner: the lead's feet", 12, false, true, 13},
  };
  GM_PLY_WORK* partner = ply[1];
  ASSERT_NE(partner, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    partner->obj.mapBox[3] = 20;
    if (!c.partner) gmPlySlotSet(1, nullptr);
    GM_GMK_MARKER* m = place(4);
    step();
    // The tornado: a placed object of type 583 whose box meets the marker's.
    GM_EVT_REC& rec = keptRec();
    rec.x = 255;
    rec.y = 255;
    rec.type = kGmGmkTornadoType;
    GM_STAGE_OBJ_WORK* t = gmStageObjCreate(&rec, kMarkX - c.d, kMarkY - 20.0f, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
    ASSERT_NE(t, nullptr);
    t->obj.moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
    GM_HIT_BOX& b = t->box[0];
    gmHitBoxSet(&b, -8, -8, 8, 8, -16, 16);
    b.flags |= kGmHitActive;
    b.attackMask = 1;
    b.group = 3;
    b.hitGroups = 1u << 2;
    b.onDefence = nullptr;
    steps(3);
    EXPECT_EQ(gmRestartPoint, c.passes ? 4 : 0);
    if (c.passes) {
      EXPECT_FLOAT_EQ(gmPlyStartPosition.y, kMarkY + 1.0f - c.foot);
    }
    t->obj.flags |= kGmObjKill;
    gmPlySlotSet(1, partner);
    partner->obj.mapBox[3] = 13;
    clear(m);
  }
}

// The sky act's own tornado, not a stand-in object: once stage 12's start
// message has gone, the tornado with its crew on board reaches a marker in
// the stage's frames and stores its restart point.
TEST_F(GmkMarkerTest, OnStageTwelveTheRealTornadoStoresTheRestartPoint) {
  start(12);
  ASSERT_FALSE(gmStageFlags & kGmStStartMsg);
  GM_GMK_MARKER* m = place(4);
  ASSERT_NE(m, nullptr);
  step();
  EXPECT_EQ(gmRestartPoint, 0);
  GM_OBJ_WORK* t = spawn(GmkRec{.type = kGmGmkTornadoType, .x = kMarkX - 40.0f, .y = kMarkY - 20.0f});
  ASSERT_NE(t, nullptr);
  int f = 0;
  for (; f < 60 && gmRestartPoint == 0; ++f) {
    t->pos.x = std::min(t->pos.x + 4.0f, kMarkX + 40.0f);
    step();
  }
  EXPECT_EQ(gmRestartPoint, 4) << "frames " << f << ", tornado at " << t->pos.x;
  kill(gmObjHandle(t));
  clear(m);
}

TEST_F(GmkMarkerTest, TheEarlierCampaignsMarkersStandAtTheMovableGroupsDepth) {
  start(28);
  GM_GMK_MARKER* m = place(1);
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(gmGmkObj(m)->pos.z, gmDepthEntry(4) - 16.0f);
  clear(m);
}

}  // namespace
}  // namespace gmktest
