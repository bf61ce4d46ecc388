// The snow walls and the co-op plough in the gimmick test world: who the
// wall answers, its solid's flag, where a plough starts and heads, the
// trail's chunks, turn limit, waits and crumbling, the blade, the drag on
// the lead, the spray, the exits, the stop and the lumps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/gimmicks/zone/gmGmkPlough.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kSnowWallX = 800.0f;
// The players stand 100 below the wall's top, inside its box.
constexpr float kSnowWallY = kGmkStandY - 100.0f;

class GmkPloughTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(4);
  }
  void TearDown() override {
    for (int s = 0; s < 2; ++s)
      if (ply[s]) ply[s]->mode &= ~kGmPlyMdCoopHold;
    GmkWorld::TearDown();
  }
  // A wall 256 x 256 from its position (bytes 6, 7 = 0, bytes 8, 9 = 128).
  GM_GMK_SNOW_WALL* wall(uint16_t flags = 0, std::vector<uint8_t> p = {0, 0, 128, 128}) {
    GmkRec r;
    r.type = kGmGmkSnowWallType;
    r.x = kSnowWallX;
    r.y = kSnowWallY;
    r.flags = flags;
    for (size_t i = 0; i < p.size() && i < 4; ++i) r.p[i] = p[i];
    GM_OBJ_WORK* o = spawn(r);
    return o ? gmGmkWork<GM_GMK_SNOW_WALL>(o) : nullptr;
  }
  // A wall (flags 0x2) the linked pair's lead touches 8 past its left edge,
  // which starts the plough; null when no wall was made.
  GM_GMK_SNOW_WALL* wallTouched() {
    GM_GMK_SNOW_WALL* w = wall(0x2);
    if (!w) return nullptr;
    link(0, true);
    ply[0]->obj.pos.x = kSnowWallX + 8.0f;
    touch(&w->so, 0);
    return w;
  }
  void link(int slot, bool on) {
    if (on)
      ply[slot]->mode |= kGmPlyMdCoopHold;
    else
      ply[slot]->mode &= ~kGmPlyMdCoopHold;
  }
  void touch(GM_STAGE_OBJ_WORK* so, int slot) {
    GM_HIT_BOX other{};
    other.owner = &ply[slot]->obj;
    GM_HIT_BOX& own = so->box[2];
    own.onDefence(&own, &other);
  }
  GM_GMK_PLOUGH* trail() {
    GM_GMK_PLOUGH_CTRL* k = gmGmkPloughLive();
    GM_OBJ_WORK* t = k ? gmObjGet(k->trail) : nullptr;
    return t ? gmGmkWork<GM_GMK_PLOUGH>(t) : nullptr;
  }
  GM_GMK_PLOUGH* blade() {
    GM_GMK_PLOUGH_CTRL* k = gmGmkPloughLive();
    GM_OBJ_WORK* t = k ? gmObjGet(k->blade) : nullptr;
    return t ? gmGmkWork<GM_GMK_PLOUGH>(t) : nullptr;
  }
  // A standalone plough at (x, y), heading `dir`, for the trail's own rules.
  GM_GMK_PLOUGH* plough(uint16_t dir, uint16_t flags = 0) {
    GmkRec r;
    r.type = kGmGmkPloughType;
    r.x = kSnowWallX;
    r.y = kSnowWallY;
    r.flags = flags;
    GM_OBJ_WORK* o = spawn(r, true);
    if (!o) return nullptr;
    auto* w = gmGmkWork<GM_GMK_PLOUGH>(o);
    w->direction = dir;
    return w;
  }
  static int count(const std::vector<std::string>& v, const std::string& s) {
    int n = 0;
    for (const std::string& x : v) n += x == s;
    return n;
  }
  static float scaleOf(const GM_GMK_PLOUGH* w, int n) { return w->scale[n].m[0]; }
  void endAll() {
    link(0, false);
    link(1, false);
    for (int i = 0; i < 200 && gmGmkPloughLive(); ++i) step();
    steps(200);
  }
};

TEST_F(GmkPloughTest, WallBoxSolidAndWhoStartsAPlough) {
  // Bytes 8 and 9 (2 x 40 = 80, 2 x 64 = 128) are rounded up to whole tiles.
  GM_GMK_SNOW_WALL* w = wall(0, {uint8_t(-8), uint8_t(-16), 40, 64});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->box[0], -16);
  EXPECT_EQ(w->box[1], -32);
  EXPECT_EQ(w->box[2], -16 + 128);
  EXPECT_EQ(w->box[3], -32 + 128);
  EXPECT_EQ(w->so.solid.width, 128);
  EXPECT_EQ(w->so.solid.boxLeft, -16);
  // The solid lets players through only while the lead is linked.
  step();
  EXPECT_FALSE(w->so.solid.flags & 0x100u);
  link(0, true);
  step();
  EXPECT_TRUE(w->so.solid.flags & 0x100u);
  link(0, false);
  step();
  EXPECT_FALSE(w->so.solid.flags & 0x100u);
  // Not linked, or outside the box (bounds included): no plough.
  put(0, kSnowWallX + 10.0f, kSnowWallY);
  touch(&w->so, 0);
  EXPECT_EQ(gmGmkPloughLive(), nullptr);
  link(0, true);
  ply[0]->obj.pos = GM_VEC3{kSnowWallX + 112.0f + 1.0f, kSnowWallY, ply[0]->obj.pos.z};
  touch(&w->so, 0);
  EXPECT_EQ(gmGmkPloughLive(), nullptr);
  ply[0]->obj.pos.x = kSnowWallX + 112.0f;
  touch(&w->so, 0);
  ASSERT_NE(gmGmkPloughLive(), nullptr);
  EXPECT_EQ(count(cues(), "SnowWall01"), 1);
  endAll();
}

TEST_F(GmkPloughTest, StartPointAndDirectionByFlags) {
  struct Case {
    const char* name;
    uint16_t flags;
    float x, y;
    uint16_t dir;
  };
  const float px = kSnowWallX + 100.0f, py = kSnowWallY + 120.0f;
  const std::vector<Case> cases = {
      {"from the top", 0x1, px, kSnowWallY + 4.0f, 0xC000},
      {"from the left", 0x2, kSnowWallX + 4.0f, py, 0},
      {"from the right", 0x4, kSnowWallX + 256.0f - 4.0f, py, 0x8000},
      {"the first flag wins", 0x6, kSnowWallX + 4.0f, py, 0},
      {"no flag: from below, at the player", 0x0, px, py, 0x4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_GMK_SNOW_WALL* w = wall(c.flags);
    ASSERT_NE(w, nullptr);
    link(0, true);
    ply[0]->obj.pos = GM_VEC3{px, py, ply[0]->obj.pos.z};
    touch(&w->so, 0);
    GM_GMK_PLOUGH_CTRL* k = gmGmkPloughLive();
    ASSERT_NE(k, nullptr);
    EXPECT_FLOAT_EQ(k->so.obj.pos.x, c.x);
    EXPECT_FLOAT_EQ(k->so.obj.pos.y, c.y);
    ASSERT_NE(trail(), nullptr);
    EXPECT_EQ(trail()->direction, c.dir);
    EXPECT_NE(blade(), nullptr);
    EXPECT_EQ(lines("ply ").size(), 0u);
    endAll();
    kill(gmObjHandle(&w->so.obj));
  }
}

TEST_F(GmkPloughTest, ASecondWallOnlyReplacesTheBox) {
  GM_GMK_SNOW_WALL* a = wallTouched();
  ASSERT_NE(a, nullptr);
  GM_GMK_PLOUGH_CTRL* k = gmGmkPloughLive();
  ASSERT_NE(k, nullptr);
  const GM_VEC3 at = k->so.obj.pos;
  GmkRec r;
  r.type = kGmGmkSnowWallType;
  r.x = kSnowWallX + 256.0f;
  r.y = kSnowWallY;
  r.p[2] = r.p[3] = 64;
  GM_OBJ_WORK* bo = spawn(r);
  ASSERT_NE(bo, nullptr);
  ply[0]->obj.pos.x = kSnowWallX + 260.0f;
  touch(gmStageObj(bo), 0);
  EXPECT_EQ(gmGmkPloughLive(), k);
  EXPECT_EQ(k->wall.pos.x, kSnowWallX + 256.0f);
  EXPECT_EQ(k->wall.box[2], 128);
  EXPECT_EQ(k->so.obj.pos.x, at.x);
  EXPECT_EQ(count(cues(), "SnowWall01"), 1);
  endAll();
}

TEST_F(GmkPloughTest, TrailChunksEveryFourFramesUpToSixteen) {
  GM_GMK_PLOUGH* w = plough(0);
  ASSERT_NE(w, nullptr);
  // Created with every chunk invisible and the counter at 4.
  for (int n = 0; n < kGmGmkPloughChunks; ++n) {
    EXPECT_EQ(scaleOf(w, n), 0.0f);
    EXPECT_EQ(w->nodes[n].node, 2 + n);
  }
  w->so.obj.word[2].i = 0;
  int ends = 0, frames = 0;
  while (!ends && frames < 100) {
    ends = gmGmkPloughAdvance(w, kSnowWallX + float(frames), kSnowWallY, 0x1000);
    ++frames;
  }
  EXPECT_EQ(frames, 64);
  EXPECT_EQ(w->chunks, 16);
  EXPECT_EQ(w->so.obj.word[2].i, 4);  // 16 chunks wait 4 frames
  EXPECT_FLOAT_EQ(scaleOf(w, 15), kGmGmkPloughChunkScale);
  // Chunk 0 stayed where it was fixed; the last one followed to the end.
  EXPECT_FLOAT_EQ(w->place[0].m[12], kSnowWallX + 3.0f);
  EXPECT_FLOAT_EQ(w->place[15].m[12], kSnowWallX + 63.0f);
  EXPECT_FLOAT_EQ(w->place[15].m[13], -kSnowWallY);
  EXPECT_EQ(gmGmkPloughAdvance(w, kSnowWallX, kSnowWallY, 0), 1);
  // Laid with layout flag 0x1 the node indices run backwards.
  GM_GMK_PLOUGH* f = plough(0, 0x1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->nodes[0].node, 17);
  EXPECT_EQ(f->nodes[15].node, 2);
  kill(gmObjHandle(&w->so.obj));
  kill(gmObjHandle(&f->so.obj));
}

TEST_F(GmkPloughTest, TurnBeyondTheLimitEndsTheTrailAndWaitsByChunks) {
  struct Case {
    uint16_t turn;
    int ends;
  };
  for (const Case& c : {Case{0x6000, 0}, Case{0xA000, 0}, Case{0x6001, 1}, Case{0x9FFF, 1}}) {
    SCOPED_TRACE(c.turn);
    GM_GMK_PLOUGH* w = plough(0);
    ASSERT_NE(w, nullptr);
    w->chunks = 1;
    EXPECT_EQ(gmGmkPloughAdvance(w, kSnowWallX, kSnowWallY, c.turn), c.ends);
    if (c.ends) {
      EXPECT_EQ(w->so.obj.word[2].i, 64);  // 1 chunk waits 64 frames
    }
    kill(gmObjHandle(&w->so.obj));
  }
}

TEST_F(GmkPloughTest, WaitThenCrumbleChunkByChunk) {
  GM_GMK_PLOUGH* w = plough(0);
  ASSERT_NE(w, nullptr);
  const GM_OBJ_HANDLE h = gmObjHandle(&w->so.obj);
  w->chunks = 2;
  for (int n = 0; n < 2; ++n) qxMatrixScaling(&w->scale[n], 3.2f, 3.2f, 3.2f);
  w->so.obj.word[2].i = 0;
  EXPECT_EQ(gmGmkPloughAdvance(w, kSnowWallX, kSnowWallY, 0x8000), 1);
  EXPECT_EQ(w->so.obj.word[2].i, 15 * 4);
  restart();
  steps(61);  // the wait: 60 counted down, then below 0
  EXPECT_EQ(scaleOf(w, 0), 3.2f);
  const float expect[4] = {2.4f, 1.6f, 0.8f, 0.0f};
  for (int n = 0; n < 2; ++n) {
    for (int s = 0; s < 4; ++s) {
      step();
      EXPECT_NEAR(scaleOf(w, n), expect[s], 1e-5f) << n << " " << s;
    }
  }
  EXPECT_EQ(lines("eff z 43").size(), 2u);
  steps(3);
  EXPECT_EQ(gmObjGet(h), nullptr);
}

TEST_F(GmkPloughTest, BladeScalesAndRadii) {
  GM_GMK_SNOW_WALL* a = wallTouched();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(blade(), nullptr);
  // The blade points the way the lead moved since the last frame.
  const GM_VEC3 k0 = gmGmkPloughLive()->so.obj.pos;
  ply[0]->obj.pos.x = k0.x + 4.0f;
  step();
  GM_GMK_PLOUGH* b = blade();
  const float scales[4] = {3.2f, 2.956f, 2.263f, 1.225f};
  const float radii[4] = {0.0f, 10.41f, 19.23f, 25.13f};
  auto reach = [&](int i) { return std::hypot(b->place[i].m[12] - k0.x, b->place[i].m[13] + k0.y); };
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(scaleOf(b, i), scales[i], 2e-3f) << i;
    EXPECT_NEAR(reach(i), radii[i], 2e-2f) << i;
  }
  EXPECT_EQ(scaleOf(b, 4), 0.0f);
  EXPECT_NEAR(reach(15), radii[3], 2e-2f);
  endAll();
}

TEST_F(GmkPloughTest, DragSprayAndPadsWhileRunning) {
  EXPECT_FLOAT_EQ(gmGmkPloughDrag(15.0f), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(gmGmkPloughDrag(10.0f), 7.0f / 12.0f);
  EXPECT_FLOAT_EQ(gmGmkPloughDrag(12.0f), 1.0f / 3.0f);
  struct Spray {
    uint16_t a;
    int32_t column;
  };
  for (const Spray& s : {Spray{0, 63}, Spray{0x1FFF, 63}, Spray{0x2000, 64}, Spray{0x4000, 64}, Spray{0x6000, 63},
                         Spray{0x8000, 63}, Spray{0xA000, 64}, Spray{0xDFFF, 64}, Spray{0xE000, 63}}) {
    EXPECT_EQ(gmGmkPloughSprayColumn(s.a), s.column) << s.a;
  }
  GM_GMK_SNOW_WALL* a = wallTouched();
  ASSERT_NE(a, nullptr);
  restart();
  GM_OBJ_WORK& P = ply[0]->obj;
  P.moveFlags |= kGmMoveGround;
  P.angle[2] = 0;
  P.groundSpeed = 6.0f;
  ply[0]->spinHold = 15.0f;
  P.pos.x += 4.0f;
  P.rideDisp = GM_VEC3{};
  gmGmkPloughLive()->so.obj.word[2].i = 0;
  step();
  EXPECT_EQ(lines("eff z 63").size(), 1u);
  EXPECT_EQ(gmGmkPloughLive()->so.obj.word[2].i, 60);
  EXPECT_EQ(gmGmkPloughLive()->column, 63);
  step();
  EXPECT_EQ(motors(0).low, kGmGmkRumbleStrength);
  // Heading up (the controller put below the lead): the spray changes
  // column once.
  gmGmkPloughLive()->so.obj.pos.y += 8.0f;
  step();
  EXPECT_EQ(lines("eff z 64").size(), 1u);
  endAll();
}

TEST_F(GmkPloughTest, ExitsMarkTheSideWithEdgeAndBurst) {
  // The stored wall is moved so that the controller lies out of its box on
  // one side (the sides are tested right, top, bottom, left).
  struct Case {
    const char* name;
    float wallDx, wallDy;
    const char* burst;
    uint16_t edge;
    float ex, ey;  // the exit point relative to the moved wall (-1: the controller's)
  };
  const std::vector<Case> cases = {
      {"right", -300.0f, 0.0f, "eff z 48", 0x8000, 252.0f, -1.0f},
      {"top", 0.0f, 300.0f, "eff z 49", 0x4000, -1.0f, 4.0f},
      {"bottom", 0.0f, -300.0f, "eff z 46", 0xC000, -1.0f, 252.0f},
      {"left", 300.0f, 0.0f, "eff z 47", 0x0000, 4.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_GMK_SNOW_WALL* w = wall(0);
    ASSERT_NE(w, nullptr);
    link(0, true);
    ply[0]->obj.pos.x = kSnowWallX + 100.0f;
    touch(&w->so, 0);
    GM_GMK_PLOUGH_CTRL* k = gmGmkPloughLive();
    ASSERT_NE(k, nullptr);
    const GM_OBJ_HANDLE kh = gmObjHandle(&k->so.obj);
    GM_GMK_PLOUGH* t = trail();
    ASSERT_NE(t, nullptr);
    const GM_OBJ_HANDLE th = gmObjHandle(&t->so.obj);
    steps(8);
    restart();
    k->wall.pos.x += c.wallDx;
    k->wall.pos.y += c.wallDy;
    const GM_VEC3 kp = k->so.obj.pos;
    step();
    link(0, false);  // standing in the box, the lead would start a new one
    step();          // released
    EXPECT_EQ(lines(c.burst).size(), 1u);
    EXPECT_EQ(lines("eff z").size(), 1u);
    EXPECT_EQ(gmObjGet(kh), nullptr);
    EXPECT_EQ(gmGmkPloughLive(), nullptr);
    ASSERT_EQ(gmObjGet(th), &t->so.obj);
    EXPECT_NE(t->state, nullptr);
    // The exit's edge piece hangs on the trail at the exit point, turned.
    GM_OBJ_WORK* edge = nullptr;
    for (GM_OBJ_WORK* e = gmGmkFind(kGmObjKindOther, kGmGmkPloughEdgeType); e;
         e = gmGmkFind(kGmObjKindOther, kGmGmkPloughEdgeType, e))
      if (e->parent == th && e->angle[2] == c.edge) edge = e;
    ASSERT_NE(edge, nullptr);
    EXPECT_FLOAT_EQ(edge->pos.x, c.ex < 0.0f ? kp.x : kSnowWallX + c.wallDx + c.ex);
    EXPECT_FLOAT_EQ(edge->pos.y, c.ey < 0.0f ? kp.y : kSnowWallY + c.wallDy + c.ey);
    endAll();
    EXPECT_EQ(gmObjGet(th), nullptr);
    kill(gmObjHandle(&w->so.obj));
  }
}

TEST_F(GmkPloughTest, SplittingUpStopsAndTheTrailTakesTheController) {
  GM_GMK_SNOW_WALL* w = wallTouched();
  ASSERT_NE(w, nullptr);
  GM_GMK_PLOUGH_CTRL* k = gmGmkPloughLive();
  const GM_OBJ_HANDLE kh = gmObjHandle(&k->so.obj);
  GM_GMK_PLOUGH* t = trail();
  ASSERT_NE(t, nullptr);
  const GM_OBJ_HANDLE th = gmObjHandle(&t->so.obj);
  for (int i = 0; i < 8; ++i) {
    ply[0]->obj.pos.x += 4.0f;
    step();
  }
  const int32_t chunks = t->chunks;
  link(0, false);
  step();
  ASSERT_EQ(gmObjGet(kh), &k->so.obj);
  EXPECT_EQ(k->so.obj.parent, th);
  EXPECT_FALSE(gmObjGet(k->trail));
  EXPECT_EQ(k->column, -1);
  EXPECT_EQ(t->so.obj.word[2].i, (17 - chunks) * 4 - 1);
  // It goes with its last trail.
  for (int i = 0; i < 300 && gmObjGet(th); ++i) step();
  EXPECT_EQ(gmObjGet(th), nullptr);
  steps(3);
  EXPECT_EQ(gmObjGet(kh), nullptr);
  EXPECT_EQ(gmGmkPloughLive(), nullptr);
}

TEST_F(GmkPloughTest, TurningBackStartsANewTrail) {
  GM_GMK_SNOW_WALL* w = wallTouched();
  ASSERT_NE(w, nullptr);
  const GM_OBJ_HANDLE first = gmObjHandle(&trail()->so.obj);
  for (int i = 0; i < 10; ++i) {
    ply[0]->obj.pos.x += 4.0f;
    step();
  }
  ply[0]->obj.pos.x -= 4.0f;
  step();  // ends the first trail
  EXPECT_EQ(trail(), nullptr);
  ply[0]->obj.pos.x -= 4.0f;
  step();  // a new one, heading left
  ASSERT_NE(trail(), nullptr);
  EXPECT_NE(gmObjHandle(&trail()->so.obj), first);
  EXPECT_EQ(trail()->direction, 0x8000);
  endAll();
}

TEST_F(GmkPloughTest, LumpsVanishForALinkedPlayerAndComeBack) {
  GmkRec r;
  r.type = kGmGmkSnowBitType;
  r.x = kSnowWallX;
  r.y = kSnowWallY;
  GM_OBJ_WORK* o = spawn(r);
  ASSERT_NE(o, nullptr);
  const GM_OBJ_HANDLE h = gmObjHandle(o);
  touch(gmStageObj(o), 0);
  steps(3);
  ASSERT_EQ(gmObjGet(h), o);
  link(0, true);
  touch(gmStageObj(o), 0);
  steps(3);
  EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_TRUE(recordBack());
  EXPECT_NE(respawn(), nullptr);
}

}  // namespace
}  // namespace gmktest
