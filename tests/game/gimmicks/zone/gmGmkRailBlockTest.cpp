// Breakable rail blocks (613-616, 622, 623) in the gimmick world: the
// collision archive taken with its checks, the dashing rival who alone
// breaks a block, the pieces' offsets and the auto-scroll's marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/zone/gmGmkRailBlock.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmRand.h"
#include "tests/support/worlds/gmGmkWorld.h"
#include "tests/support/writers/stages/gmkProfileArchive.h"

namespace gmktest {
namespace {

constexpr float kRailBlockX = 640.0f;

// The six types map onto variants 0 to 5 across a gap: 613 to 616 give 0 to 3, 622 and 623 give 4
// and 5. The two ends of the gap, 617 and 621, must give -1.
TEST(GmkRailBlockRulesTest, VariantsAndDebrisRows) {
  const int32_t variants[][2] = {{613, 0}, {616, 3}, {622, 4}, {623, 5}, {617, -1}, {621, -1}};
  for (const auto& v : variants) EXPECT_EQ(gmGmkRailBlockVariant(uint32_t(v[0])), v[1]) << v[0];
  // A line holds a type, a debris row, the piece's offset and the kind returned. The type can
  // change a row's offset: row 13 has dx 32 and dz 16 for both 613 and 615, but dy 40 for the
  // first and 56 for the second.
  const struct {
    uint32_t type;
    int32_t row;
    float dx, dy, dz;
    int32_t kind;
  } rows[] = {
      {613, 0, -48, 0, 0, 1},   {613, 5, -16, 8, -16, 0}, {614, 11, 48, 8, 16, 3},  {613, 13, 32, 40, 16, 2},
      {615, 1, -16, 8, 0, 1},   {622, 7, 48, -16, -16, 0}, {615, 13, 32, 56, 16, 2}, {616, 3, 48, 24, 0, 1},
      {623, 14, -24, 56, -16, 2}, {616, 15, 24, 72, -16, 2},
  };
  for (const auto& r : rows) {
    float dx, dy, dz;
    EXPECT_EQ(gmGmkRailBlockDebrisRow(r.type, r.row, &dx, &dy, &dz), r.kind) << r.type << " " << r.row;
    EXPECT_EQ(dx, r.dx) << r.type << " " << r.row;
    EXPECT_EQ(dy, r.dy) << r.type << " " << r.row;
    EXPECT_EQ(dz, r.dz) << r.type << " " << r.row;
  }
}

// The hooks set in SetUp are lambdas without captures, so they read these two globals when they
// are called. A test can change the controller or the rival after the hooks are installed.
GM_OBJ_WORK* gRivalCtrl = nullptr;
GM_PLY_WORK* gRival = nullptr;

class GmkRailBlockTest : public GmkWorld {
 protected:
  // The hooks and the scroll state are global. The copy keeps the current hooks and replaces two
  // of them, and TearDown puts the saved set back before the base class takes the world down.
  void SetUp() override {
    GmkWorld::SetUp();
    saved = gmGmkHooks();
    GM_GMK_HOOKS h = saved;
    h.rivalFightObj = [] { return gRivalCtrl; };
    h.rivalFightRival = [] { return gRival; };
    gmGmkHooksSet(h);
    gmGmkScroll = {};
    gmGmkScrollSection = {-1, 0.0f, 0.0f};
  }
  void TearDown() override {
    gmGmkScroll = {};
    gmGmkScrollSection = {-1, 0.0f, 0.0f};
    gRivalCtrl = nullptr;
    gRival = nullptr;
    gmGmkHooksSet(saved);
    GmkWorld::TearDown();
  }
  GM_OBJ_WORK* block(uint16_t type = 613, float x = kRailBlockX, uint8_t byte11 = 0) {
    GM_OBJ_WORK* o = spawn(GmkRec{.type = type, .x = x, .y = kGmkFloorY, .byte11 = byte11});
    if (o) o->killTest = nullptr;  // the world's camera does not follow the resting players
    return o;
  }
  GM_GMK_HOOKS saved{};
};

TEST_F(GmkRailBlockTest, BuildTakesTheArchiveItCanTrustAndMissingProfilesStandFull) {
  begin(4);
  std::vector<ProfilePair> pairs = {{128, 64}, {128, 64}, {128, 96}, {128, 96}, {128, 64}, {128, 32}};
  pairs[5].cut = 2;  // one word short: left out
  place(kGmGmkRailBlockColSlot, profileArchive(pairs));
  gmGmkRailBlockBuild();
  for (int k = 0; k < kGmGmkRailBlockPairs; ++k) EXPECT_EQ(gmGmkRailBlockProfiles[k].heights != nullptr, k != 5) << k;
  GM_OBJ_WORK* o = block(613);
  ASSERT_NE(o, nullptr);
  const GM_SOLID& s = gmStageObj(o)->solid;
  EXPECT_EQ(s.heights, gmGmkRailBlockProfiles[4].heights) << "variant 0 takes entries 8 and 9";
  EXPECT_EQ(s.height, 64);
  EXPECT_EQ(s.boxLeft, -64);
  EXPECT_EQ(s.flags & 0x18000220u, 0x18000220u);
  // 614 is the type whose pair was cut. Its solid must still have a height table and the height
  // 32, though entry 5 of the profiles is null.
  GM_OBJ_WORK* low = block(614, kRailBlockX + 200.0f);
  ASSERT_NE(low, nullptr);
  EXPECT_NE(gmStageObj(low)->solid.heights, nullptr) << "the short pair's block stands as a full block";
  EXPECT_EQ(gmStageObj(low)->solid.height, 32);
  // Both blocks go before the release, because the first one's solid points at the heights of
  // profile 4, which the release clears.
  kill(o->handle);
  kill(low->handle);
  gmGmkRailBlockRelease();
  for (const GM_GMK_PROFILE& p : gmGmkRailBlockProfiles) EXPECT_EQ(p.heights, nullptr);
}

TEST_F(GmkRailBlockTest, OnlyTheRivalDashingOnTheGroundOnItsPlaneBreaksIt) {
  begin(4);
  put(0, 400.0f);
  gRival = ply[1];
  struct Case {
    const char* name;
    bool ctrl;
    int32_t state;
    bool ground;
    float dx;
    bool otherPlane;
    bool breaks;
  };
  // The first case meets all the conditions and the other five spoil one each. The reach is tested
  // on both sides of its edge: 64 away still breaks the block, 65 does not.
  const Case cases[] = {
      {"dashing within 64", true, 179, true, 64, false, true},
      {"no fight controller", false, 179, true, 0, false, false},
      {"not dashing", true, 178, true, 0, false, false},
      {"in the air", true, 179, false, 0, false, false},
      {"beyond 64", true, 179, true, -65, false, false},
      {"the other plane", true, 179, true, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_OBJ_WORK* o = block(615);
    ASSERT_NE(o, nullptr);
    gRivalCtrl = c.ctrl ? o : nullptr;  // any live object stands for the controller
    GM_OBJ_WORK& r = ply[1]->obj;
    const int32_t state = ply[1]->state;
    ply[1]->state = c.state;
    r.moveFlags = c.ground ? (r.moveFlags | kGmMoveGround) : (r.moveFlags & ~kGmMoveGround);
    r.flags = c.otherPlane ? (r.flags | kGmObjLayer1) : (r.flags & ~kGmObjLayer1);
    put(1, kRailBlockX + c.dx, c.ground ? kGmkStandY : kGmkStandY - 200.0f);
    r.moveFlags = c.ground ? (r.moveFlags | kGmMoveGround) : (r.moveFlags & ~kGmMoveGround);
    restart();
    step();  // the first frame only arms the watch
    // The seed is read after the arming frame, so the draws counted below belong to the breaking
    // frame alone.
    const uint32_t seed = gmRand2Seed;
    step();
    ply[1]->state = state;
    r.flags &= ~kGmObjLayer1;
    if (c.breaks) {
      EXPECT_EQ(cues(), std::vector<std::string>{"k2_Boss2_05"});
      EXPECT_EQ(gmStageObj(o)->solid.owner, nullptr);
      EXPECT_TRUE(o->dispFlags & kGmDispHidden);
      EXPECT_EQ(lines("eff x"), std::vector<std::string>{"eff x 119"});
      // Replaying the generator checks how many numbers were drawn: 16 pieces at 3 + 9 = 12 draws
      // make 192 steps from the saved seed. A piece or a draw more or less ends on another seed.
      uint32_t s = seed;
      for (int i = 0; i < 16 * 12; ++i) gmRandStep(s);
      EXPECT_EQ(gmRand2Seed, s) << "sixteen pieces: three jitters and nine values each";
    } else {
      EXPECT_TRUE(cues().empty());
      EXPECT_EQ(gmStageObj(o)->solid.owner, o);
    }
    // The controller may be this very block, so it is cleared before the kill and the hook does
    // not return a dead object.
    gRivalCtrl = nullptr;
    kill(o->handle);
  }
  put(1, 376.0f);
}

TEST_F(GmkRailBlockTest, WorldShiftMarksBlocksInTheSectionWindow) {
  begin(4);
  // The window starts at the section's 600 and is one minimum camera width wide, widened by the
  // shift's 64 at both ends, so its left end is 536. Both ends count as inside; one unit past the
  // right end does not.
  gmGmkScrollSection = {2, 600.0f, 1024.0f};
  gmGmkScroll.shift = -64.0f;
  const float right = 600.0f + gmCameraZoomWidthMin() + 64.0f;
  EXPECT_EQ(block(613, 536.0f), nullptr);
  EXPECT_EQ(byte11(), 1) << "marked at the window's left end";
  EXPECT_EQ(block(613, right), nullptr);
  EXPECT_EQ(byte11(), 1);
  GM_OBJ_WORK* outside = block(613, right + 1.0f);
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(byte11(), 0);
  kill(outside->handle);
  // While the section scrolls (flags 0x1 and 0x2 without 0x4 or 0x8) a
  // marked record stays away.
  gmGmkScroll.shift = 0.0f;
  // With the shift at 0 the refusal below comes from the record's mark, passed as byte11 = 1, and
  // not from the window, which holds 640 as well.
  gmGmkScroll.flags = 0x3;
  EXPECT_EQ(block(613, kRailBlockX, 1), nullptr);
  gmGmkScroll.flags = 0x3 | 0x8;
  GM_OBJ_WORK* back = block(613, kRailBlockX, 1);
  ASSERT_NE(back, nullptr) << "the section is ending: it comes back";
  kill(back->handle);
}

}  // namespace
}  // namespace gmktest
