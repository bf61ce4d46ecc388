// Depth stands, their posts and triggers in the gimmick test world.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/zone/gmGmkPstand.h"
#include "game/manager/base/gmMain.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

using GmkPstandTest = GmkWorld;

GM_GMK_PSTAND* pstand(GM_OBJ_WORK* o) { return o ? gmGmkWork<GM_GMK_PSTAND>(o) : nullptr; }

int count(const std::vector<std::string>& v, const std::string& s) { return int(std::count(v.begin(), v.end(), s)); }

// A press as the hit pass gives it: the stand's (or trigger's) first box
// meets an attacking box.
void press(GM_OBJ_WORK* o) {
  GM_HIT_BOX& b = gmStageObj(o)->box[0];
  GM_HIT_BOX other{};
  b.onDefence(&b, &other);
}

struct PhaseCase {
  const char* name;
  uint16_t type, flags;
  int8_t p7;
  int32_t frame;
  float z;  // from the play depth
  bool in;
  int32_t timer, command;
};

TEST_F(GmkPstandTest, ClockStandsStartAtTheirPhaseOfTheStageFrame) {
  // Speeds 1 and 1, waits 30 and 30: travel 100 each, cycle 260, quarters of 65.
  // Out 8 and in 4 (flags 0x3 | 0x8): travel trunc(12.5) = 12 and 25.
  const PhaseCase cases[] = {
      {"resting away", 522, 0, 0, 0, 100.0f, true, 30, kGmPstandCmdAwayPose},
      {"a quarter on", 522, 0, 1, 0, 65.0f, true, 0, kGmPstandCmdAwayPose},
      {"a half on", 522, 0, 2, 0, 0.0f, true, 0, kGmPstandCmdAwayPose},
      {"three quarters on", 522, 0, 3, 0, 35.0f, false, 0, kGmPstandCmdAwayPose},
      {"a quarter back", 522, 0, -1, 0, 35.0f, false, 0, kGmPstandCmdAwayPose},
      {"resting in the play depth", 522, 0, 0, 140, 0.0f, false, 20, kGmPstandCmdArrivedPose},
      {"the frame and a quarter", 522, 0, 1, 40, 25.0f, true, 0, kGmPstandCmdAwayPose},
      // Out 8, in 4: cycle 30 + 25 + 30 + 12 = 97; frame 60 rests in the play
      // depth (25 to go), frame 90 is 5 frames into the out travel.
      {"uneven speeds resting", 525, 0xB, 0, 60, 0.0f, false, 25, kGmPstandCmdArrivedPose},
      {"uneven speeds travelling", 525, 0xB, 0, 90, 40.0f, false, 0, kGmPstandCmdAwayPose},
  };
  std::vector<GmkRow> rows;
  for (const PhaseCase& c : cases) {
    rows.push_back(GmkRow{
        .name = c.name,
        .rec = {.type = c.type, .flags = c.flags, .p = {1, uint8_t(c.p7), 0, 0}},
        .setup =
            [&](GmkWorld&) {
              gmStageFrame = c.frame;
              gmGmkPstandLinksClear();
            },
        .spawned =
            [&](GmkWorld&, GM_OBJ_WORK* o) {
              ASSERT_NE(o, nullptr);
              GM_GMK_PSTAND* w = pstand(o);
              EXPECT_FLOAT_EQ(o->pos.z, gmGmkPstandPlayDepth() + c.z);
              EXPECT_EQ(o->main2, c.in ? gmGmkPstandInMain : gmGmkPstandOutMain);
              EXPECT_EQ(w->timer, c.timer);
              EXPECT_EQ(gmGmkPstandLinks[0].command, c.command);
            },
    });
  }
  runAll(rows);
}

TEST_F(GmkPstandTest, PressedStandWithdrawsReturnsAndItsPostFollows) {
  begin();
  gmGmkPstandLinksClear();
  // A square stand resting in the play depth until pressed (523), on link 0,
  // and the link's post (531, flags 0: the arrived pose).
  GM_OBJ_WORK* post = spawn(GmkRec{.type = 531, .x = 900.0f, .p = {1}});
  GM_OBJ_WORK* o = spawn(GmkRec{.type = 523, .x = 1000.0f, .y = 1100.0f, .p = {1}});
  ASSERT_TRUE(post && o);
  GM_GMK_PSTAND* w = pstand(o);
  const float play = gmGmkPstandPlayDepth(), away = gmGmkPstandAwayDepth();
  EXPECT_FLOAT_EQ(o->pos.z, play);
  EXPECT_EQ(o->main2, gmGmkPstandWaitMain);
  EXPECT_EQ(w->timer, 60);
  EXPECT_FALSE(gmStageObj(o)->solid.flags & kGmSolidDisabled);
  // A press in the first 60 frames is forgotten when the rest clears it.
  press(o);
  EXPECT_TRUE(gmGmkPstandLinks[0].flags & kGmPstandLinkPressed);
  steps(62);
  EXPECT_FALSE(gmGmkPstandLinks[0].flags & kGmPstandLinkPressed);
  EXPECT_EQ(o->main2, gmGmkPstandWaitMain);
  EXPECT_EQ(post->model ? post->model->motionId[0] & 0xFFFF : 1u, 1u);
  // Pressed at rest: out after at least 60 frames, the post's withdraw.
  restart();
  press(o);
  steps(2);
  EXPECT_EQ(o->main2, gmGmkPstandOutMain);
  EXPECT_EQ(gmStageObj(o)->solid.height, 0) << "no floor once it starts to go";
  steps(61);
  EXPECT_EQ(count(cues(), "Pstand03"), 1);
  EXPECT_EQ(count(lines("eff"), "eff z 45"), 1);
  EXPECT_EQ(count(cues(), "Pstand01"), 1);
  EXPECT_GT(o->pos.z, play);
  // A second press during the travel: ignored (the link is already pressed)
  // and forgotten by the next rest.
  press(o);
  steps(30);
  EXPECT_TRUE(gmStageObj(o)->solid.flags & kGmSolidDisabled) << "more than 25 from the play depth";
  EXPECT_GE(count(lines("eff"), "eff z 42"), 1) << "the wake above water";
  // Out 100 frames, in wait 30, in 100: arrives with command 2.
  steps(75 + 30 + 100);
  EXPECT_FLOAT_EQ(o->pos.z, play);
  EXPECT_EQ(count(cues(), "Pstand02"), 1);
  EXPECT_EQ(o->main2, gmGmkPstandWaitMain);
  EXPECT_EQ(count(cues(), "Pstand01"), 2) << "once for each move";
  steps(62);
  EXPECT_FALSE(gmGmkPstandLinks[0].flags & kGmPstandLinkPressed);
  steps(5);
  EXPECT_EQ(o->main2, gmGmkPstandWaitMain) << "the travel press is not carried over";
  (void)away;
}

TEST_F(GmkPstandTest, OnePressStartsEveryStandOfTheLinkAndATriggerOwnsItsLink) {
  begin();
  gmGmkPstandLinksClear();
  // Two away stands (524) on link 2; a trigger (521) on link 3 with its stand.
  GM_OBJ_WORK* a = spawn(GmkRec{.type = 524, .x = 850.0f, .p = {3}});
  GM_OBJ_WORK* b = spawn(GmkRec{.type = 530, .x = 900.0f, .p = {3}});
  GM_OBJ_WORK* trig = spawn(GmkRec{.type = 521, .x = 950.0f, .p = {4, 0, 0, 50}});
  GM_OBJ_WORK* c = spawn(GmkRec{.type = 524, .x = 1000.0f, .p = {4}});
  ASSERT_TRUE(a && b && trig && c);
  EXPECT_EQ(gmGmkPstandLinks[3].flags, kGmPstandLinkTrigger);
  const GM_HIT_BOX& tb = gmStageObj(trig)->box[0];
  EXPECT_EQ(tb.xMax - tb.xMin, 32);
  EXPECT_EQ(tb.yMax - tb.yMin, 50);
  steps(61);
  press(a);
  press(c);  // the trigger owns link 3: the stand's press does nothing
  EXPECT_FALSE(gmGmkPstandLinks[3].flags & kGmPstandLinkPressed);
  steps(2);
  EXPECT_EQ(a->main2, gmGmkPstandInMain);
  EXPECT_EQ(b->main2, gmGmkPstandInMain);
  EXPECT_EQ(c->main2, gmGmkPstandWaitMain);
  press(trig);
  steps(2);
  EXPECT_EQ(c->main2, gmGmkPstandInMain);
}

TEST_F(GmkPstandTest, LinksOutsideTheRecordsCountAsNone) {
  // p6 = 70 (link 69) and p6 = -5 (link -6): the stand keeps its own mark
  // and no link record is touched.
  for (uint8_t p6 : {uint8_t(70), uint8_t(0xFB), uint8_t(0)}) {
    run(GmkRow{
        .name = "link out of range",
        .rec = {.type = 523, .x = 1000.0f, .p = {p6}},
        .setup = [](GmkWorld&) { gmGmkPstandLinksClear(); },
        .frames = 2,
        .expect =
            [](GmkWorld& w, GM_OBJ_WORK* o) {
              ASSERT_NE(o, nullptr);
              EXPECT_EQ(pstand(o)->timer, 0) << "no linked rest";
              press(o);
              EXPECT_TRUE(pstand(o)->flags & kGmPstandPressed);
              w.steps(2);
              EXPECT_EQ(o->main2, gmGmkPstandOutMain);
              for (const GM_GMK_PSTAND_LINK& l : gmGmkPstandLinks) EXPECT_EQ(l.flags | uint32_t(l.command), 0u);
              w.kill(o->handle);
            },
    });
  }
  EXPECT_EQ(gmGmkPstandLink(64), nullptr);
  EXPECT_EQ(gmGmkPstandLink(-1), nullptr);
  EXPECT_EQ(gmGmkPstandLink(63), &gmGmkPstandLinks[63]);
}

TEST_F(GmkPstandTest, SplashAndWakeTakeTheShapeAndTheWater) {
  // Clock stands of each shape starting at the start of their out travel
  // (frame 160 of a 260 cycle), splash on (0x10); under water for the last.
  struct Case {
    uint16_t type;
    int32_t water;
    const char* wake;
    const char* splash;
  };
  const Case cases[] = {
      {522, kGmNoWater, "eff z 42", "eff z 48"},
      {528, kGmNoWater, "eff z 43", "eff z 49"},
      {525, kGmNoWater, "eff z 44", "eff z 50"},
      {522, 100, "eff z 64", "eff z 48"},
  };
  std::vector<GmkRow> rows;
  for (const Case& c : cases) {
    rows.push_back(GmkRow{
        .name = c.wake,
        .rec = {.type = c.type, .x = 1000.0f, .flags = 0x10},
        .setup =
            [&](GmkWorld&) {
              water(c.water);
              gmStageFrame = 160;
            },
        .frames = 80,
        .expect =
            [&](GmkWorld&, GM_OBJ_WORK* o) {
              ASSERT_NE(o, nullptr);
              // The stage has no effect banks here: the wake is asked for
              // again each frame while none exists.
              const std::vector<std::string> effs = lines("eff");
              EXPECT_GE(count(effs, c.wake), 1);
              for (const char* other : {"eff z 42", "eff z 43", "eff z 44", "eff z 64"}) {
                if (std::string(other) != c.wake) {
                  EXPECT_EQ(count(effs, other), 0) << other;
                }
              }
              EXPECT_EQ(count(effs, c.splash), 1) << "past 25 from the play depth";
              water(kGmNoWater);
            },
    });
  }
  runAll(rows);
}

}  // namespace
}  // namespace gmktest
