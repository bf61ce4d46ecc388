// The Hari: the spike cycle and who can hurt it then, the warning flash, the
// movers on the stage clock, and movers that cannot move.
#include <gtest/gtest.h>

#include <vector>

#include "game/enemies/gmEneHari.h"
#include "game/enemies/gmEneHooks.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

std::vector<float> gFlashGreen;

struct EneHariTest : EneRunTest {
  void SetUp() override {
    EneRunTest::SetUp();
    gmStageFrame = 0;
    gFlashGreen.clear();
    GM_ENE_HOOKS h{};
    h.flashColor = [](const float rgb[3], GM_OBJ_WORK*, float, float, float) { gFlashGreen.push_back(rgb[1]); };
    h.flashReset = [](GM_OBJ_WORK*) { gFlashGreen.push_back(-1.0f); };
    gmEneHooksSet(h);
  }
  void TearDown() override {
    gmEneHooksSet({});
    EneRunTest::TearDown();
  }
  GM_ENE_HARI* make(uint16_t type, float x, float y, int8_t p0, int8_t p1, uint8_t p2, uint8_t p3, uint16_t flags = 0) {
    return reinterpret_cast<GM_ENE_HARI*>(gmEvtSpawnObj(type, x, y, flags, evtRec(type, flags, p0, p1, p2, p3).param, 0));
  }
  // Runs frames on the stage clock.
  void tick(int frames) {
    for (int i = 0; i < frames; ++i) {
      ++gmStageFrame;
      frame();
    }
  }
};

TEST_F(EneHariTest, SpikeCycleOfTheFirstEdition) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneHariMotionSlot));  // clip ends come from the test
  // Rest 1 x 30 frames, spikes 0 -> 300 frames.
  EneRow row{"type 15", 15, evtRec(15, 0, 0, 0, 1, 0)};
  auto spiked = [](EneRunTest&, GM_OBJ_WORK* o) {
    GM_STAGE_OBJ_WORK* so = gmStageObj(o);
    EXPECT_EQ(so->box[kGmEneBoxAttack].xMax, 24);
    EXPECT_EQ(so->box[kGmEneBoxBody].resistance, 3);  // no ordinary attack passes
  };
  row.checks = {
      {0, "HariRest", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(o->pos.z, gmDepthLayer(4)); }},
      {29, "HariRest"},
      {30, "HariWarn"},
      {89, "HariWarn"},
      {90, "HariPush", endClip},
      {91, "HariSpiked", spiked},
      {390, "HariSpiked"},
      {391, "HariRest",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         GM_STAGE_OBJ_WORK* so = gmStageObj(o);
         EXPECT_EQ(so->box[kGmEneBoxAttack].xMax, 12);
         EXPECT_EQ(so->box[kGmEneBoxBody].resistance, 1);
       }},
  };
  run(row);
  EXPECT_TRUE(gFlashGreen.empty());  // the first edition does not flash
}

TEST_F(EneHariTest, ModuleTwoFlashesAndOnlyTheCoopHoldGetsThrough) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneHariMotionSlot));  // clip ends come from the test
  EneRow row{"type 381", 381, evtRec(381, 0x80, 0, 0, 1, 1)};
  row.checks = {
      {0, "HariRest", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(o->pos.z, gmDepthLayer(4)); }},
      {30, "HariWarn"},
      {90, "HariPush",
       [](EneRunTest& t, GM_OBJ_WORK* o) {
         GM_HIT_BOX& body = gmStageObj(o)->box[kGmEneBoxBody];
         EXPECT_EQ(body.resistance, 0);
         ASSERT_NE(body.accept, nullptr);
         t.ply[0]->mode = 0;
         EXPECT_EQ(body.accept(&body, &t.plyBox[0]), 0);
         t.ply[0]->mode = 0x400;
         EXPECT_EQ(body.accept(&body, &t.plyBox[0]), 1);
         EXPECT_FALSE(o->dispFlags & kGmDispRenderState);
         endClip(t, o);
       }},
      {91 + 30, "HariRest", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(gmStageObj(o)->box[0].accept, nullptr); }},
  };
  run(row);
  // Reset when the warning starts, 60 steps of the 8-row cycle (moving on a
  // row every frame, from the second row), reset at its end.
  ASSERT_EQ(gFlashGreen.size(), 62u);
  EXPECT_EQ(gFlashGreen.front(), -1.0f);
  EXPECT_EQ(gFlashGreen.back(), -1.0f);
  const float rows[8] = {1, 0.75f, 0.5f, 0.25f, 0, 0.25f, 0.5f, 0.75f};
  for (int i = 0; i < 60; ++i) EXPECT_EQ(gFlashGreen[size_t(1 + i)], rows[(i + 1) % 8]) << i;
  // Without flag 0x80 module two sits on depth layer 7.
  EXPECT_EQ(gmEvtSpawnObj(380, 0, 0, 0, evtRec(380).param, 0)->pos.z, gmDepthLayer(7));
}

TEST_F(EneHariTest, MoversShareThePhaseWheneverMade) {
  // Horizontal: v = -2, D = 40 x 4 = 160, P = 10 + 40; made at x 1000
  // (centre 1080). n = 80, cycle 2 (80 + 50) = 260.
  GM_ENE_HARI* a = make(382, 1000, 500, 0, -2, 40, 10);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->n, 80);
  EXPECT_EQ(a->mode, kGmEneHariHorizontal);
  // Stage frame 0: the phase is t0 alone: o = 1000 - (1080 - 40) < 0 gives 0.
  EXPECT_EQ(a->t0, 0);
  EXPECT_EQ(gmEneHariPhase(a, 0), 0);
  EXPECT_EQ(a->e.so.obj.pos.x, 1160.0f);  // the start end: centre + D/2 for v < 0
  tick(77);
  GM_ENE_HARI* b = make(382, 1000, 500, 0, -2, 40, 10);
  tick(1);
  EXPECT_EQ(a->e.so.obj.pos.x, b->e.so.obj.pos.x);
  tick(150);
  EXPECT_EQ(a->e.so.obj.pos.x, b->e.so.obj.pos.x);
  EXPECT_EQ(a->e.so.obj.pos.x, gmEneHariAxisPos(a, gmEneHariPhase(a, gmStageFrame)));
  // A start offset of 20 x 4 units puts the first phase 80 / 2 = 40 frames in.
  gmStageFrame = 0;
  GM_ENE_HARI* c = make(382, 1000, 500, 20, 2, 40, 10);
  EXPECT_EQ(c->t0, int32_t((1080.0f + 40.0f - 1080.0f) / 2.0f));
}

TEST_F(EneHariTest, MoversThatCannotMoveStayStill) {
  struct Case {
    const char* name;
    uint16_t type;
    int8_t p0, p1;
    uint8_t p2, p3;
  } cases[] = {
      {"no travel at all", 382, 0, 3, 0, 0},
      {"horizontal with speed 0", 382, 0, 0, 10, 5},
      {"vertical with speed 0", 383, 0, 0, 5, 10},
      {"vertical, no pause, travel under one step", 383, 9, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_ENE_HARI* h = make(c.type, 600, 600, c.p0, c.p1, c.p2, c.p3);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->mode, kGmEneHariFixed);
    const GM_VEC3 at = h->e.so.obj.pos;
    tick(5);
    EXPECT_EQ(h->e.so.obj.pos.x, at.x);
    EXPECT_EQ(h->e.so.obj.pos.y, at.y);
    EXPECT_STREQ(gmEneStateName(&h->e.so.obj), "");
    h->e.so.obj.flags |= kGmObjKill;
    frame();
  }
}

TEST_F(EneHariTest, VerticalMoverTravelsAndPauses) {
  // v = 3 (down), D = 10 x 4 = 40, P = 6: n = 13, cycle 38.
  GM_ENE_HARI* h = make(383, 600, 600, 3, 0, 6, 10);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->n, 13);
  EXPECT_TRUE(gmEneFacesLeft(&h->e.so.obj));
  const float start = 620.0f - 20.0f, far = 620.0f + 20.0f;
  EXPECT_EQ(gmEneHariAxisPos(h, 0), start);
  EXPECT_EQ(gmEneHariAxisPos(h, 12), start + 36.0f);
  EXPECT_EQ(gmEneHariAxisPos(h, 13), far);
  EXPECT_EQ(gmEneHariAxisPos(h, 18), far);
  EXPECT_EQ(gmEneHariAxisPos(h, 19), far);
  EXPECT_EQ(gmEneHariAxisPos(h, 20), far - 3.0f);
  EXPECT_EQ(gmEneHariAxisPos(h, 37), start);
  EXPECT_EQ(gmEneHariPhase(h, 38), gmEneHariPhase(h, 0));
}

}  // namespace
}  // namespace enetest
