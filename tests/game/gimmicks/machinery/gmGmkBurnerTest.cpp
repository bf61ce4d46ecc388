// The burner (570 to 572) in the gimmick world: its timetable from the
// layout, the phases along the stage frame, the effects that live with
// their phase (the flame's hurting box among them) and the four voices
// that at most one burner a frame may take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/machinery/gmGmkBurner.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmHitBox.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// The zone bank is not loaded in the world: plain effects stand in for the
// burner's three, and the test ends their motions by hand.
GM_EFF_WORK* burnerTestEffect(int32_t column, GM_OBJ_WORK* parent, int32_t zone) {
  plCallLog("eff z " + std::to_string(column) + " row " + std::to_string(zone));
  return gmEffCreate(sizeof(GM_EFF_WORK), parent);
}

class GmkBurnerTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    gmGmkBurnerEffectSource(burnerTestEffect);
  }
  void TearDown() override {
    GmkWorld::TearDown();
    gmGmkBurnerEffectSource(nullptr);
  }
  GM_GMK_BURNER* burner(uint16_t type, uint16_t flags = 0, int8_t off = 0, int8_t flame = 0, uint8_t offset = 0,
                        float x = 1000.0f) {
    GmkRec r{.type = type, .x = x, .flags = flags};
    r.p[0] = uint8_t(off);
    r.p[1] = uint8_t(flame);
    r.p[2] = offset;
    GM_OBJ_WORK* o = spawn(r);
    EXPECT_NE(o, nullptr);
    return o ? gmGmkWork<GM_GMK_BURNER>(o) : nullptr;
  }
  // The phase at stage frame f, as the burner's step finds it.
  static int32_t phaseAt(GM_GMK_BURNER* w, int32_t f) {
    gmStageFrame = f;
    gmGmkBurnerPhase(w);
    return w->phase;
  }
};

TEST_F(GmkBurnerTest, TimetableFromTheLayout) {
  begin(14);
  struct Case {
    const char* name;
    uint16_t flags;
    int8_t off, flame;
    uint8_t offset;
    int32_t offLength, flameLength, cycleOffset, period;
  };
  const Case cases[] = {
      {"nothing set: the golden cycle", 0, 0, 0, 0, 180, 120, 0, 370},
      {"long off 0x1, byte 0", 0x1, 0, 0, 0, 180, 120, 0, 370},
      {"long off 0x2, byte 0", 0x2, 0, 0, 0, 180, 120, 0, 370},
      {"long off 0x3, byte 0", 0x3, 0, 0, 0, 180, 120, 0, 370},
      {"byte 6 = 20 alone", 0, 20, 0, 0, 20, 120, 0, 210},
      {"long off with -20", 0x1, -20, 0, 0, 160, 120, 0, 350},
      {"long flame with 10", 0x8, 0, 10, 0, 180, 190, 0, 440},
      {"offset: flag and byte", 0x10, 0, 0, 200, 180, 120, 380, 370},
      {"byte 8 alone", 0, 0, 0, 255, 180, 120, 255, 370},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_GMK_BURNER* w = burner(kGmGmkBurnerType, c.flags, c.off, c.flame, c.offset);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->offLength, c.offLength);
    EXPECT_EQ(w->flameLength, c.flameLength);
    EXPECT_EQ(w->so.obj.word[2].i, c.cycleOffset);
    EXPECT_EQ(w->period, c.period);
    kill(gmObjHandle(&w->so.obj));
  }
}

TEST_F(GmkBurnerTest, PhasesFollowTheStageFrame) {
  begin(14);
  GM_GMK_BURNER* w = burner(kGmGmkBurnerType);
  ASSERT_NE(w, nullptr);
  const std::pair<int32_t, int32_t> plain[] = {
      {0, kGmGmkBurnerOff},    {179, kGmGmkBurnerOff},   {180, kGmGmkBurnerWarn},  {239, kGmGmkBurnerWarn},
      {240, kGmGmkBurnerFlame}, {359, kGmGmkBurnerFlame}, {360, kGmGmkBurnerPuff}, {369, kGmGmkBurnerPuff},
      {370, kGmGmkBurnerOff},   {370 * 9 + 185, kGmGmkBurnerWarn},
  };
  for (auto [frame, phase] : plain) EXPECT_EQ(phaseAt(w, frame), phase) << "frame " << frame;
  EXPECT_EQ(w->choice, 1);  // the warning already runs the burning motion
  kill(gmObjHandle(&w->so.obj));
  // An offset of 30 moves the whole cycle 30 frames earlier, wrapping once.
  w = burner(kGmGmkBurnerType, 0, 0, 0, 30);
  EXPECT_EQ(phaseAt(w, 150), kGmGmkBurnerWarn);
  EXPECT_EQ(phaseAt(w, 340), kGmGmkBurnerOff);
  EXPECT_EQ(gmGmkBurnerCycleTime(w), 0);
  kill(gmObjHandle(&w->so.obj));
  // A layout whose period comes to 0 (off -50, flame -20) has cycle time 0
  // rather than dividing by zero.
  w = burner(kGmGmkBurnerType, 0, -50, -20);
  ASSERT_EQ(w->period, 0);
  gmStageFrame = 1234;
  EXPECT_EQ(gmGmkBurnerCycleTime(w), 0);
  kill(gmObjHandle(&w->so.obj));
  // Always burning: the flame whatever the frame.
  w = burner(kGmGmkBurnerType, kGmGmkBurnerAlwaysRec);
  for (int32_t f : {0, 100, 365}) EXPECT_EQ(phaseAt(w, f), kGmGmkBurnerFlame);
}

TEST_F(GmkBurnerTest, EffectsLiveWithTheirPhaseAndTheFlameHurts) {
  begin(14);
  struct Variant {
    uint16_t type;
    uint16_t angle;
    int16_t box[4];
  };
  const Variant variants[] = {
      {570, 0x0000, {-28, 48, 28, 160}}, {571, 0xC000, {48, -28, 160, 28}}, {572, 0x4000, {-160, -28, -48, 28}}};
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.type);
    gmStageFrame = 175;
    GM_GMK_BURNER* w = burner(v.type);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->so.obj.angle[2], v.angle);
    // Into the warning: its effect 48 below the burner, the flame's none yet.
    gmStageFrame = 180;
    gmGmkBurnerMain(w);
    GM_OBJ_WORK* warn = gmObjGet(w->warning);
    ASSERT_NE(warn, nullptr);
    EXPECT_EQ(reinterpret_cast<GM_EFF_WORK*>(warn)->inst.offset.y, -48.0f);  // drawing axes
    EXPECT_EQ(warn->flags & 0x80010u, 0x80010u);
    // Into the flame: the warning goes, the flame comes with its box.
    gmStageFrame = 240;
    gmGmkBurnerMain(w);
    step();
    EXPECT_EQ(gmObjGet(w->warning), nullptr);
    GM_OBJ_WORK* flame = gmObjGet(w->flame);
    ASSERT_NE(flame, nullptr);
    ASSERT_EQ(flame->boxCount, 2u);
    const GM_HIT_BOX& b = flame->boxes[1];
    EXPECT_EQ((std::vector<int16_t>{b.xMin, b.yMin, b.xMax, b.yMax, b.zMin, b.zMax}),
              (std::vector<int16_t>{v.box[0], v.box[1], v.box[2], v.box[3], -16, 16}));
    EXPECT_TRUE(b.flags & kGmHitActive);
    EXPECT_EQ(flame->boxes[0].attackMask, 0);
    EXPECT_EQ(b.attackMask, 6);
    EXPECT_EQ(b.guardMask, 0xFFFB);
    EXPECT_EQ(b.hitGroups, 3);
    EXPECT_FALSE(flame->flags & kGmObjDefeated);
    kill(gmObjHandle(&w->so.obj));
  }
  EXPECT_EQ(lines("eff z"), (std::vector<std::string>{"eff z 2 row 3", "eff z 1 row 3", "eff z 2 row 3",
                                                      "eff z 1 row 3", "eff z 2 row 3", "eff z 1 row 3"}));
}

TEST_F(GmkBurnerTest, PuffOutlivesItsPhaseUntilItsMotionEnds) {
  begin(14);
  gmStageFrame = 365;
  GM_GMK_BURNER* w = burner(kGmGmkBurnerType);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* puff = gmObjGet(w->puff);
  ASSERT_NE(puff, nullptr);
  EXPECT_EQ(puff->flags & 0x80000u, 0u);
  // The next off phase keeps it.
  gmStageFrame = 375;
  puff->main2(puff);
  EXPECT_FALSE(puff->flags & kGmObjKill);
  EXPECT_EQ(gmObjGet(w->puff), puff);
  // Its motion ends: hidden, released, and the burner's link gone with it.
  puff->dispFlags |= kGmDispEnded;
  puff->main2(puff);
  EXPECT_TRUE(puff->flags & kGmObjKill);
  EXPECT_TRUE(puff->dispFlags & kGmDispHidden);
  EXPECT_EQ(w->puff, GM_OBJ_HANDLE{});
  // A puff still alive when the warning begins goes at once.
  gmStageFrame = 365;
  gmGmkBurnerMain(w);
  puff = gmObjGet(w->puff);
  ASSERT_NE(puff, nullptr);
  gmStageFrame = 370 + 180;
  gmGmkBurnerPhase(w);
  puff->main2(puff);
  EXPECT_TRUE(puff->flags & kGmObjKill);
  EXPECT_EQ(w->puff, GM_OBJ_HANDLE{});
}

TEST_F(GmkBurnerTest, FourVoicesAndOneStartAFrame) {
  begin(14);
  const int32_t playing0 = gmGmkBurnerPlayingCount();
  std::vector<GM_OBJ_HANDLE> burners;
  for (int i = 0; i < 5; ++i) {
    GM_GMK_BURNER* w = burner(kGmGmkBurnerType, kGmGmkBurnerAlwaysRec, 0, 0, 0, 900.0f + 40.0f * float(i));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(gmObjGet(w->flame), nullptr);  // burning from the first frame
    burners.push_back(gmObjHandle(&w->so.obj));
  }
  restart();
  for (int f = 1; f <= 6; ++f) {
    step();
    EXPECT_EQ(int(cues().size()), std::min(f, 4)) << "frame " << f;
  }
  EXPECT_EQ(cues(), std::vector<std::string>(4, "Burner01"));
  EXPECT_EQ(gmGmkBurnerPlayingCount() - playing0, 4);
  // One of the four goes: the fifth takes its voice on a later frame.
  GM_OBJ_HANDLE silent{};
  for (GM_OBJ_HANDLE h : burners)
    if (!(gmGmkWork<GM_GMK_BURNER>(gmObjGet(h))->own & kGmGmkBurnerSounding)) silent = h;
  ASSERT_NE(gmObjGet(silent), nullptr);
  for (GM_OBJ_HANDLE h : burners)
    if (h != silent) {
      kill(h);
      break;
    }
  steps(2);
  EXPECT_EQ(cues().size(), 5u);
  EXPECT_EQ(gmGmkBurnerPlayingCount() - playing0, 4);
  EXPECT_TRUE(gmGmkWork<GM_GMK_BURNER>(gmObjGet(silent))->own & kGmGmkBurnerSounding);
  for (GM_OBJ_HANDLE h : burners) kill(h);
  EXPECT_EQ(gmGmkBurnerPlayingCount(), playing0);
}

}  // namespace
}  // namespace gmktest
