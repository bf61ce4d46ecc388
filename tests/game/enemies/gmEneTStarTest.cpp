// The T_STAR: when it wakes, its one aim and speed, the spin that ends on 0
// and the burst into five shards.
#include <gtest/gtest.h>

#include <vector>

#include "game/enemies/gmEneTStar.h"
#include "game/objects/gmEff.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

// These tests follow a star from waiting through drift, pause and burst to the gone state, with a
// scripted player position deciding when it wakes. Checks at fixed frames read its state, speed
// and roll angle. After the burst the star itself stays in the object list for a while, so its
// shards and its effect can still be found through their parent handle. Short model and material
// clips are set up first, because the animation checks need them.
struct EneTStarTest : EneRunTest {
  void SetUp() override {
    EneRunTest::SetUp();
    kindClips(kGmEneTStarMotionSlot, {30}, 2);
    kindMats(kGmEneTStarMatSlot, {100});
  }
  static GM_ENE_TSTAR* star(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_TSTAR*>(o); }
  // The star's children: its shards, or (effects) its burst effect.
  static std::vector<GM_OBJ_WORK*> shards(GM_OBJ_WORK* s, bool effects = false) {
    std::vector<GM_OBJ_WORK*> out;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      // Comparing the two truth values lets one test pick either group: effect children when the
      // argument is true, the others when it is false. List order is kept, so the index in the
      // result is the shard's number.
      if (gmObjGet(o->parent) == s && (o->kind == kGmEffKind) == effects) out.push_back(o);
    }
    return out;
  }
  void end(GM_OBJ_HANDLE h) {
    if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
    for (int i = 0; i < 3; ++i) frame();
  }
};

TEST_F(EneTStarTest, WakesWithin128AndDriftsAtHalfTimesTheFlagScale) {
  // The base speed of 0.5 is scaled by the low three flag bits: 0.5 * 0.75 = 0.375 for flags 3 and
  // 0.5 * 0.125 = 0.0625 for flags 4. Flags 8 touch none of these bits and leave 0.5. The wake
  // distance is strict, so 127 wakes the star and 128 does not.
  struct Case {
    const char* name;
    uint16_t flags;
    float dx, dy;
    uint32_t status;
    bool drifts;
    float speed;
  } cases[] = {
      {"no scale bits", 0, 100, 0, 0, true, 0.5f},
      {"bits 0 and 1", 3, 100, 0, 0, true, 0.375f},
      {"bit 2", 4, -100, 0, 0, true, 0.0625f},
      {"bits above 2 do not count", 8, 100, 0, 0, true, 0.5f},
      {"just inside", 0, 127, 0, 0, true, 0.5f},
      {"at 128", 0, 128, 0, 0, false, 0},
      {"diagonal", 0, 60, 80, 0, true, 0.5f},
      {"carried", 0, 10, 0, 0x400, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EneRow row{"star", kGmEneTStarType, evtRec(kGmEneTStarType, c.flags)};
    row.script = {{.frame = 0, .slot = 0, .x = c.dx, .y = c.dy, .status = c.status, .rel = true},
                  // Aimed once: a player who moves later is not followed.
                  {.frame = 5, .slot = 0, .x = -300, .y = -300, .rel = true}};
    row.checks = {{10, c.drifts ? "TStarDrift" : "TStarWait", [c](EneRunTest&, GM_OBJ_WORK* o) {
                     // Dividing by the distance gives the direction. For (60, 80) the length is
                     // 100, so the speed is 0.5 * 60 / 100 = 0.3 across and 0.5 * 80 / 100 = 0.4
                     // down.
                     const float len = std::sqrt(c.dx * c.dx + c.dy * c.dy);
                     EXPECT_NEAR(o->speed.x, c.drifts ? c.speed * c.dx / len : 0.0f, 1e-5f);
                     EXPECT_NEAR(o->speed.y, c.drifts ? c.speed * c.dy / len : 0.0f, 1e-5f);
                   }}};
    end(run(row));
  }
}

// The star's material animation plays while it waits and starts over as it
// drifts; its shards have none.
TEST_F(EneTStarTest, MaterialAnimationRestartsWithTheDriftAndShardsHaveNone) {
  EneRow row{"star", kGmEneTStarType, evtRec(kGmEneTStarType)};
  // The player arrives only in frame 20, so the material animation has run for a while by frame
  // 19, and a small frame number right after that can only come from a restart.
  row.script = {{.frame = 20, .slot = 0, .x = 50, .y = 0, .rel = true}};
  row.checks = {{19, "TStarWait",
                 [](EneRunTest&, GM_OBJ_WORK* o) {
                   EXPECT_EQ(matShown(o), 0);
                   EXPECT_GE(o->model->texAnimFrame, 15.0f);
                 }},
                {20, "TStarDrift", [](EneRunTest&, GM_OBJ_WORK* o) {
                   EXPECT_EQ(matShown(o), 0);
                   EXPECT_LE(o->model->texAnimFrame, 2.0f);
                 }},
                {160, "TStarGone", [](EneRunTest&, GM_OBJ_WORK* o) {
                   // The wake-up comes 20 frames later than in the burst test below, where the
                   // star is gone by frame 138, so frame 160 is safely past the burst.
                   const std::vector<GM_OBJ_WORK*> out = shards(o);
                   ASSERT_EQ(out.size(), 5u);
                   for (const GM_OBJ_WORK* s : out) EXPECT_EQ(matShown(s), -1);
                 }}};
  end(run(row));
}

TEST_F(EneTStarTest, DriftSpinsOnceEndingOnZeroThenBurstsIntoFiveShards) {
  // A full turn of 65536 does not divide evenly by 36 frames, at about 1820.4 a frame, so the
  // check for exactly 0 in frame 97 catches a spin that stops slightly short or runs over.
  EneRow row{"burst", kGmEneTStarType, evtRec(kGmEneTStarType)};
  row.script = {{.frame = 0, .slot = 0, .x = 50, .y = 0, .rel = true}};
  row.checks = {
      {1, "TStarDrift", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(o->angle[2], 0); }},
      // Timer 120 reaches 60 on the drift's 60th frame; 36 frames of spin.
      {70, "TStarDrift", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_NE(o->angle[2], 0); }},
      {97, "TStarDrift", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(o->angle[2], 0); }},
      {122, "TStarPause",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_EQ(o->speed.x, 0.0f);
         EXPECT_EQ(o->speed.y, 0.0f);
       }},
      {136, "TStarPause"},
      {137, "TStarBurst"},
      {138, "TStarGone",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         GM_STAGE_OBJ_WORK* so = gmStageObj(o);
         // The star outlasts its burst as an object, so its hit boxes have to be off or the empty
         // spot would still take part in collisions.
         for (int b = 0; b < 3; ++b) EXPECT_FALSE(so->box[b].flags & kGmHitActive) << b;
         EXPECT_TRUE(so->stageFlags & kGmStageObjGone);
         EXPECT_TRUE(o->dispFlags & 0x20);
         EXPECT_EQ(shards(o, true).size(), 1u);
         const std::vector<GM_OBJ_WORK*> out = shards(o);
         ASSERT_EQ(out.size(), 5u);
         // Shard k leaves at -72k degrees: straight up first, then up-left,
         // down-left, down-right, up-right.
         const float sx[5] = {0, -1, -1, 1, 1}, sy[5] = {-1, -1, 1, 1, -1};
         for (size_t k = 0; k < out.size(); ++k) {
           SCOPED_TRACE(k);
           const GM_OBJ_WORK* s = out[k];
           // The shards differ only in direction, the speed is 4 for each. Shard 1, at -72
           // degrees, moves by about (-3.80, -1.24), up and to the left because y grows downward.
           EXPECT_NEAR(std::hypot(s->speed.x, s->speed.y), 4.0f, 1e-3f);
           // Shard 0 goes straight up, and rounding may leave a tiny x speed of either sign, so it
           // is compared with 0 instead of by sign.
           if (sx[k] == 0) {
             EXPECT_NEAR(s->speed.x, 0.0f, 1e-3f);
           } else {
             EXPECT_GT(s->speed.x * sx[k], 0.0f);
           }
           EXPECT_GT(s->speed.y * sy[k], 0.0f);
           EXPECT_TRUE(gmStageObj(const_cast<GM_OBJ_WORK*>(s))->stageFlags & 0x8000);
           EXPECT_FALSE(gmStageObj(const_cast<GM_OBJ_WORK*>(s))->box[kGmEneBoxBody].flags & kGmHitActive);
         }
         // -72 * 182.04443 is about -13107.2, cut to -13107 and wrapped to 52429. The step through
         // a signed integer is needed because converting a negative float straight to an unsigned
         // type is undefined.
         EXPECT_EQ(out[1]->angle[2], uint16_t(int32_t(-72 * 182.04443f)));
       }},
      // Deleted 300 frames after the burst.
      {436, "TStarGone"},
      {440, nullptr, [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(o, nullptr); }},
  };
  // No cleanup follows, because the star deletes itself and the last check already expects it to
  // be gone.
  run(row);
}

}  // namespace
}  // namespace enetest
