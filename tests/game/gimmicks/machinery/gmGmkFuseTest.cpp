// Fuses and dynamite in the gimmick test world: the pieces' models and
// burning animations by kind and direction, lighting by touch, the burn in
// index order with the cue handed on, a broken line, the end piece's flash
// and blast, the dynamite's blast and growth, the blown shell on respawn,
// and the pieces kept while their line is in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/kyMotion.h"
#include "game/gimmicks/machinery/gmGmkFuse.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "tests/support/worlds/gmGmkWorld.h"
#include "tests/support/writers/graphics/matAnimWriter.h"

namespace gmktest {
namespace {

constexpr int32_t kFuseSetSlot = 2136;
constexpr float kFuseY = kGmkStandY + 16.0f;

// Direction bits of the record's flags: in (low nibble), out (high).
constexpr uint16_t dirs(int in, int out) { return uint16_t((1u << in) | (0x10u << out)); }

GmkRec fuseRec(uint16_t type, int line, int index, uint16_t flags = dirs(0, 2), uint8_t byte2 = 0, float x = 1000.0f,
               bool keep = true) {
  GmkRec r;
  r.type = type;
  r.x = x;
  r.y = kFuseY;
  r.flags = keep ? uint16_t(flags | 0x800) : flags;  // 0x800: never culled by the view
  r.p[0] = uint8_t(line);
  r.p[1] = uint8_t(index);
  r.p[2] = byte2;
  return r;
}

class GmkFuseTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    gmGmkFuseReset();
  }
  void TearDown() override {
    gmGmkFuseSetModels(nullptr, 0);
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  // The fuse set (27 models) and its burning animations, entry i lasting
  // 10 + i frames.
  GM_MODEL* withSet() {
    std::vector<float> lengths;
    for (int i = 0; i < kGmGmkFuseMatAnims; ++i) lengths.push_back(10.0f + float(i));
    place(kGmGmkFuseMatSlot, matAnimArchive(lengths));
    GM_MODEL* set = modelSet(kFuseSetSlot, kGmGmkFuseModels);
    gmGmkFuseSetModels(set, kGmGmkFuseModels);
    return set;
  }
  static GM_GMK_FUSE* work(GM_OBJ_WORK* o) { return o ? gmGmkWork<GM_GMK_FUSE>(o) : nullptr; }
  // A line laid left to right from x 1000, a piece every 32.
  std::vector<GM_OBJ_HANDLE> lay(int line, const std::vector<int>& indexes, uint16_t endType = 0) {
    std::vector<GM_OBJ_HANDLE> out;
    for (size_t i = 0; i < indexes.size(); ++i) {
      const bool last = i + 1 == indexes.size() && endType;
      const uint16_t flags = indexes[i] == 0 ? uint16_t(0x20) : dirs(0, 2);
      out.push_back(gmObjHandle(
          spawn(fuseRec(last ? endType : kGmGmkFuseType, line, indexes[i], flags, 0, 1000.0f + 32.0f * float(i)))));
    }
    return out;
  }
  // The lead walks onto the start piece's touch box.
  void touchStart(GM_OBJ_HANDLE start) {
    GM_OBJ_WORK* o = gmObjGet(start);
    ASSERT_NE(o, nullptr);
    put(0, o->pos.x + 16.0f, kGmkStandY);
    steps(2);  // a piece made this frame meets the player from the next
    put(0, 600.0f);
  }
  static bool lit(GM_OBJ_HANDLE h) {
    const GM_GMK_FUSE* w = work(gmObjGet(h));
    return w && (w->own & kGmGmkFuseLit);
  }
};

TEST_F(GmkFuseTest, PiecesTakeTheirModelAndBurningAnimationByKindAndDirection) {
  struct Case {
    uint16_t type;
    int index;
    uint16_t flags;
    int32_t model, anim;
    uint32_t own;
  };
  const Case cases[] = {
      {kGmGmkFuseType, 3, dirs(0, 0), 22, 1, kGmGmkFuseSame},
      {kGmGmkFuseType, 3, dirs(1, 2), 10, 10, 0},
      {kGmGmkFuseType, 3, dirs(3, 3), 21, 2, kGmGmkFuseSame},
      {kGmGmkFuseType2, 3, 0x3 | 0x60, 9, 9, 0},  // the lowest bit of each nibble: in 0, out 1
      {kGmGmkFuseType, 0, 0x20, 13, 15, kGmGmkFuseStart},  // start, out 1
      {kGmGmkFuseType, 0, 0x80, 15, 13, kGmGmkFuseStart},
      {kGmGmkFuseEndType, 4, dirs(0, 2), 3, -1, kGmGmkFuseEnd},
      // An end piece's in direction is its low nibble's value: 1 here, as
      // its out direction.
      {kGmGmkFuseEndType, 4, dirs(0, 1), 0, -1, kGmGmkFuseEnd | kGmGmkFuseSame},
      {kGmGmkFuseEndType2, 4, dirs(0, 3), 1, -1, kGmGmkFuseEnd},
      {kGmGmkFuseType, 3, 0x1, -1, -1, 0},  // no out direction: nothing to draw
  };
  begin();
  GM_MODEL* set = withSet();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " flags " + std::to_string(c.flags));
    GM_OBJ_WORK* o = spawn(fuseRec(c.type, 5, c.index, c.flags));
    ASSERT_NE(o, nullptr);
    const GM_GMK_FUSE* w = work(o);
    EXPECT_EQ(w->own & ~kGmGmkFuseLit, c.own);
    EXPECT_EQ(gmObjGet(gmFuseLines[5].piece[c.index]), o);
    if (c.model < 0) {
      EXPECT_EQ(o->model, nullptr);
    } else {
      ASSERT_NE(o->model, nullptr);
      EXPECT_EQ(o->model->modelObj, set[c.model].modelObj);
    }
    if (c.anim >= 0) {
      ASSERT_NE(o->model->motion, nullptr);
      EXPECT_EQ(kyMatAnimLastFrame(o->model->motion) - kyMatAnimFirstFrame(o->model->motion), 10.0f + c.anim);
      EXPECT_NE(o->dispFlags & kGmDispHeld, 0u);  // held until lit
    }
    // Only the start piece has a box: the touch box.
    EXPECT_EQ((w->so.box[2].flags & kGmHitActive) != 0, c.index == 0);
    EXPECT_EQ(w->so.box[0].flags & kGmHitActive, 0u);
    kill(gmObjHandle(o));
    EXPECT_FALSE(gmObjGet(gmFuseLines[5].piece[c.index]));
  }
}

TEST_F(GmkFuseTest, ATouchLightsTheLineAndPiecesBurnInIndexOrderPassingTheCue) {
  begin();
  const int baseCues = cuePlayersInUse();
  // Placed out of order: the table orders them by index.
  const GM_OBJ_HANDLE p2 = gmObjHandle(spawn(fuseRec(kGmGmkFuseType, 7, 2, dirs(0, 2), 0, 1064.0f)));
  const GM_OBJ_HANDLE p0 = gmObjHandle(spawn(fuseRec(kGmGmkFuseType, 7, 0, 0x40, 0, 1000.0f)));
  const GM_OBJ_HANDLE p1 = gmObjHandle(spawn(fuseRec(kGmGmkFuseType, 7, 1, dirs(0, 2), 0, 1032.0f)));
  steps(3);
  EXPECT_FALSE(lit(p0));
  EXPECT_EQ(gmFuseLines[7].lit, 0);
  // A player's touch lights the line.
  touchStart(p0);
  EXPECT_EQ(gmFuseLines[7].lit, 1);
  EXPECT_EQ(gmObjGet(p0)->main2, gmGmkFuseBurn);
  EXPECT_NE(gmStageObj(gmObjGet(p0))->stageFlags & kGmStageObjGone, 0u);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Fuse"}));
  EXPECT_EQ(cuePlayersInUse(), baseCues + 1);
  EXPECT_EQ(lines("eff z 18").size(), 1u);  // the spark and its glow
  EXPECT_EQ(lines("eff z 19").size(), 1u);
  // Undrawn, each piece burns through in a frame and hands the cue on.
  GS_SND_CUE* cue = work(gmObjGet(p0))->cue;
  ASSERT_NE(cue, nullptr);
  step();
  EXPECT_TRUE(lit(p1));
  EXPECT_FALSE(lit(p2));
  EXPECT_EQ(work(gmObjGet(p1))->cue, cue);
  EXPECT_EQ(work(gmObjGet(p0))->cue, nullptr);
  for (int i = 0; i < 8; ++i) step();
  EXPECT_FALSE(gmObjGet(p0));
  EXPECT_FALSE(gmObjGet(p1));
  EXPECT_FALSE(gmObjGet(p2));
  // The last piece stopped the cue; nothing was played again.
  EXPECT_EQ(cuePlayersInUse(), baseCues);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Fuse"}));
  // Lit pieces are gone for good; the line stays lit.
  EXPECT_EQ(gmFuseLines[7].lit, 1);
}

TEST_F(GmkFuseTest, APieceBurnsForItsAnimationAtItsOwnSpeed) {
  struct Case {
    uint8_t byte2;
    int frames;
  };
  // Piece 1 (in 0, out 2): animation entry 4, 14 frames long.
  const Case cases[] = {{10, 14}, {20, 7}, {0, 14}};
  begin();
  withSet();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.byte2));
    gmGmkFuseReset();
    const GM_OBJ_HANDLE p1 = gmObjHandle(spawn(fuseRec(kGmGmkFuseType, 2, 1, dirs(0, 2), c.byte2, 1032.0f)));
    const GM_OBJ_HANDLE p2 = gmObjHandle(spawn(fuseRec(kGmGmkFuseType, 2, 2, dirs(0, 2), 0, 1064.0f)));
    ASSERT_NE(gmObjGet(p1), nullptr);
    steps(2);
    EXPECT_EQ(gmObjGet(p1)->model->texAnimFrame, 0.0f);  // held while unlit
    work(gmObjGet(p1))->own |= kGmGmkFuseLit;
    step();  // it starts burning
    int n = 0;
    for (; n < 60 && !lit(p2); ++n) step();
    EXPECT_NEAR(n, c.frames, 1);
    kill(p2);
    kill(p1);
  }
}

TEST_F(GmkFuseTest, AMissingIndexOrTheLastIndexStopsTheLineAndItsCue) {
  struct Case {
    std::vector<int> indexes;
    size_t litCount;  // pieces lit in the end
  };
  const Case cases[] = {
      {{0, 1, 3}, 2},    // 2 is missing: 3 is never lit
      {{0, 32}, 1},      // 1 is missing
  };
  begin();
  const int baseCues = cuePlayersInUse();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indexes.back());
    gmGmkFuseReset();
    std::vector<GM_OBJ_HANDLE> h = lay(3, c.indexes);
    touchStart(h[0]);
    for (int i = 0; i < 10; ++i) step();
    EXPECT_EQ(cuePlayersInUse(), baseCues);
    size_t unlit = 0;
    for (const GM_OBJ_HANDLE& p : h)
      if (gmObjGet(p)) ++unlit;
    EXPECT_EQ(h.size() - unlit, c.litCount);
    for (const GM_OBJ_HANDLE& p : h) kill(p);
  }
  // Index 32 is the line's last piece: its burn reads no piece beyond it and
  // stops the cue it holds.
  gmGmkFuseReset();
  GM_OBJ_WORK* last = spawn(fuseRec(kGmGmkFuseType, 3, kGmGmkFuseLastIndex));
  ASSERT_NE(last, nullptr);
  gmGmkCuePlay(&work(last)->cue, "Fuse");
  work(last)->own |= kGmGmkFuseLit;
  steps(5);
  EXPECT_FALSE(gmObjGet(gmFuseLines[3].piece[kGmGmkFuseLastIndex]));
  EXPECT_EQ(gmFuseLines[3].burntTo, -1);
  EXPECT_EQ(cuePlayersInUse(), baseCues);
}

TEST_F(GmkFuseTest, TheEndPieceFlashesBlastsAndWritesItsIndexAsBurntThrough) {
  struct Case {
    int out;
    int16_t yMin, yMax;
    int32_t effect;
  };
  const Case cases[] = {{2, -80, 16, 13}, {1, -16, 80, 12}};
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    gmGmkFuseReset();
    restart();
    GM_OBJ_WORK* o = spawn(fuseRec(kGmGmkFuseEndType, 4, 6, dirs(0, c.out), 3));
    ASSERT_NE(o, nullptr);
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    const GM_OBJ_HANDLE next = gmObjHandle(spawn(fuseRec(kGmGmkFuseType, 4, 7, dirs(0, 2), 0, 1100.0f)));
    GM_GMK_FUSE* w = work(o);
    w->own |= kGmGmkFuseLit;
    step();
    EXPECT_EQ(o->main2, gmGmkFuseEndFlash);
    EXPECT_NE(w->so.stageFlags & kGmStageObjGone, 0u);
    EXPECT_EQ(lines("eff z 0").size(), 1u);
    EXPECT_EQ(o->draw2 != nullptr, true);  // the glow
    // Four frames of flash; the delay of 3 lights the next piece meanwhile.
    steps(3);
    EXPECT_TRUE(lit(next));
    EXPECT_EQ(o->main2, gmGmkFuseEndFlash);
    step();
    EXPECT_EQ(o->main2, gmGmkFuseEndBlast);
    const GM_HIT_BOX& b = w->so.box[1];
    EXPECT_EQ(b.flags & (kGmHitOnce | kGmHitActive), kGmHitOnce | kGmHitActive);
    EXPECT_EQ(b.xMin, -32);
    EXPECT_EQ(b.xMax, 32);
    EXPECT_EQ(b.yMin, c.yMin);
    EXPECT_EQ(b.yMax, c.yMax);
    EXPECT_EQ(b.zMin, -500);
    EXPECT_EQ(lines("eff z " + std::to_string(c.effect)).size(), 1u);
    EXPECT_EQ(cues(), (std::vector<std::string>{"Dynamite"}));
    // After 10 frames the line is burnt through to it and it is hidden;
    // after 30 the blast box goes, and the piece with it.
    steps(9);
    EXPECT_EQ(gmFuseLines[4].burntTo, -1);
    step();
    EXPECT_EQ(gmFuseLines[4].burntTo, 6);
    EXPECT_NE(o->dispFlags & kGmDispHidden, 0u);
    steps(19);
    EXPECT_NE(b.flags & kGmHitActive, 0u);
    step();
    EXPECT_EQ(b.flags & kGmHitActive, 0u);
    steps(3);
    EXPECT_FALSE(gmObjGet(h));
    kill(next);
  }
  // The glow grows for the first 14 frames of its countdown, then fades.
  EXPECT_FLOAT_EQ(gmGmkFuseGlowSize(38), 2.5f);
  EXPECT_FLOAT_EQ(gmGmkFuseGlowSize(25), 5.75f);
  EXPECT_FLOAT_EQ(gmGmkFuseGlowSize(24), 6.0f);
  EXPECT_FLOAT_EQ(gmGmkFuseGlowSize(0), 0.0f);
}

TEST_F(GmkFuseTest, DynamiteBlowsWhenItsLineBurnsThroughToItsIndex) {
  struct Case {
    int out;  // the end piece's out direction
    bool turned;
    int32_t fx;
  };
  const Case cases[] = {{2, false, 48}, {3, true, 44}};
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    gmGmkFuseReset();
    restart();
    GM_OBJ_WORK* end = spawn(fuseRec(kGmGmkFuseEndType, 9, 5, dirs(0, c.out)));
    GM_OBJ_WORK* d = spawn(fuseRec(kGmGmkDynamiteType, 9, 5, 0, 0, 1100.0f));
    ASSERT_NE(end, nullptr);
    ASSERT_NE(d, nullptr);
    GM_GMK_FUSE* w = work(d);
    EXPECT_EQ(w->own, kGmGmkFuseDynamite);
    EXPECT_EQ(w->so.solid.owner, d);
    EXPECT_EQ(w->so.solid.width, 128);
    EXPECT_EQ(w->so.solid.boxTop, -128);
    EXPECT_EQ(d->main2, gmGmkDynamiteWait);
    // Another line's or another index's burn-through leaves it.
    gmFuseLines[8].burntTo = 5;
    gmFuseLines[9].burntTo = 4;
    step();
    EXPECT_EQ(d->main2, gmGmkDynamiteWait);
    gmFuseLines[9].burntTo = 5;
    step();
    EXPECT_EQ(byte11(), 1);
    EXPECT_EQ(w->so.solid.owner, nullptr);
    EXPECT_EQ(d->main2, gmGmkDynamiteDelay);
    EXPECT_EQ((w->own & kGmGmkFuseTurned) != 0, c.turned);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(lines("eff z " + std::to_string(c.fx + k)).size(), 1u);
    const GM_HIT_BOX& b = w->so.box[1];
    EXPECT_EQ(b.yMin, -144);
    EXPECT_EQ(b.xMax, 80);
    // After 10 frames the box grows every fourth frame for 32 frames.
    steps(10);
    EXPECT_EQ(d->main2, gmGmkDynamiteBlast);
    std::vector<int16_t> tops;
    for (int f = 0; f < 32; ++f) {
      step();
      if (f % 4 == 0) tops.push_back(b.yMin);
    }
    const int16_t* first = gmGmkDynamiteGrowth(c.turned, 0);
    const int16_t* last = gmGmkDynamiteGrowth(c.turned, 7);
    ASSERT_EQ(tops.size(), 8u);
    EXPECT_EQ(tops.front(), first[1]);
    EXPECT_EQ(tops.back(), last[1]);
    EXPECT_EQ(tops.back(), c.turned ? 320 : 192);
    EXPECT_NE(b.flags & kGmHitActive, 0u);
    step();
    EXPECT_EQ(b.flags & kGmHitActive, 0u);
    EXPECT_EQ(d->main2, nullptr);
    kill(gmObjHandle(end));
    // Culled and placed again: the blown shell, with no solid and no main.
    kill(gmObjHandle(d));
    ASSERT_TRUE(recordBack());
    GM_OBJ_WORK* shell = respawn();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(work(shell)->so.solid.owner, nullptr);
    EXPECT_EQ(shell->main2, nullptr);
    EXPECT_EQ(shell->dispFlags & kGmDispHidden, 0u);
    kill(gmObjHandle(shell));
  }
  // A blown shell whose record has flag 0x1 is hidden.
  GmkRec r = fuseRec(kGmGmkDynamiteType2, 9, 5, 0x1);
  r.byte11 = 1;
  GM_OBJ_WORK* hidden = spawn(r);
  ASSERT_NE(hidden, nullptr);
  EXPECT_NE(hidden->dispFlags & kGmDispHidden, 0u);
  EXPECT_EQ(hidden->main2, nullptr);
}

TEST_F(GmkFuseTest, PiecesAreKeptWhileTheirLineIsInUse) {
  begin();
  // In view and culled by it: the players stand at 600.
  GM_OBJ_WORK* piece = spawn(fuseRec(kGmGmkFuseType, 11, 4, dirs(0, 2), 0, 700.0f, false));
  GM_OBJ_WORK* dyn = spawn(fuseRec(kGmGmkDynamiteType, 11, 9, 0, 0, 760.0f, false));
  ASSERT_NE(piece, nullptr);
  ASSERT_NE(dyn, nullptr);
  step();
  EXPECT_EQ(piece->flags & kGmObjNoCull, 0u);  // no start piece, unlit
  EXPECT_EQ(dyn->flags & kGmObjNoCull, 0u);
  const GM_OBJ_HANDLE start = gmObjHandle(spawn(fuseRec(kGmGmkFuseType, 11, 0, 0x40, 0, 660.0f, false)));
  step();
  EXPECT_NE(piece->flags & kGmObjNoCull, 0u);
  EXPECT_NE(dyn->flags & kGmObjNoCull, 0u);
  // The start piece leaves the view unlit: the others may go too.
  kill(start);
  step();
  EXPECT_EQ(piece->flags & kGmObjNoCull, 0u);
  // Lit, the line keeps them though its start piece has gone.
  gmFuseLines[11].lit = 1;
  step();
  EXPECT_NE(piece->flags & kGmObjNoCull, 0u);
  EXPECT_NE(dyn->flags & kGmObjNoCull, 0u);
}

TEST_F(GmkFuseTest, TheSparkMovesOnToTheNextBurningPieceAndEndsWithTheLine) {
  begin();
  const GM_OBJ_HANDLE p0 = gmObjHandle(spawn(fuseRec(kGmGmkFuseType, 6, 0, 0x40, 0, 1000.0f)));
  const GM_OBJ_HANDLE p1 = gmObjHandle(spawn(fuseRec(kGmGmkFuseType, 6, 1, dirs(0, 2), 0, 1032.0f)));
  const GM_OBJ_HANDLE p2 = gmObjHandle(spawn(fuseRec(kGmGmkFuseType, 6, 2, dirs(0, 2), 0, 1064.0f)));
  step();
  // The spark the start piece's light makes (the zone's effects are not
  // loaded here, so it is made by hand).
  work(gmObjGet(p0))->own |= kGmGmkFuseLit;
  gmObjGet(p0)->main2 = gmGmkFuseBurn;
  GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), gmObjGet(p0));
  ASSERT_NE(e, nullptr);
  e->obj.flags |= kGmObjKeepOnParentKill;
  e->obj.word[0].i = 6;
  e->obj.main2 = gmGmkFuseSparkMain;
  const GM_OBJ_HANDLE spark = gmObjHandle(&e->obj);
  std::vector<float> xs, ys;
  for (int f = 0; f < 4 && gmObjGet(spark); ++f) {
    step();
    if (const GM_OBJ_WORK* s = gmObjGet(spark)) {
      xs.push_back(s->pos.x);
      ys.push_back(s->pos.y);
    }
  }
  // It rides each piece from its in edge (x + 0) while that piece burns.
  ASSERT_GE(xs.size(), 2u);
  EXPECT_NE(std::find(xs.begin(), xs.end(), 1032.0f), xs.end());
  EXPECT_NE(std::find(xs.begin(), xs.end(), 1064.0f), xs.end());
  EXPECT_FLOAT_EQ(ys.back(), kFuseY - 16.0f);
  // With no lit piece left the spark ends.
  for (int f = 0; f < 6 && gmObjGet(spark); ++f) step();
  EXPECT_FALSE(gmObjGet(spark));
  EXPECT_FALSE(gmObjGet(p1));
  EXPECT_TRUE(lit(p2));
}

TEST_F(GmkFuseTest, TheSparkRunsAlongEachPiecesPath) {
  GM_GMK_FUSE w{};
  struct Case {
    uint32_t own;
    uint16_t in, out;
    float t, x, y;
  };
  const Case cases[] = {
      {kGmGmkFuseStart, 0, 2, 0.0f, 16, -16},  // start pieces from the start point
      {kGmGmkFuseStart, 0, 2, 1.0f, 32, -16},
      {0, 0, 1, 0.5f, 8, -24},                  // left edge to top edge
      {0, 3, 2, 0.25f, 20, -4},
      {kGmGmkFuseSame, 2, 2, 0.25f, 26, -16},  // first leg, halfway
      {kGmGmkFuseSame, 2, 2, 0.75f, 6, -24},   // second leg, halfway
      {kGmGmkFuseSame, 1, 1, 1.0f, 40, 0},
  };
  for (const Case& c : cases) {
    w.own = c.own;
    w.in = c.in;
    w.out = c.out;
    const GM_VEC3 p = gmGmkFuseSparkAt(&w, c.t);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.in << c.out << c.t;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.in << c.out << c.t;
  }
}

}  // namespace
}  // namespace gmktest
