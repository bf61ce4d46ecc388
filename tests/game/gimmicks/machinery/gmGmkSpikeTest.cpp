// Spikes and rising spike rows in the gimmick test world: which family a
// stage takes, the upward spikes that hurt only a rider, turned zone
// spikes, the retracting cycles of both families with their cue, the
// parts, the zone-9 light, and the rows' rise, lower and commands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/gimmicks/machinery/gmGmkRiseSpike.h"
#include "game/gimmicks/machinery/gmGmkSpike.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kSpikeX = 1000.0f;

class GmkSpikeTest : public GmkWorld {
 protected:
  void TearDown() override {
    goHome();
    GmkWorld::TearDown();
  }
  // The stage ends with the view back where it began.
  void goHome() {
    if (!started) return;
    put(0, 600.0f);
    put(1, 576.0f);
    steps(5);
  }
  void start(int stage) {
    goHome();
    if (started) end();
    begin(stage);
    modelSet(kGmGmkSpikeModelSlot, 3);
    // The view near the spikes (from stage 28 it is narrower).
    put(0, kSpikeX - 120.0f);
    put(1, kSpikeX - 150.0f);
    steps(30);
  }
  GM_OBJ_WORK* place(uint16_t type, uint16_t flags = 0, float y = kGmkStandY) {
    GmkRec r;
    r.type = type;
    r.x = kSpikeX;
    r.y = y;
    r.flags = flags;
    return spawn(r);
  }
  static GM_GMK_SPIKE* spike(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_SPIKE>(o); }
  static bool harmful(const GM_OBJ_WORK* o) { return !(o->flags & kGmObjDefeated); }
  static bool boxOn(GM_OBJ_WORK* o, bool second = false) {
    GM_STAGE_OBJ_WORK* so = gmStageObj(o);
    return ((second ? so->box2 : so->box)[1].flags & kGmHitActive) != 0;
  }
  // A player stands on the spike's solid (the map probe links it) or
  // goes back beside it.
  void ride(GM_OBJ_WORK* o, bool on, int slot = 0) {
    const GM_SOLID& s = gmStageObj(o)->solid;
    if (on) {
      put(slot, o->pos.x, o->pos.y + float(s.boxTop) - (kGmkFloorY - kGmkStandY));
    } else {
      put(slot, kSpikeX - 120.0f - 30.0f * float(slot));
    }
  }
  static int spines() {
    int n = 0;
    for (const std::string& c : cues()) n += c == "Spine";
    return n;
  }
  static int countType(uint32_t type) {
    int n = 0;
    for (GM_OBJ_WORK* o = gmGmkFind(kGmObjKindOther, type); o; o = gmGmkFind(kGmObjKindOther, type, o)) ++n;
    return n;
  }
};

TEST_F(GmkSpikeTest, EachFamilyOnlyOnItsOwnStages) {
  struct Case {
    int stage;
    uint16_t type;
    bool made;
  };
  const Case cases[] = {
      {4, 445, true}, {4, 450, true}, {4, 84, false}, {4, 89, false},  // zone stages
      {28, 84, true}, {28, 89, true}, {28, 445, false}, {28, 449, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stage) + " " + std::to_string(c.type));
    if (!started || gmStageNo != c.stage) start(c.stage);
    GM_OBJ_WORK* o = place(c.type);
    EXPECT_EQ(o != nullptr, c.made);
    if (o) kill(o->handle);
    EXPECT_TRUE(c.made || recordBack());  // a create that made none leaves its record free
  }
}

TEST_F(GmkSpikeTest, UpwardSpikesHurtOnlyARider) {
  start(4);
  GM_OBJ_WORK* up = place(445);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(spike(up)->direction, kGmGmkSpikeUp);
  steps(2);
  EXPECT_FALSE(boxOn(up));
  EXPECT_FALSE(boxOn(up, true));
  ride(up, true, 1);  // either player counts; both box sets follow
  steps(1);
  EXPECT_TRUE(boxOn(up));
  EXPECT_TRUE(boxOn(up, true));
  ride(up, false, 1);
  steps(1);
  EXPECT_FALSE(boxOn(up));
  // A side spike hurts on any contact; layout flag 0x1 turns 445 to point left.
  GM_OBJ_WORK* turned = place(445, 0x1);
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(spike(turned)->direction, kGmGmkSpikeLeft);
  steps(2);
  EXPECT_TRUE(boxOn(turned));
  const GM_HIT_BOX& b = gmStageObj(turned)->box[1];
  EXPECT_EQ(b.xMin, -37);
  EXPECT_EQ(b.xMax, -8);
  EXPECT_EQ(gmStageObj(turned)->solid.width, 40);

  // A zone upward retracting spike: harmful only while stood on; a downward
  // one harmful from creation.
  GM_OBJ_WORK* rUp = place(449);
  GM_OBJ_WORK* rDown = place(450);
  EXPECT_FALSE(harmful(rUp));
  EXPECT_TRUE(harmful(rDown));
  steps(2);
  EXPECT_FALSE(harmful(rUp));
  ride(rUp, true);
  steps(1);
  EXPECT_TRUE(harmful(rUp));
}

TEST_F(GmkSpikeTest, ZoneRetractingSpikeStaysOutThroughItsFirstToggle) {
  start(4);
  GM_OBJ_WORK* o = place(449);
  ASSERT_NE(o, nullptr);
  std::vector<float> offset;  // after each frame
  std::vector<int> spine;
  for (int f = 1; f <= 240; ++f) {
    step();
    offset.push_back(spike(o)->offset);
    spine.push_back(spines());
  }
  auto at = [&](int frame) { return offset[size_t(frame - 1)]; };
  // The first toggle comes 90 frames after creation and only arms the step.
  EXPECT_FLOAT_EQ(at(150), 0.0f);
  EXPECT_TRUE(spike(o)->solidStep & kGmGmkSpikeStepOn);
  // 61 frames after that move ended it goes in, 4 a frame over 9 frames.
  EXPECT_FLOAT_EQ(at(154), 0.0f);
  EXPECT_FLOAT_EQ(at(155), 4.0f);
  EXPECT_FLOAT_EQ(at(163), 36.0f);
  // "Spine" once it is in.
  EXPECT_EQ(spine[size_t(164 - 1)], 0);
  EXPECT_EQ(spine[size_t(165 - 1)], 1);
  // Out again 61 frames later.
  EXPECT_FLOAT_EQ(at(226), 36.0f);
  EXPECT_FLOAT_EQ(at(227), 32.0f);
  EXPECT_FLOAT_EQ(at(235), 0.0f);
  EXPECT_EQ(spine.back(), 1);
  // The solid goes in with it.
  EXPECT_EQ(gmStageObj(o)->solid.boxTop, -32);
}

TEST_F(GmkSpikeTest, ClassicRetractingSpikeGoesInFirstAndSoundsWhenOut) {
  start(28);
  GM_OBJ_WORK* o = place(88);
  ASSERT_NE(o, nullptr);
  EXPECT_FLOAT_EQ(o->scale.y, 1.0f);
  EXPECT_EQ(countType(kGmGmkSpikeClassicLayerType), 1);
  EXPECT_EQ(countType(kGmGmkSpikeClassicBaseType), 1);
  steps(91);  // the first toggle
  ASSERT_EQ(gmObjGet(o->handle), o);
  steps(6);
  EXPECT_NEAR(o->scale.y, 0.0f, 1e-5f);
  steps(2);
  EXPECT_EQ(spines(), 0);
  steps(61);  // the next toggle: out again, from a sliver
  EXPECT_NEAR(o->scale.y, 0.0625f, 1e-5f);
  steps(6);
  EXPECT_NEAR(o->scale.y, 1.0f, 1e-5f);
  steps(2);
  EXPECT_EQ(spines(), 1);
}

TEST_F(GmkSpikeTest, PartsFollowTheirFamily) {
  start(4);
  GM_OBJ_WORK* o = place(447);
  ASSERT_NE(o, nullptr);
  GM_OBJ_WORK* base = gmGmkFind(kGmObjKindOther, kGmGmkSpikeZoneBaseType);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(gmObjGet(base->parent), o);
  EXPECT_EQ(spike(base)->direction, kGmGmkSpikeDown);
  EXPECT_TRUE(base->flags & kGmObjNoCull);
  EXPECT_EQ(countType(kGmGmkSpikeClassicLayerType), 0);
  static const uint8_t kNone[4] = {};
  EXPECT_EQ(gmEvtSpawnObj(kGmGmkSpikeClassicLayerType, kSpikeX, kGmkStandY, 0, kNone, 0), nullptr);
}

TEST_F(GmkSpikeTest, ZoneNineLight) {
  for (int stage : {31, 46}) {
    gmStageNo = int16_t(stage);
    gmGmkSpikeSetLight();
    const GM_GMK_LIGHT& l = gmGmkSpikeLight();
    EXPECT_EQ(l.active, 1);
    EXPECT_FLOAT_EQ(l.color.r, 1.0f);
    EXPECT_FLOAT_EQ(l.color.a, 1.0f);
    const float raw[3] = {stage == 46 ? -0.1f : -1.0f, stage == 46 ? -0.09f : -1.0f, stage == 46 ? -0.93f : -1.0f};
    const float len = std::sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2]);
    EXPECT_FLOAT_EQ(l.intensity, stage == 46 ? 0.8f : 1.0f);
    EXPECT_NEAR(l.direction.x, raw[0] / len, 1e-5f);
    EXPECT_NEAR(l.direction.y, raw[1] / len, 1e-5f);
    EXPECT_NEAR(l.direction.z, raw[2] / len, 1e-5f);
  }
}

TEST_F(GmkSpikeTest, RisingRowsRiseLowerAndObeyCommands) {
  start(4);
  const float baseY = 1100.0f;
  GM_OBJ_WORK* base = place(kGmGmkRiseSpikeBaseType, 0, baseY);
  ASSERT_NE(base, nullptr);
  GM_OBJ_WORK* row = gmGmkFind(kGmObjKindOther, kGmGmkRiseSpikeType);
  ASSERT_NE(row, nullptr);
  steps(2);
  EXPECT_FLOAT_EQ(row->pos.y, baseY + 32.0f);
  EXPECT_FALSE(harmful(row));
  // Raised: 10 frames up, "Boss2_06" once; raising again changes nothing.
  gmGmkRiseSpikeRaiseAll();
  steps(1);
  gmGmkRiseSpikeRaiseAll();
  steps(4);
  EXPECT_FLOAT_EQ(row->pos.y, baseY + 32.0f - 4.0f * 3.2f);
  steps(5);
  EXPECT_EQ(row->main2, gmGmkRiseSpikeUp);
  steps(1);
  EXPECT_FLOAT_EQ(row->pos.y, baseY);
  int raised = 0;
  for (const std::string& c : cues()) raised += c == "Boss2_06";
  EXPECT_EQ(raised, 1);
  // Up: harmful only with a rider.
  EXPECT_FALSE(harmful(row));
  gmStageObj(row)->solid.rider = ply[0]->obj.handle;
  steps(1);
  EXPECT_TRUE(harmful(row));
  // Lowered: harmless at once, down over 10 frames; no timers without bit 0x1.
  gmGmkRiseSpikeLowerAll();
  EXPECT_FALSE(harmful(row));
  gmStageObj(row)->solid.rider = {};
  steps(11);
  EXPECT_EQ(row->main2, gmGmkRiseSpikeIdle);
  steps(600);
  EXPECT_FLOAT_EQ(row->pos.y, baseY + 32.0f);
  // The timers: rise after 480 frames down, lower after 180 up.
  row->word[0].u |= kGmGmkRiseSpikeTimed;
  row->word[2].i = 0;
  steps(479);
  EXPECT_EQ(row->main2, gmGmkRiseSpikeIdle);
  steps(1);
  EXPECT_EQ(row->main2, gmGmkRiseSpikeRise);
  steps(10 + 180);
  EXPECT_EQ(row->main2, gmGmkRiseSpikeLower);
  // A row placed without a base stands at y 0.
  GM_OBJ_WORK* lone = place(kGmGmkRiseSpikeType, 0, baseY);
  steps(1);
  EXPECT_FLOAT_EQ(lone->pos.y, 0.0f);
}

}  // namespace
}  // namespace gmktest
