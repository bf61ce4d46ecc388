// The player's effect tasks, afterimage trails and streak bursts.
#include "game/player/draw/gmPlyEffTask.h"

#include <cstring>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyRand.h"
#include "framework/kyStreak.h"
#include "framework/kyTrail.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxTexture.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

// Exercises the trail, streak burst and screen tint code of the player through global pools and
// globals, reading the results back from those. SetUp builds the resource table, empties the pools
// and puts a player in slot 0; the tests then call the emitters directly or step the post-effect
// task by hand. TearDown ends the tasks first, then undoes the shared state, with the base fixture
// last, so that nothing carries over into the next test.
class PlyEffTaskTest : public gmtest::ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    ASSERT_NE(gmResTableCreate(kGmResSlotLoadedMax), nullptr);
    kyTrailReset();
    kyStreakReset();
    gmStageNo = 0;
    // Needs the resource table made above, since it writes the list into one of the table's slots.
    texList(45);
    gmPlySlotSet(0, lead.p);
  }
  void TearDown() override {
    gmPlyEffTasksEnd();
    gmPlySlotSet(0, nullptr);
    // The list and its entries are members of this fixture, so the slot lets go of them before the
    // table is ended.
    gmResSlot(kGmEffCommonSharedList)->data = nullptr;
    gmResTableEnd(false);
    kyTrailReset();
    kyStreakReset();
    gmStageNo = 0;
    ObjSysTest::TearDown();
  }
  // The common effect texture list with n entries; entry 44's first word 7.
  void texList(int n) {
    // Refilling may move the storage, so the list's entry pointer is taken again below on every
    // call.
    entries.assign(size_t(n), QX_TEXINFO{});
    if (n > 44) {
      const int32_t first = 7;
      std::memcpy(entries[44].header, &first, sizeof(first));
    }
    list.count = n;
    list.entries = entries.data();
    gmResSlot(kGmEffCommonSharedList)->data = &list;
  }
  static int streaksLive() {
    int n = 0;
    for (int i = 0; i < kKyStreakSlots; ++i)
      if (kyStreakSlot(i)->life > 0.0f) ++n;
    return n;
  }

  std::vector<QX_TEXINFO> entries;
  QX_TEXLIST list{};
  PlyRecord lead{0};
};

TEST_F(PlyEffTaskTest, TasksAreMadeOnceAndEndedByTheTeardown) {
  gmPlyEfTrailStart();
  gmPlyPostEfStart();
  GS_TASK_HEAD* trail = gmPlyEfTrailTask();
  GS_TASK_HEAD* post = gmPlyPostEfTask();
  ASSERT_TRUE(trail && post);
  EXPECT_EQ(trail->task->priority, kGmPlyEffTaskPriority);
  EXPECT_EQ(post->task->priority, kGmPlyEffTaskPriority);
  EXPECT_EQ(trail->task->userA, 8u);
  // A marker value: a second start that set up the tint again would overwrite it.
  gmPlyTint.level = 5;
  gmPlyEfTrailStart();
  gmPlyPostEfStart();
  EXPECT_EQ(gmPlyEfTrailTask(), trail);
  EXPECT_EQ(gmPlyTint.level, 5);  // no second start, no reset
  gmPlyEffTasksEnd();
  EXPECT_EQ(gmPlyEfTrailTask(), nullptr);
  EXPECT_EQ(gmPlyPostEfTask(), nullptr);
  frame();
}

TEST_F(PlyEffTaskTest, TrailStylesColoursAndTheTextureEntry) {
  GM_PLY_WORK* p = lead.p;
  const struct {
    int32_t style;
    int trails;
  } cases[] = {{0, 1}, {1, 1}, {2, 4}, {3, 1}, {4, 4}};
  // Styles 2 and 4 give four trails; for style 2 these are one coloured trail and three white
  // layers.
  for (const auto& c : cases) {
    kyTrailReset();
    gmPlyTrailEmit(p, c.style);
    EXPECT_EQ(kyTrailLiveCount(), c.trails) << c.style;
  }
  // Style 2: the coloured trail fades to alpha 0 over 50 frames; three white
  // layers in group 2.
  kyTrailReset();
  gmPlyTrailEmit(p, 2);
  const KY_TRAIL* t = kyTrailFind(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->group, 1);
  EXPECT_EQ(t->desc.colorOld[3], 0.0f);
  EXPECT_EQ(t->desc.emitTime, 50.0f);
  // One less than the 7 that texList writes at the start of entry 44.
  EXPECT_EQ(t->desc.texIndex, 6);
  const float whites[3][2] = {{1.0f, 0.4f}, {0.65f, 0.25f}, {0.4f, 0.1f}};
  // Indexes whites, so the group 2 layers must come in list order from the strongest to the
  // faintest.
  int seen = 0;
  for (t = t->next; t; t = t->next) {
    if (t->group != 2) continue;
    EXPECT_EQ(t->desc.colorNew[0], 1.0f);
    EXPECT_EQ(t->desc.colorNew[3], whites[seen][0]);
    EXPECT_EQ(t->desc.offset, whites[seen][1]);
    ++seen;
  }
  EXPECT_EQ(seen, 3);
  // Colour records by kind and form.
  const struct {
    int kind;
    uint32_t status;
    int row;
  } colours[] = {{0, 0, 0}, {0, kGmPlyStSuper, 1}, {1, 0, 2}, {2, 0, 3}};
  for (const auto& c : colours) {
    kyTrailReset();
    PlyRecord r{c.kind};
    r.p->status = c.status;
    gmPlyTrailEmit(r.p, 0);
    const KY_TRAIL* k = kyTrailFind(int16_t(c.kind));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(std::memcmp(k->desc.colorNew, gmPlyTrailColors[c.row], 4 * sizeof(float)), 0) << c.row;
  }
  // State 126 and a list of 44 entries: no trail.
  kyTrailReset();
  p->state = 126;
  gmPlyTrailEmit(p, 0);
  EXPECT_EQ(kyTrailLiveCount(), 0);
  // Back to a state that emits, so that the next zero count can only come from the short list,
  // whose last index is 43.
  p->state = 0;
  texList(44);
  gmPlyTrailEmit(p, 0);
  EXPECT_EQ(kyTrailLiveCount(), 0);
}

TEST_F(PlyEffTaskTest, BurstsByKind) {
  lead.p->obj.pos = GM_VEC3{100, 200, 0};
  for (int32_t kind = 0; kind <= 5; ++kind) {
    kyStreakReset();
    KY_STREAK_DESC d{};
    // With a life of 0 the streak would not be counted by streaksLive.
    if (kind == 4) d.life = 30;  // kind 4 takes its life from the caller
    gmPlyParticleBurst(kind, &d);
    EXPECT_EQ(streaksLive(), kind == 5 ? 2 : 1) << kind;
  }
  kyStreakReset();
  KY_STREAK_DESC d{};
  gmPlyParticleBurst(0, &d);
  // The burst fills in the caller's descriptor, so its choices can be read from d afterwards.
  EXPECT_EQ(d.life, 50.0f);
  EXPECT_EQ(d.displacement[0], 2.0f);
  const auto* src = static_cast<const float*>(d.source);
  EXPECT_EQ(src[0], 100.0f);
  // The source takes the player's position with y negated: 200 becomes -200.
  EXPECT_EQ(src[1], -200.0f);
  EXPECT_EQ(d.color[3][2][3], 0.0f);
  // Kind 1's life draws from the run-time generator.
  kySrand(1);
  KY_STREAK_DESC e{};
  gmPlyParticleBurst(1, &e);
  // The same seed replays the draw the burst made; a draw of 16384, for example, gives a life of
  // 102.5.
  kySrand(1);
  EXPECT_EQ(e.life, 100.0f + 5.0f * float(kyRand()) / 32768.0f);
  // None on the special stages.
  kyStreakReset();
  gmStageNo = 18;
  KY_STREAK_DESC f{};
  gmPlyParticleBurst(0, &f);
  EXPECT_EQ(streaksLive(), 0);
}

TEST_F(PlyEffTaskTest, TintOfStage34AndTheDrawLayers) {
  ASSERT_GE(gmCameraCreate(0, nullptr, 0, 0x1000), 0);
  gmPlyPostEfStart();
  gmStageNo = 34;
  lead.p->status |= kGmPlyStSuper;
  // The level climbs by 0x20 a frame, reaches 0x100 on the eighth and stays there on the ninth.
  const int32_t expect[] = {0x20, 0x40, 0x60, 0x80, 0xa0, 0xc0, 0xe0, 0x100, 0x100};
  for (int32_t level : expect) {
    gmPlyPostEfFrame(gmPlyPostEfTask());
    EXPECT_EQ(gmPlyTint.level, level);
  }
  // The level ends at 0x100, but the colour stops at 0xff.
  EXPECT_EQ(gmPlyTint.color[0], 0xff);
  // A difference of 15 or less is taken at once.
  lead.p->status = 0;
  // From 256 to 241 is a difference of exactly 15, the largest that is taken in one frame.
  gmPlyTint.target = 0x100 - 15;
  gmPlyPostEfFrame(gmPlyPostEfTask());
  EXPECT_EQ(gmPlyTint.level, 0x100 - 15);
  // The layer after the stage, and the skip words.
  for (int16_t stage : {0, 28}) {
    gmStageNo = stage;
    // A skip word lasts for one frame: the frame that meets it sets it back to 0.
    gmPlyTint.skip[1] = 1;
    gmPlyPostEfFrame(gmPlyPostEfTask());
    EXPECT_EQ(gmPlyTint.skip[1], 0);
  }
  gmPlyTint.skip[0] = gmPlyTint.skip[1] = 1;
  gmPlyPostEfFrame(gmPlyPostEfTask());
  EXPECT_EQ(gmPlyTint.skip[0], 0);
  EXPECT_EQ(gmPlyTint.skip[1], 0);
  gmCameraTaskEnd();
  frame();
}

}  // namespace
