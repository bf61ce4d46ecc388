// The Hari: the spike cycle and who can hurt it then, the warning flash, the
// movers on the stage clock, and movers that cannot move.
#include <gtest/gtest.h>

#include <vector>

#include "game/enemies/gmEneHari.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "tests/support/worlds/gmEneRunner.h"
#include "tests/support/writers/media/txbWriter.h"

namespace enetest {
namespace {

// The model's tint on each noted frame: its green, or -1 while untinted.
std::vector<float> gFlashGreen;

struct EneHariTest : EneRunTest {
  void SetUp() override {
    EneRunTest::SetUp();
    gmStageFrame = 0;
    gFlashGreen.clear();
  }
  void TearDown() override {
    gmEneHariRelease();
    EneRunTest::TearDown();
  }
  // The kind's archives with clips that end only when a test says, and its
  // two colourings as the stage's enemy routine makes them: the texture
  // archive's last entry is the second colouring's bundle, which the timed
  // kinds draw.
  void hariModels() {
    ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneHariMotionSlot));
    KybArchive textures;
    textures.members.push_back({.name = "HARI_B", .data = txbWrite({.textures = {{.name = "hari_b.dds"}}})});
    place(kGmEneHariModelSlot + 1, kybWrite(textures));
    gmEneHariLoad();
    for (int i = 0; i < 400 && gmModelSetBuild() != 1; ++i) frame();
    ASSERT_EQ(gmModelSetBuild(), 1);
  }
  // Checks that note the model's tint after every frame from first to last.
  static void noteTints(EneRow& row, int first, int last) {
    for (int f = first; f <= last; ++f) {
      row.checks.push_back({f, nullptr, [](EneRunTest&, GM_OBJ_WORK* o) {
                              ASSERT_NE(o->model, nullptr);
                              gFlashGreen.push_back(o->model->flashOn ? o->model->flashColor[1] : -1.0f);
                            }});
    }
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
  ASSERT_NO_FATAL_FAILURE(hariModels());  // clip ends come from the test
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
  noteTints(row, 0, 391);
  run(row);
  EXPECT_EQ(gFlashGreen, std::vector<float>(392, -1.0f));  // the first edition does not flash
}

TEST_F(EneHariTest, ModuleTwoFlashesAndOnlyTheCoopHoldGetsThrough) {
  ASSERT_NO_FATAL_FAILURE(hariModels());  // clip ends come from the test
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
  noteTints(row, 29, 91);
  run(row);
  // Reset as the warning starts (frame 30), then a step of the 8-row cycle
  // every frame from the second row; the 60th step (frame 90) ends in the
  // reset.
  ASSERT_EQ(gFlashGreen.size(), 63u);
  const float rows[8] = {1, 0.75f, 0.5f, 0.25f, 0, 0.25f, 0.5f, 0.75f};
  for (int f = 29; f <= 91; ++f) {
    const float want = f >= 31 && f <= 89 ? rows[(f - 30) % 8] : -1.0f;
    EXPECT_EQ(gFlashGreen[size_t(f - 29)], want) << "frame " << f;
  }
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
