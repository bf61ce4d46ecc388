// The Scara nest and the Scara: opening only from behind, one Scara per
// opening and the rearm, the release signal, the run time and the end of a
// Scara still linked to its nest.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/enemies/gmEneScara.h"
#include "tests/game/objects/gmMapTestMap.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

// Follows a Scara nest and the Scaras it lets out through rows of checks keyed by frame. A test
// touches the nest on frame 1, which opens it on frame 2 with a Scara inside; the Scara waits for
// the release, runs from frame 37, blinks and disappears, while the nest closes, idles and watches
// again. Until the release the Scara is linked to its nest and shares its end; afterwards it lives
// on alone. Most frame numbers follow from the clip lengths set in SetUp, so a change there shifts
// them.
struct EneScaraTest : EneRunTest {
  void SetUp() override {
    EneRunTest::SetUp();
    // emerge, idle, opening, closing (a pair each), run.
    kindClips(kGmEneScaraMotionSlot, {10, 10, 20, 20, 10, 10, 30, 30, 20}, 2);
    // At 100 frames these outlast the stretches checked, so a low frame number means that an
    // animation was started afresh.
    kindMats(kGmEneScaraMatSlot, std::vector<float>(6, 100.0f));
  }
  // Stands in for a real collision by calling the search box's own callback. The player is moved
  // first, because the nest judges from its position whether it is behind.
  void touch(GM_OBJ_WORK* nest, float dx) {
    ply[0]->obj.pos = GM_VEC3{nest->pos.x + dx, nest->pos.y, 0.0f};
    GM_HIT_BOX* search = &gmStageObj(nest)->box[kGmEneBoxSearch];
    search->onDefence(search, &plyBox[0]);
  }
  // Finds Scaras by the start of their state name, since the object list also holds the nest and
  // other objects. An object without a step function gets an empty name and is passed over, and so
  // is one in ScaraBlast.
  static std::vector<GM_OBJ_WORK*> scaras() {
    std::vector<GM_OBJ_WORK*> out;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      const std::string n = o->main2 ? gmEneStateName(o) : "";
      // Searching backwards from position 0 can match only at the very start, which makes this a
      // prefix test.
      if (n.rfind("Scara", 0) == 0 && n != "ScaraBlast") out.push_back(o);
    }
    return out;
  }
  void end(GM_OBJ_HANDLE h) {
    if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
    // A released Scara no longer ends with its nest, so it has to be killed separately or it would
    // turn up in the next row.
    for (GM_OBJ_WORK* s : scaras()) s->flags |= kGmObjKill;
    for (int i = 0; i < 3; ++i) frame();
  }
};

// The touch on frame 1 is answered on frame 2, so a nest that refuses must still be watching then,
// with no Scara made. A player exactly on the nest's x counts as behind.
TEST_F(EneScaraTest, NestOpensOnlyForAPlayerAtOrBehindIt) {
  struct Case {
    const char* name;
    uint16_t flags;  // bit 0: faces left
    float dx;
    bool opens;
  } cases[] = {
      {"facing right, player left of it", 0, -50, true},
      {"facing right, player on its x", 0, 0, true},
      {"facing right, player in front", 0, 50, false},
      {"facing left, player right of it", 1, 50, true},
      {"facing left, player in front", 1, -50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EneRow row{"nest", kGmEneScaraNestType, evtRec(kGmEneScaraNestType, c.flags)};
    row.checks = {{1, "NestWatch", [c, this](EneRunTest&, GM_OBJ_WORK* o) { touch(o, c.dx); }},
                  {2, c.opens ? "NestOpen" : "NestWatch",
                   [c](EneRunTest&, GM_OBJ_WORK*) { EXPECT_EQ(scaras().size(), c.opens ? 1u : 0u); }}};
    end(run(row));
  }
}

// Each of the nest's motions shows the material animation two below it from
// its start, for the facing; the idle's loops on with its motion.
TEST_F(EneScaraTest, NestShowsTheMaterialAnimationOfEachMotion) {
  // Facing right takes the second motion of each pair: idle 3, opening 5 and closing 7, which less
  // two gives 1, 3 and 5. Facing left takes 2, 4 and 6, which gives 0, 2 and 4.
  struct Case {
    const char* name;
    uint16_t flags;
    float dx;
    int32_t idle, open, close;
  } cases[] = {{"facing right", 0, -10, 1, 3, 5}, {"facing left", 1, 10, 0, 2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EneRow row{"nest", kGmEneScaraNestType, evtRec(kGmEneScaraNestType, c.flags, 0, 5, 0)};
    // Declared outside the checks so that the value read on frame 60 is still there on frame 65.
    float idleFrame = 0;
    // The animation shown and how far it has played at most.
    auto shows = [](int32_t mat, float upTo) {
      return [mat, upTo](EneRunTest&, GM_OBJ_WORK* o) {
        EXPECT_EQ(matShown(o), mat);
        EXPECT_LE(o->model->texAnimFrame, upTo);
      };
    };
    // The opening's 10 frames end by frame 12: the close starts over.
    row.checks = {{0, "NestIdle", shows(c.idle, 1.0f)},
                  {1, "NestWatch", [this, c](EneRunTest&, GM_OBJ_WORK* o) { touch(o, c.dx); }},
                  {2, "NestOpen", shows(c.open, 2.0f)},
                  {13, "NestRelease", shows(c.close, 3.0f)},
                  {60, "NestIdle",
                   [&idleFrame, c](EneRunTest&, GM_OBJ_WORK* o) {
                     EXPECT_EQ(matShown(o), c.idle);
                     EXPECT_TRUE(o->dispFlags & kGmDispLoop);
                     idleFrame = o->model->texAnimFrame;
                   }},
                  {65, "NestIdle", [&idleFrame](EneRunTest&, GM_OBJ_WORK* o) {
                     // Five frames on, the animation has advanced by five, so the idle neither
                     // restarts nor holds it.
                     EXPECT_NEAR(o->model->texAnimFrame, idleFrame + 5.0f, 1e-3f);
                   }}};
    end(run(row));
  }
}

TEST_F(EneScaraTest, OneScaraPerOpeningReleasedAfter26FramesAndRearmedAfter120) {
  // Run time 5 x 60 + 0 keeps the first Scara running throughout.
  EneRow row{"cycle", kGmEneScaraNestType, evtRec(kGmEneScaraNestType, 0, -2, 5, 0)};
  // A handle, so that the check on frame 37 can tell whether this same Scara is still alive.
  GM_OBJ_HANDLE first;
  row.checks = {
      {1, "NestWatch", [this](EneRunTest&, GM_OBJ_WORK* o) { touch(o, -10); }},
      {2, "NestOpen",
       [this, &first](EneRunTest&, GM_OBJ_WORK* o) {
         ASSERT_EQ(scaras().size(), 1u);
         first = gmObjHandle(scaras()[0]);
         EXPECT_EQ(reinterpret_cast<GM_ENE_SCARA*>(scaras()[0])->runTime, 300);
         touch(o, -10);  // open already: no second Scara
       }},
      {12, "NestRelease", [](EneRunTest&, GM_OBJ_WORK*) { EXPECT_STREQ(gmEneStateName(scaras()[0]), "ScaraReady"); }},
      {36, "NestRelease", [](EneRunTest&, GM_OBJ_WORK*) { EXPECT_STREQ(gmEneStateName(scaras()[0]), "ScaraReady"); }},
      {37, "NestClose",
       [&first](EneRunTest&, GM_OBJ_WORK*) {
         GM_OBJ_WORK* s = gmObjGet(first);
         ASSERT_NE(s, nullptr);
         EXPECT_STREQ(gmEneStateName(s), "ScaraRun");
         EXPECT_FLOAT_EQ(s->groundSpeed, 2.0f);  // -byte 6 facing right
         // The release cuts the link to the nest, and from here the end of one no longer brings
         // the end of the other.
         EXPECT_EQ(gmObjGet(s->parent), nullptr);
       }},
      {70, "NestIdle", [this](EneRunTest&, GM_OBJ_WORK* o) { touch(o, -10); }},
      {150, "NestIdle", [](EneRunTest&, GM_OBJ_WORK*) { EXPECT_EQ(scaras().size(), 1u); }},
  };
  GM_OBJ_HANDLE h = run(row);
  // 120 frames after the close (its clip started with the release) the nest
  // watches again.
  GM_OBJ_WORK* nest = gmObjGet(h);
  ASSERT_NE(nest, nullptr);
  int watchAt = 0;
  // The count goes on from 150, the last frame that the row ran, so f is still the frame number of
  // the cycle.
  for (int f = 151; f < 260 && !watchAt; ++f) {
    frame();
    if (std::string(gmEneStateName(nest)) == "NestWatch") watchAt = f;
  }
  // The close starts on frame 12 and its 30-frame clip ends on 41; 120 more give 161, with 2
  // frames allowed either way.
  EXPECT_GE(watchAt, 12 + 29 + 120 - 2);
  EXPECT_LE(watchAt, 12 + 29 + 120 + 2);
  end(h);
}

// The run time is 60 times the first byte plus the second: 0, then -60 + 30 = -30, then 5. The
// first two are used up on the first running frame, while 5 still has time left.
TEST_F(EneScaraTest, RunTimeZeroOrNegativeBlinksAtOnce) {
  struct Case {
    int8_t minutes;
    uint8_t frames;
    const char* state;
  } cases[] = {{0, 0, "ScaraBlink"}, {-1, 30, "ScaraBlink"}, {0, 5, "ScaraRun"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.minutes) * 60 + c.frames);
    EneRow row{"run", kGmEneScaraNestType, evtRec(kGmEneScaraNestType, 0, -2, c.minutes, c.frames)};
    GM_OBJ_HANDLE s;
    row.checks = {{1, "NestWatch", [this](EneRunTest&, GM_OBJ_WORK* o) { touch(o, -10); }},
                  {2, "NestOpen", [&s](EneRunTest&, GM_OBJ_WORK*) { s = gmObjHandle(scaras()[0]); }},
                  // Released on frame 37, it runs its first frame on 38.
                  {38, "NestClose", [&s, c](EneRunTest&, GM_OBJ_WORK*) {
                     ASSERT_NE(gmObjGet(s), nullptr);
                     EXPECT_STREQ(gmEneStateName(gmObjGet(s)), c.state);
                   }}};
    end(run(row));
  }
}

TEST_F(EneScaraTest, ScaraStillLinkedEndsWithItsNestAndBlinksOutAfterItsRun) {
  EneRow row{"linked", kGmEneScaraNestType, evtRec(kGmEneScaraNestType, 0, -2, 0, 3)};
  row.checks = {{1, "NestWatch", [this](EneRunTest&, GM_OBJ_WORK* o) { touch(o, -10); }},
                {20, "NestRelease", [](EneRunTest&, GM_OBJ_WORK* o) {
                   ASSERT_EQ(scaras().size(), 1u);
                   // Frame 20 lies before the release on 37, so the Scara is still waiting and
                   // linked when its nest is killed.
                   o->flags |= kGmObjKill;
                 }},
                {24, nullptr, [](EneRunTest&, GM_OBJ_WORK*) { EXPECT_TRUE(scaras().empty()); }}};
  // Needs no end, since the nest was killed in the row and its Scara went with it.
  run(row);
  // Released, a Scara runs its time, blinks 30 frames and is gone.
  EneRow free{"free", kGmEneScaraNestType, evtRec(kGmEneScaraNestType, 0, -2, 0, 3)};
  free.checks = {{1, "NestWatch", [this](EneRunTest&, GM_OBJ_WORK* o) { touch(o, -10); }},
                 {40, nullptr, [](EneRunTest&, GM_OBJ_WORK*) { EXPECT_STREQ(gmEneStateName(scaras()[0]), "ScaraBlink"); }},
                 {80, nullptr, [](EneRunTest&, GM_OBJ_WORK*) { EXPECT_TRUE(scaras().empty()); }}};
  // Each frame of the blink tints the Scara's model red (green and blue
  // pulsing); nothing tints it before.
  int tinted = 0;
  // A check on each frame from the opening to the end, so that the whole blink is counted and an
  // early tint is noticed.
  for (int f = 2; f < 80; ++f) {
    free.checks.push_back({f, nullptr, [&tinted](EneRunTest&, GM_OBJ_WORK*) {
                             const std::vector<GM_OBJ_WORK*> s = scaras();
                             // The Scara is gone before frame 80, and the checks left after that
                             // have nothing to look at.
                             if (s.empty()) return;
                             ASSERT_NE(s[0]->model, nullptr);
                             const bool blink = std::string(gmEneStateName(s[0])) == "ScaraBlink";
                             if (!blink) {
                               if (tinted == 0) EXPECT_EQ(s[0]->model->flashOn, 0) << gmEneStateName(s[0]);
                               return;
                             }
                             // The state changes a frame before the first tint, so this frame is
                             // not counted.
                             if (!s[0]->model->flashOn) return;  // the frame it starts to blink
                             EXPECT_EQ(s[0]->model->flashColor[0], 1.0f);
                             ++tinted;
                           }});
  }
  end(run(free));
  // The blink lasts 30 frames; one either way is allowed for where it starts and ends.
  EXPECT_GE(tinted, 29);
  EXPECT_LE(tinted, 31);
}

TEST_F(EneScaraTest, SandCellsSlowTheRunAndLetItSinkSlowly) {
  // Layer 1: sand (attribute 0x20) from y 128 down, across the map.
  collfix::Map m(4, 4);  // blocks of 64
  // Rows 2 and 3 of 64-unit blocks cover y from 128 to 255, and the nest at y 100 stands 28 above
  // them.
  m.fill(1, 0, 2, 3, 3, collfix::blockRef(m.add(collfix::blockFull(0x20))));
  gmtest::LoadedMap map;
  ASSERT_EQ(map.load(m), 0);
  // A run time of 300 keeps the Scara from blinking before the checks on frames 60 and 61.
  EneRow row{"sand", kGmEneScaraNestType, evtRec(kGmEneScaraNestType, 0, -3, 5, 0)};
  row.x = 100;
  row.y = 100;
  GM_OBJ_HANDLE s;
  float before = 0;
  row.checks = {{1, "NestWatch", [this](EneRunTest&, GM_OBJ_WORK* o) { touch(o, -10); }},
                {2, "NestOpen", [&s](EneRunTest&, GM_OBJ_WORK*) { s = gmObjHandle(scaras()[0]); }},
                {60, nullptr,
                 [&s, &before](EneRunTest&, GM_OBJ_WORK*) {
                   GM_OBJ_WORK* sc = gmObjGet(s);
                   ASSERT_NE(sc, nullptr);
                   EXPECT_STREQ(gmEneStateName(sc), "ScaraInSand");
                   EXPECT_FLOAT_EQ(sc->gravity, 0.015f);
                   before = sc->groundSpeed;
                 }},
                {61, nullptr, [&s, &before](EneRunTest&, GM_OBJ_WORK*) {
                   GM_OBJ_WORK* sc = gmObjGet(s);
                   ASSERT_NE(sc, nullptr);
                   // Sand takes 8 percent of the speed each frame, so the value saved on frame 60
                   // predicts the one on 61.
                   EXPECT_NEAR(sc->groundSpeed, before * 0.92f, 1e-4f);
                   // 3 is the speed that byte 6 gives on release.
                   EXPECT_LT(std::fabs(sc->groundSpeed), 3.0f);
                 }}};
  end(run(row));
  // The loaded map reaches the global collision data, which outlasts this test, so it is dropped
  // and zeroed for the tests that expect no map.
  gmMapCollForget();
  std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
}

}  // namespace
}  // namespace enetest
