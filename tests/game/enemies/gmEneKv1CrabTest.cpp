// The Kani's snap and pacing, and the Kokekko's shots, timing and holder.
#include <gtest/gtest.h>

#include "game/enemies/gmEneKani.h"
#include "game/enemies/gmEneKokekko.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmRand.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

using EneTurretTest = EneRunTest;

// The reach is strict and looks at one side only: -91 snaps, -92 does not, and a player 1 to the
// right is ignored though far nearer. Flag 0x1 makes the Kani face right, so the side is judged by
// position, not by facing.
TEST_F(EneTurretTest, KaniSnapsOnlyAtAPlayerOnItsLeft) {
  struct Case {
    const char* name;
    float dx;  // player x - Kani x
    const char* state;
  } cases[] = {
      {"left within 92", -91, "KaniSnap"},
      {"left at 92 exactly", -92, "KaniWalk"},
      {"right and touching", 1, "KaniWalk"},
      {"right far", 300, "KaniWalk"},
  };
  for (const Case& c : cases) {
    EneRow row{c.name, kGmEneKaniType, evtRec(kGmEneKaniType, 0x1, -50, 0, 100)};
    row.script = {{0, 0, c.dx, 0, 0, 0, 0, 0, 0, true}};
    row.checks = {{1, c.state}};
    GM_OBJ_HANDLE h = run(row);
    // The Kani of one case must be gone before the next is made; the frame after the kill flag
    // lets the object system act on it.
    if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
    frame();
  }
}

TEST_F(EneTurretTest, KaniClawBoxFollowsNode16) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneKaniMotionSlot));  // clip ends come from the checks
  EneRow row{"claw", kGmEneKaniType, evtRec(kGmEneKaniType, 0x1, -50, 0, 100), 500, 500};
  row.script = {{0, 0, -40, 0, 0, 0, 0, 0, 0, true}};
  row.checks = {{1, "KaniSnap",
                 [](EneRunTest&, GM_OBJ_WORK* o) {
                   // The box is stored relative to the Kani, so its position must not change
                   // between posing the node in frame 1 and reading the box in frame 2.
                   o->moveFlags &= ~kGmMoveGravity;
                   o->speed.y = 0;
                   // The node matrix is written directly, in place of a drawn pose. Its y axis
                   // points up while object positions grow downward, hence the minus sign on the y
                   // entry.
                   auto* m = const_cast<KY_MATRIX*>(gmSnmNode(&reinterpret_cast<GM_ENE_KANI*>(o)->snm, 16));
                   m->m[12] = o->pos.x + 20.5f;  // facing right: x as it is
                   m->m[13] = -(o->pos.y - 10.7f);
                 }},
                {2, "KaniSnap", [](EneRunTest&, GM_OBJ_WORK* o) {
                   const GM_HIT_BOX& b = gmStageObj(o)->box[kGmEneBoxAttack];
                   // Offsets are cut toward zero: 20.5 becomes 20 and -10.7 becomes -10, where
                   // rounding down would give -11. The box reaches 11 to each side of the node and
                   // 24 upward from it.
                   EXPECT_EQ(b.xMin, 20 - 11);
                   EXPECT_EQ(b.xMax, 20 + 11);
                   EXPECT_EQ(b.yMin, -10 - 24);
                   EXPECT_EQ(b.yMax, -10);
                 }}};
  run(row);
}

TEST_F(EneTurretTest, KaniPacesWhileThePlayerIsRight) {
  // Fixed pace (flag 0x01): 15 frames, then it turns about on the spot.
  EneRow row{"pace", kGmEneKaniType, evtRec(kGmEneKaniType, 0x1, -50, 0, 100)};
  row.script = {{0, 0, 40, 0, 0, 0, 0, 0, 0, true}};
  // Checks on both sides of the turn pin it to one frame, so a pace count that is off by one fails
  // here.
  row.checks = {
      {1, "KaniWalk",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_FALSE(gmEneFacesLeft(o));
         EXPECT_EQ(reinterpret_cast<GM_ENE_KANI*>(o)->playerRight, 1);
       }},
      {16, "KaniWalk", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_FALSE(gmEneFacesLeft(o)); }},
      {17, "KaniWalk",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_TRUE(gmEneFacesLeft(o));
         EXPECT_EQ(o->speed.x, -0.5f);
       }},
  };
  run(row);
  // The free pace draws from the game generator: 10 + draw mod 20.
  uint32_t seed = gmRandSeed;
  // Stepping a copy of the seed, taken before the spawn, predicts the draw the Kani will make
  // itself. With the modulus the pace lies between 10 and 29.
  const uint32_t draw = gmRandStep(seed);
  GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneKaniType, 500, 500, 0, evtRec(0).param, 0);
  EXPECT_EQ(reinterpret_cast<GM_ENE_KANI*>(o)->pace, int32_t(10 + draw % 20));
}

TEST_F(EneTurretTest, KokekkoFiresOnItsInterval) {
  struct Case {
    int8_t p0, p1;
    int firstAim;  // frame of the first aim
    int secondAim;
  } cases[] = {
      {2, 1, 5, 16},  // delay 4; after the recoil, interval 8 runs below 0 on its ninth frame
      {-3, -1, 1, 4},  // both negative: 0; aims on the first idle frame after the recoil
      {0, 0, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.p0));
    GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneKokekkoType, 500, 500, 0x1, evtRec(0, 0, c.p0, c.p1).param, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(gmEneFacesLeft(o));
    int aims = 0, f = 0;
    std::vector<int> at;
    // The limit of 100 frames makes a Kokekko that stops aiming fail the size check below instead
    // of looping forever.
    while (aims < 2 && f < 100) {
      ++f;
      frame();
      if (std::string(gmEneStateName(o)) == "KokekkoAim") {
        ++aims;
        at.push_back(f);
        // The test ends both clips by hand, so each takes one frame. With no delay: aim at 1,
        // recoil at 2, idle at 3, aim again at 4.
        o->dispFlags |= kGmDispEnded;  // aim clip ends
        frame();
        ++f;
        EXPECT_STREQ(gmEneStateName(o), "KokekkoRecoil");
        o->dispFlags |= kGmDispEnded;  // recoil clip ends
      }
    }
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[0], c.firstAim);
    EXPECT_EQ(at[1], c.secondAim);
    o->flags |= kGmObjKill;
    frame();
  }
}

TEST_F(EneTurretTest, ADestroyedKokekkoLeavesItsHolderEmpty) {
  EneRow row{"holder", kGmEneKokekkoHolderType, evtRec(kGmEneKokekkoHolderType, 0, 4, 1)};
  row.placed = true;
  row.rec.x = 3;
  GM_OBJ_WORK* holder = spawn(row);
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->flags & kGmObjDefeated);
  GM_OBJ_WORK* k = nullptr;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (gmObjGet(o->parent) == holder) k = o;
  }
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(gmStageObj(k)->rec->type, kGmEneKokekkoType);
  EXPECT_EQ(gmStageObj(k)->rec->param[0], 4);
  apply({0, 0, 500, 500, 17});
  hit(k);
  // The mark goes into the placed record, not into row.rec, which is why the record is copied back
  // before the second spawn.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&placedRec)[11], 1);
  // The holder comes back with its record: empty now.
  holder->flags |= kGmObjKill;
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(placedRec.x, 3);
  row.rec = placedRec;
  const int before = [] {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) ++n;
    return n;
  }();
  holder = spawn(row);
  int after = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) ++after;
  // One more object means the holder alone; a new Kokekko would raise the count by at least two.
  EXPECT_EQ(after, before + 1);
}

}  // namespace
}  // namespace enetest
