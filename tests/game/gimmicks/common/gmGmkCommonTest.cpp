// The shared gimmick kinds in the gimmick test world: the warning source
// (368), the rings placed as objects (728, 606) and the sweep of every
// gimmick type below and from stage 28.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/course/gmGmkEscort.h"
#include "game/gimmicks/course/gmGmkRingObj.h"
#include "game/gimmicks/scenery/gmGmkWarning.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmRing.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

using GmkCommonTest = GmkWorld;

int countOf(const std::vector<std::string>& v, const std::string& s) {
  return int(std::count(v.begin(), v.end(), s));
}

TEST_F(GmkCommonTest, WarningPlaysEveryPeriodWhileTheActRuns) {
  struct Case {
    const char* name;
    uint8_t byte6;
    uint32_t stageFlags;
    int frames;
    int warnings;
  };
  const Case cases[] = {
      {"period 0: every frame", 0, 0, 10, 10},
      {"period 1: every frame", 1, 0, 10, 10},
      {"period 4", 4, 0, 12, 3},
      {"negative byte: never", 0x80, 0, 20, 0},
      {"0xFF: never", 0xFF, 0, 20, 0},
      {"act cleared", 0, 0x4, 10, 0},
      {"game over", 0, 0x20, 10, 0},
      {"start demo", 0, 0x1000, 10, 0},
  };
  for (const Case& c : cases) {
    GmkRow row;
    row.name = c.name;
    row.rec.type = kGmGmkWarningType;
    row.rec.p[0] = c.byte6;
    row.frames = c.frames;
    row.setup = [&](GmkWorld&) { gmStageFlags |= c.stageFlags; };
    row.expect = [&](GmkWorld& w, GM_OBJ_WORK* o) {
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(countOf(w.cues(), "Warning"), c.warnings);
      EXPECT_TRUE(o->flags & kGmObjNoCull);
      gmStageFlags &= ~c.stageFlags;
    };
    const GM_OBJ_HANDLE h = run(row);
    kill(h);
  }
}

TEST_F(GmkCommonTest, RingsGiveOneRingOnceAndNeverComeBack) {
  struct Case {
    const char* name;
    uint16_t type;
    bool leadOnLayer1;
    bool taken;
    int depthEntry;
  };
  const Case cases[] = {
      {"728 by the lead", kGmGmkRingObjType, true, true, 25},
      {"728 by the lead off layer 1", kGmGmkRingObjType, false, true, 25},
      {"606 by the lead on layer 1", kGmGmkRingObj2Type, true, true, 22},
      {"606 by the lead off layer 1", kGmGmkRingObj2Type, false, false, 22},
  };
  for (const Case& c : cases) {
    GmkRow row;
    row.name = c.name;
    row.rec.type = c.type;
    row.rec.x = 1000.0f;
    row.frames = 6;
    row.setup = [&](GmkWorld& w) {
      w.put(1, 200.0f);
      w.put(0, 1000.0f);
      if (c.leadOnLayer1) {
        w.ply[0]->obj.flags |= kGmObjLayer1;
      } else {
        w.ply[0]->obj.flags &= ~kGmObjLayer1;
      }
    };
    float z = 0.0f;
    row.script = [&](GmkWorld&, int, GM_OBJ_WORK* o) {
      if (o) z = o->pos.z;
    };
    row.expect = [&](GmkWorld& w, GM_OBJ_WORK* o) {
      EXPECT_FLOAT_EQ(z, gmDepthEntry(c.depthEntry));
      const std::vector<std::string> rings = w.lines("ply addRings");
      const std::vector<std::string> effects = w.lines("eff ");
      if (c.taken) {
        EXPECT_EQ(o, nullptr);
        EXPECT_EQ(rings, (std::vector<std::string>{"ply addRings 1"}));
        EXPECT_EQ(effects, (std::vector<std::string>{"eff c 53 1000 " + gmkFmt(kGmkStandY) + " " + gmkFmt(z - 8.0f)}));
        EXPECT_EQ(w.lastRec().x, 255) << "destroyed for good: the record is not given back";
      } else {
        EXPECT_NE(o, nullptr);
        EXPECT_TRUE(rings.empty());
        EXPECT_TRUE(effects.empty());
      }
    };
    const GM_OBJ_HANDLE h = run(row);
    kill(h);
    ply[0]->obj.flags |= kGmObjLayer1;
  }
}

TEST_F(GmkCommonTest, BackLayerRingTurnsWithTheStageRings) {
  GmkRow row;
  row.name = "606 spin";
  row.rec.type = kGmGmkRingObj2Type;
  row.rec.x = 900.0f;
  row.frames = 3;
  // The ring manager turns after the gimmicks: the ring takes the spin the
  // manager had when the ring ran.
  uint16_t spin = 0;
  row.script = [&](GmkWorld&, int, GM_OBJ_WORK*) { spin = gmRingWork ? gmRingWork->spin : 0; };
  row.expect = [&](GmkWorld&, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    ASSERT_NE(gmRingWork, nullptr);
    EXPECT_NE(spin, 0);
    EXPECT_EQ(o->angle[1], spin);
    EXPECT_TRUE(o->dispFlags & 0x400000u);
    EXPECT_EQ(o->draw, gmGmkDefaultDraw);
  };
  kill(run(row));
}

// The escort of a player and its probe as rows of the world: the escort
// follows the player it is hung on, the probe takes the player's place and
// looks ahead on the side the player faces.
TEST_F(GmkCommonTest, EscortAndProbeFollowThePlayer) {
  GmkRow row;
  row.name = "783 on the partner";
  row.rec.type = kGmGmkEscortType;
  row.runTime = true;
  row.frames = 4;
  GM_OBJ_HANDLE probe;
  row.setup = [](GmkWorld& w) { w.put(1, 640.0f); };
  row.spawned = [&](GmkWorld& w, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    o->parent = gmObjHandle(&w.ply[1]->obj);
    probe = gmGmkWork<GM_GMK_ESCORT>(o)->probe;
    ASSERT_NE(gmObjGet(probe), nullptr);
    EXPECT_EQ(gmGmkType(gmObjGet(probe)), int32_t(kGmGmkEscortProbeType));
  };
  row.script = [](GmkWorld& w, int f, GM_OBJ_WORK*) {
    w.put(1, 640.0f + 10.0f * f);
    if (f == 3) w.ply[1]->obj.dispFlags |= kGmDispMirrorX;
  };
  row.expect = [&](GmkWorld& w, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    GM_OBJ_WORK* p = gmObjGet(probe);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(o->pos.x, w.ply[1]->obj.pos.x);
    EXPECT_FLOAT_EQ(p->pos.x, w.ply[1]->obj.pos.x);
    EXPECT_EQ(p->mapBox[0], -32);
    EXPECT_EQ(p->mapBox[2], 0);
    w.ply[1]->obj.dispFlags &= ~kGmDispMirrorX;
  };
  const GM_OBJ_HANDLE h = run(row);
  kill(h);
  // The probe goes with its escort.
  steps(2);
  EXPECT_EQ(gmObjGet(probe), nullptr);
}

// A kind's model from a synthetic set: attached from a built set (never
// from one that was never built), drawn on the recording device.
TEST_F(GmkCommonTest, ModelFromASetIsAttachedAndDrawn) {
  begin();
  GM_MODEL* set = modelSet(1942, 2);
  ASSERT_NE(set, nullptr);
  GM_MODEL unbuilt{};
  GmkRow row;
  row.name = "728 with a set model";
  row.rec.type = kGmGmkRingObjType;
  row.rec.x = 800.0f;
  row.frames = 3;
  row.spawned = [&](GmkWorld&, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    GM_GMK_RING_OBJ* w = gmGmkWork<GM_GMK_RING_OBJ>(o);
    EXPECT_EQ(gmGmkAttachModel(o, &w->model, &unbuilt, 1, 0, -1), nullptr);
    EXPECT_EQ(gmGmkAttachModel(o, &w->model, set, 2, 2, -1), nullptr);
    EXPECT_EQ(gmGmkAttachModel(o, &w->model, set, 2, 1, 25), &w->model);
    EXPECT_FLOAT_EQ(o->pos.z, gmDepthEntry(25));
  };
  recordDraws();
  size_t before = 0;
  row.script = [&](GmkWorld& w, int f, GM_OBJ_WORK*) {
    if (f == 3) before = w.draws().draws.size();
  };
  row.expect = [&](GmkWorld& w, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    EXPECT_GT(w.draws().draws.size(), before);
  };
  kill(run(row));
}

// Every gimmick type below stage 28 and from it: no fault, no cue player
// left, motors at rest, the record given back.
TEST_F(GmkCommonTest, SweepEveryGimmickType) { sweep(4); }
TEST_F(GmkCommonTest, SweepEveryGimmickTypeFromStage28) { sweep(28); }

}  // namespace
}  // namespace gmktest
