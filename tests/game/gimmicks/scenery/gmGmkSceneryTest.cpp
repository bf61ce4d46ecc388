// The small scenery and trigger kinds: decoration switches, the zone effect
// emitter's variants and pause, the achievement area and the wall plates.
#include <gtest/gtest.h>

#include <vector>

#include "game/gimmicks/scenery/gmGmkDecoSwitch.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/course/gmGmkTrophyArea.h"
#include "game/gimmicks/scenery/gmGmkWallPlate.h"
#include "game/gimmicks/sky/gmGmkZoneEffect.h"
#include "game/manager/scenery/gmDeco.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// The tests spawn small gimmick kinds from hand-built records in the shared gimmick world and read
// back what each leaves behind: the object and its work, the record's byte 11, or a global. place
// fills the record and starts the world if a test has not done so. gTrophyEvents sits at namespace
// scope so that the captureless lambda installed as the trophy hook can reach it; the achievement
// test clears it before installing the hook.
std::vector<int32_t> gTrophyEvents;

TEST(GmkZoneEffectRulesTest, LastMatchingFlagPicksTheVariant) {
  // The lowest set bit of the four wins: 0xC holds 8 and 4 and gives 2, 0xF gives 0. No flag, or
  // only 0x10, falls back to variant 0.
  const struct {
    uint16_t flags;
    int32_t variant;
  } cases[] = {{0x0, 0}, {0x8, 3}, {0x4, 2}, {0xC, 2}, {0x2, 1}, {0xA, 1}, {0x1, 0}, {0xF, 0}, {0x10, 0}};
  for (const auto& c : cases) EXPECT_EQ(gmGmkZoneEffectVariant(c.flags), c.variant) << c.flags;
}

class GmkSceneryTest : public GmkWorld {
 protected:
  GM_OBJ_WORK* place(uint32_t type, uint16_t flags = 0, std::vector<uint8_t> p = {}, uint8_t byte11 = 0,
                     float x = 700.0f, float y = kGmkStandY) {
    if (!started) begin(4);
    GmkRec r;
    r.type = uint16_t(type);
    r.x = x;
    r.y = y;
    r.flags = flags;
    for (size_t i = 0; i < p.size() && i < 4; ++i) r.p[i] = p[i];
    r.byte11 = byte11;
    return spawn(r);
  }
};

TEST_F(GmkSceneryTest, DecorationSwitchesCountOncePerVisit) {
  begin(4);
  const struct {
    uint32_t type;
    int slot;
  } kinds[] = {{kGmGmkDecoSwitchType, 1}, {kGmGmkDecoSwitch0Type, 0}};
  for (const auto& k : kinds) {
    // -1 is never a count, so the slot the switch does not own can be shown to stay untouched.
    gmDecoPost.shared[0] = gmDecoPost.shared[1] = -1;
    GM_OBJ_WORK* o = place(k.type);
    ASSERT_NE(o, nullptr);
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    steps(10);
    EXPECT_EQ(gmDecoPost.shared[k.slot], 10) << k.type;
    EXPECT_EQ(gmDecoPost.shared[1 - k.slot], -1) << k.type;
    EXPECT_EQ(byte11(), 5);
    // 520 steps in all, ten past the release, so a count still at 510 shows that it stopped with
    // the object.
    steps(510);
    EXPECT_EQ(gmObjGet(h), nullptr) << "released at 510";
    EXPECT_EQ(gmDecoPost.shared[k.slot], 510) << "the last count stays";
    EXPECT_EQ(byte11(), 255);
    // Back in view: its byte 11 keeps it from running again.
    EXPECT_EQ(respawn(), nullptr);
    EXPECT_FALSE(recordBack());
  }
  // The "off" switch writes 0 and marks its record.
  gmDecoPost.shared[1] = 77;
  EXPECT_EQ(place(kGmGmkDecoSwitchType, 0x1), nullptr);
  EXPECT_EQ(gmDecoPost.shared[1], 0);
  EXPECT_EQ(byte11(), 1);
  EXPECT_FALSE(recordBack());
}

TEST_F(GmkSceneryTest, ZoneEffectEmitterPauseAndDepth) {
  // Byte 8 gives half the pause, and 0 stands for 30: 7 gives 14, 3 gives 6. Byte 6 is signed, so
  // 0xFE is -2 and the depth -4.
  const struct {
    uint16_t flags;
    uint8_t p6, p8;
    int32_t pause;
    bool repeats;
  } cases[] = {{0x0, 5, 0, 30, true}, {0x2, 0xFE, 7, 14, true}, {0x4, 0, 0, 30, false}, {0x8, 0, 3, 6, false}};
  for (const auto& c : cases) {
    GM_OBJ_WORK* o = place(kGmGmkZoneEffectType, c.flags, {c.p6, 0, c.p8});
    ASSERT_NE(o, nullptr);
    auto* w = gmGmkWork<GM_GMK_ZONE_EFFECT>(o);
    EXPECT_EQ(w->pause, c.pause) << c.flags;
    EXPECT_FLOAT_EQ(o->pos.z, 2.0f * float(int8_t(c.p6))) << c.flags;
    EXPECT_EQ(w->state != nullptr, c.repeats) << c.flags;
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkSceneryTest, AchievementAreaRaisesItsEventOnce) {
  begin(4);
  gTrophyEvents.clear();
  GM_GMK_HOOKS hooks{};
  hooks.trophyEvent = [](int32_t n) { gTrophyEvents.push_back(n); };
  gmGmkHooksSet(hooks);
  put(0, 300.0f);
  put(1, 300.0f);
  // A box of 2 x (bytes 8, 9) from 2 x (bytes 6, 7): -32..32 by -64..0.
  GM_OBJ_WORK* o = place(kGmGmkTrophyAreaType, 0, {uint8_t(-16), uint8_t(-32), 32, 32});
  ASSERT_NE(o, nullptr);
  steps(2);
  EXPECT_TRUE(gTrophyEvents.empty());
  put(0, 700.0f);
  steps(3);
  EXPECT_EQ(gTrophyEvents, (std::vector<int32_t>{6}));
  put(0, 300.0f);
  steps(2);
  put(0, 700.0f);
  put(1, 700.0f);
  steps(3);
  EXPECT_EQ(gTrophyEvents.size(), 1u) << "once while it lives";
  // Made again from its record, it may raise the event again.
  kill(gmObjHandle(o));
  // Both players leave the box before the respawn, so the second event can only come from a new
  // entry.
  put(0, 300.0f);
  put(1, 300.0f);
  ASSERT_NE(respawn(), nullptr);
  steps(2);
  put(0, 700.0f);
  steps(3);
  EXPECT_EQ(gTrophyEvents.size(), 2u);
  put(0, 600.0f);
  put(1, 576.0f);
  // Empty hooks go back in so that later tests do not add to this list.
  gmGmkHooksSet(GM_GMK_HOOKS{});
}

TEST_F(GmkSceneryTest, WallPlatesTurnInQuarterTurns) {
  for (uint32_t k = 0; k < 4; ++k) {
    GM_OBJ_WORK* o = place(kGmGmkWallPlateType + k);
    ASSERT_NE(o, nullptr);
    // 0x4000 is a quarter of the 16-bit circle; k = 3 gives 0xC000, which still fits.
    EXPECT_EQ(o->angle[2], uint16_t(k * 0x4000));
    EXPECT_TRUE(o->flags & kGmObjDefeated);
    kill(gmObjHandle(o));
  }
}

}  // namespace
}  // namespace gmktest
