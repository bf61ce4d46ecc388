// The Unides and Uniuni: the wake, the pulse that holds back the fire, the
// satellites fired one by one at the bottom of the orbit, the drift away,
// the satellites' end with their core, and the Uniuni's breathing orbit.
#include <gtest/gtest.h>

#include <vector>

#include "game/enemies/gmEneUnides.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

// Plays one Unides or Uniuni at a time through scripted frames and judges it from checks tied to
// frame numbers. A test fills an EneRow with player positions and checks, run() plays it and hands
// back the enemy's handle, and the satellites are then looked up in the object list. The handle
// goes through gmObjGet before use, since the enemy may be gone by then. Leftover objects are
// flagged kGmObjKill and given three frames to go, because ofType searches the whole list and
// would count satellites of an earlier pass.
struct EneUnidesTest : EneRunTest {
  void SetUp() override {
    EneRunTest::SetUp();
    kindClips(kGmEneUnidesMotionSlot, {30}, 2);
    kindClips(kGmEneUniuniMotionSlot, {30}, 2);
  }
  static GM_ENE_UNIDES* unides(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_UNIDES*>(o); }
  static GM_ENE_UNIUNI* uniuni(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_UNIUNI*>(o); }
  // Both kinds of satellite share the two state names, so the names only pick satellites out of
  // the list; the attack box's xMax then tells the kinds apart, 6 for the Unides and 4 for the
  // Uniuni. Objects without main2 are passed over before their state name is asked for.
  static std::vector<GM_OBJ_WORK*> ofType(uint16_t satType) {
    std::vector<GM_OBJ_WORK*> out;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      if (o->main2 && (std::string(gmEneStateName(o)) == "UniSatOrbit" || std::string(gmEneStateName(o)) == "UniSatFly")) {
        if (gmStageObj(o)->box[kGmEneBoxAttack].xMax == (satType == kGmEneUnidesSatType ? 6 : 4)) out.push_back(o);
      }
    }
    return out;
  }
};

TEST_F(EneUnidesTest, WakesBelow96) {
  // 95 and 96 lie on either side of the bound, which is strict: a player exactly 96 away leaves
  // the core in UnidesWatch.
  for (auto [dx, wakes] : {std::pair{95.0f, true}, {96.0f, false}}) {
    EneRow row{"wake", kGmEneUnidesType, evtRec(kGmEneUnidesType)};
    row.script = {{.frame = 0, .slot = 0, .x = dx, .y = 0, .rel = true}};
    row.checks = {{2, wakes ? "UnidesAttack" : "UnidesWatch"}};
    GM_OBJ_HANDLE h = run(row);
    if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(ofType(kGmEneUnidesSatType).empty()) << "satellites end with their core";
  }
}

// A check on each of 900 frames notes when things first happen, and the order is judged after the
// run from those frame numbers. They start at -1, so an event that never comes fails the
// comparisons below.
TEST_F(EneUnidesTest, PulseFirstThenSatellitesFlyOffOneByOneAndTheCoreLeaves) {
  for (uint16_t flags : {0, 1}) {
    SCOPED_TRACE(flags);
    const bool left = flags == 0;
    EneRow row{"attack", kGmEneUnidesType, evtRec(kGmEneUnidesType, flags)};
    row.script = {{.frame = 0, .slot = 0, .x = 10, .y = 0, .rel = true}};
    int firstFire = -1, pulseEnd = -1, armedAt = -1, leaveAt = -1;
    float maxScale = 1.0f, minScale = 1.0f;
    std::vector<int> fired;
    for (int f = 1; f <= 900; ++f) {
      row.checks.push_back({f, nullptr, [&, f](EneRunTest&, GM_OBJ_WORK* o) {
                              // f is captured by value because each check needs its own frame
                              // number; the records are captured by reference so that they gather
                              // over the whole run.
                              ASSERT_NE(o, nullptr);
                              GM_ENE_UNIDES* u = unides(o);
                              if (armedAt < 0 && u->armed) armedAt = f;
                              maxScale = std::max(maxScale, o->scale.x);
                              minScale = std::min(minScale, o->scale.x);
                              // Looked for only once the core is armed, or an earlier frame with
                              // pulsing unset would pass for the end of the pulse.
                              if (armedAt >= 0 && pulseEnd < 0 && !u->pulsing) pulseEnd = f;
                              // The number fired is what the core lacks of its full set. Two
                              // leaving in one frame would enter the same f twice and fail the
                              // strict rise tested below.
                              const int now = kGmEneUniSatellites - u->satellites;
                              while (int(fired.size()) < now) fired.push_back(f);
                              if (firstFire < 0 && now > 0) firstFire = f;
                              if (leaveAt < 0 && std::string(gmEneStateName(o)) == "UnidesLeave") leaveAt = f;
                              // Leaving begins with a pause: 59 frames after the state is first
                              // seen the speed is still 0, and at 61 it is 0.375 in the facing
                              // direction. Frame 60 itself is left open.
                              if (leaveAt > 0 && f == leaveAt + 61) {
                                EXPECT_FLOAT_EQ(o->speed.x, left ? -0.375f : 0.375f);
                              }
                              if (leaveAt > 0 && f == leaveAt + 59) {
                                EXPECT_FLOAT_EQ(o->speed.x, 0.0f);
                              }
                            }});
    }
    GM_OBJ_HANDLE h = run(row);
    ASSERT_GT(armedAt, 0);
    ASSERT_GT(pulseEnd, armedAt);
    EXPECT_GE(firstFire, pulseEnd) << "no fire while the pulse runs";
    // Up past 1.4, eleven steps down, eleven up, back to 1.0.
    EXPECT_NEAR(maxScale, 1.42f, 1e-4f);
    // In steps of 0.07, six steps up from 1.0 give 1.42, the first value past 1.4, and eleven down
    // from there give 0.65.
    EXPECT_NEAR(minScale, 1.42f - 11 * 0.07f, 1e-4f);
    ASSERT_EQ(fired.size(), 4u);
    for (size_t i = 1; i < fired.size(); ++i) EXPECT_GT(fired[i], fired[i - 1]) << "one at a time";
    // Amounts to leaveAt >= fired.back(), so the core may start leaving on the very frame its last
    // satellite goes.
    EXPECT_GT(leaveAt, fired.back() - 1);
    // The fired satellites fly straight on in the core's facing.
    const std::vector<GM_OBJ_WORK*> sats = ofType(kGmEneUnidesSatType);
    ASSERT_EQ(sats.size(), 4u);
    for (GM_OBJ_WORK* s : sats) {
      EXPECT_STREQ(gmEneStateName(s), "UniSatFly");
      EXPECT_FLOAT_EQ(s->speed.x, left ? -1.0f : 1.0f);
      EXPECT_FLOAT_EQ(s->speed.y, 0.0f);
      // A fired satellite's parent handle must no longer resolve to an object. Each one is then
      // flagged for removal by itself, so that the second facing starts its count of four from
      // none.
      EXPECT_EQ(gmObjGet(s->parent), nullptr);
      s->flags |= kGmObjKill;
    }
    if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
    for (int i = 0; i < 3; ++i) frame();
  }
}

TEST_F(EneUnidesTest, UniuniWidensOnItsFirstFrameThenBreathesEvery120Frames) {
  EneRow row{"uniuni", kGmEneUniuniType, evtRec(kGmEneUniuniType)};
  row.checks = {
      {1, "UniuniStep",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         GM_ENE_UNIUNI* u = uniuni(o);
         EXPECT_FLOAT_EQ(u->orbit.radius, 18.5f);
         EXPECT_FLOAT_EQ(u->radiusTarget, 17.5f);
         EXPECT_FLOAT_EQ(o->speed.x, 0.0f);  // widening: standing
       }},
      {5, "UniuniStep",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         // By now the radius has settled on its target and the core moves again, to the left.
         EXPECT_FLOAT_EQ(uniuni(o)->orbit.radius, 17.5f);
         EXPECT_FLOAT_EQ(o->speed.x, -0.375f);
       }},
      {120, "UniuniStep", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_FLOAT_EQ(uniuni(o)->radiusTarget, 17.5f); }},
      {121, "UniuniStep",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         // Frame 121 only switches the target; the radius has no speed yet. The next switch, back
         // to 17.5, is checked 120 frames later at 241.
         EXPECT_FLOAT_EQ(uniuni(o)->radiusTarget, 35.5f);
         EXPECT_FLOAT_EQ(uniuni(o)->radiusSpeed, 0.0f);
       }},
      {200, "UniuniStep",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_FLOAT_EQ(uniuni(o)->orbit.radius, 35.5f);
         // The core still stands with the orbit at its full width, not just while the radius
         // grows.
         EXPECT_FLOAT_EQ(o->speed.x, 0.0f);
         // The satellites keep circling at the wide radius.
         for (GM_OBJ_WORK* s : ofType(kGmEneUniuniSatType)) {
           EXPECT_STREQ(gmEneStateName(s), "UniSatOrbit");
           EXPECT_NEAR(std::hypot(s->pos.x - o->pos.x, s->pos.y - o->pos.y), 35.5f, 36.0f);
         }
         EXPECT_EQ(ofType(kGmEneUniuniSatType).size(), 4u);
       }},
      {241, "UniuniStep", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_FLOAT_EQ(uniuni(o)->radiusTarget, 17.5f); }},
  };
  GM_OBJ_HANDLE h = run(row);
  if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(ofType(kGmEneUniuniSatType).empty());
}

}  // namespace
}  // namespace enetest
