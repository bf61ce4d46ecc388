// Co-op move boards: the stage start's flags, the moves unlocked 31 frames
// after opening, kind 5, both players in online co-op, leaving during the
// countdown, the plane test while the depth layers are moved, the scale,
// and the picture's material callback by kind.
#include <gtest/gtest.h>

#include "game/gimmicks/course/gmGmkTBoard.h"
#include "game/manager/play/gmCoopMoves.h"
#include "game/manager/base/gmGameGlobals.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxObject.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kBoardX = 900.0f;

// Bits 0x2000, 0x4000 and 0x8000 of the game flags come out as 1, 2 and 4, a shift down by 13:
// 0xE000 gives 7.
TEST(GmkCoopMovesTest, StageStartFlagsFromTheGameFlags) {
  struct Case {
    uint32_t game, moves;
  };
  // The game flags are a global that outlives the test, so the value found here is put back at the
  // end.
  const uint32_t kept = gmGameFlags;
  for (const Case& c : {Case{0, 0}, Case{0x2000, 1}, Case{0x4000, 2}, Case{0x8000, 4}, Case{0xE000, 7}}) {
    gmGameFlags = c.game;
    // A stale bit that no case expects: it must be gone afterwards, so the start has to overwrite
    // the word and not just add bits to it.
    gmCoopMoveFlags = 0x40;
    gmCoopMoveFlagsStart();
    EXPECT_EQ(gmCoopMoveFlags, c.moves) << c.game;
  }
  gmGameFlags = kept;
  gmCoopMoveFlags = 0;
}

TEST(GmkTBoardMaterialTest, ThePictureDrawsOnlyMeshesOfTheBoardsKind) {
  QX_MATERIAL_ENTRY entry{};
  QX_DRAW_CONTEXT ctx{};
  ctx.materialEntry = &entry;  // group 0, no eighth word: material id 0
  EXPECT_EQ(gmGmkTBoardMaterialId(&ctx), 0u);
  // Material id 0 matches none of the four kinds a board can have, so the callback has to answer 0
  // for each of them.
  for (int32_t kind : {2, 3, 4, 5}) {
    const GM_GMK_TBOARD_MAT copy{1.0f, kind};
    EXPECT_EQ(gmGmkTBoardPictureMaterial(&ctx, const_cast<GM_GMK_TBOARD_MAT*>(&copy)), 0) << kind;
  }
}

class GmkTBoardTest : public GmkWorld {
 protected:
  // These globals are not part of the world, so a test that ends early on an ASSERT would
  // otherwise pass them on to the next one.
  void TearDown() override {
    gmOnlinePlay = 0;
    gmCoopMoveFlags = 0;
    gmStageFlags &= ~0x20000000u;
    GmkWorld::TearDown();
  }
  // Keeps a running world if it is already on the wanted stage and otherwise ends it and begins a
  // new one. The moves are cleared before the spawn so that the board starts locked, and both
  // players stand about 300 to its left, out of reach.
  GM_OBJ_WORK* board(uint16_t type, int stage = 4) {
    if (!started || gmStageNo != stage) {
      if (started) end();
      begin(stage);
    }
    gmCoopMoveFlags = 0;
    put(0, 600.0f);
    put(1, 560.0f);
    return spawn(GmkRec{.type = type, .x = kBoardX, .y = kGmkStandY});
  }
  static GM_GMK_TBOARD* w(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_TBOARD>(o); }
};

TEST_F(GmkTBoardTest, KindsUnlockTheirMoveThirtyOneFramesAfterOpening) {
  struct Case {
    uint16_t type;
    int32_t kind;
    uint32_t flag;
  };
  for (const Case& c : {Case{706, 2, 1}, Case{707, 3, 4}, Case{708, 4, 2}, Case{726, 5, 0}}) {
    SCOPED_TRACE(c.type);
    GM_OBJ_WORK* o = board(c.type);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(w(o)->kind, c.kind);
    // Kind 5 has the wide box from the start; the others begin at 96 and widen to 160 when their
    // move unlocks.
    EXPECT_EQ(w(o)->so.box[2].xMax, c.kind == 5 ? 160 : 96);
    // 90 lies within the narrow edge of 96, so one position serves all four kinds.
    put(0, kBoardX + 90.0f);
    for (int i = 0; i < 10 && w(o)->state != 2; ++i) step();
    ASSERT_EQ(w(o)->state, 2);
    int frames = 0;
    // Kind 5 raises no flag, so for it the loop ends when step runs out; for the other kinds the
    // flag ends it. The cap of 60 keeps a board that does neither from hanging the test.
    for (; frames < 60 && gmCoopMoveFlags == 0 && w(o)->step; ++frames) step();
    EXPECT_EQ(frames, 31);
    EXPECT_EQ(gmCoopMoveFlags, c.flag);
    EXPECT_EQ(w(o)->so.box[2].xMax, 160) << "wide once unlocked";
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkTBoardTest, OnlineALockedBoardOpensOnlyForBothPlayers) {
  GM_OBJ_WORK* o = board(706);
  gmOnlinePlay = 1;
  put(0, kBoardX + 10.0f);
  steps(5);
  EXPECT_EQ(w(o)->state, 0);
  put(1, kBoardX - 10.0f);
  steps(3);
  EXPECT_EQ(w(o)->state, 2);
  kill(gmObjHandle(o));
  // Unlocked: either player is enough.
  gmCoopMoveFlags = 1;
  // Spawned directly, since board() would clear the move flags and lock the move again.
  o = spawn(GmkRec{.type = 706, .x = kBoardX, .y = kGmkStandY});
  put(0, 600.0f);
  put(1, kBoardX);
  steps(3);
  EXPECT_EQ(w(o)->state, 2);
  kill(gmObjHandle(o));
}

TEST_F(GmkTBoardTest, LeavingDuringTheCountdownClosesItAndKeepsTheMoveLocked) {
  GM_OBJ_WORK* o = board(708);
  put(0, kBoardX);
  for (int i = 0; i < 10 && w(o)->state != 2; ++i) step();
  ASSERT_EQ(w(o)->state, 2);
  // Ten frames are well short of the 31 the unlock takes, so the countdown is still running when
  // the player leaves.
  steps(10);
  put(0, 600.0f);
  steps(3);
  EXPECT_EQ(w(o)->state, 0);
  // 40 more frames outlast a whole countdown, so one that had merely gone on unseen would have
  // raised the flag by now.
  steps(40);
  EXPECT_EQ(gmCoopMoveFlags, 0u);
  kill(gmObjHandle(o));
}

TEST_F(GmkTBoardTest, WhileTheDepthLayersAreMovedOnlyTheSamePlaneTouches) {
  for (bool samePlane : {false, true}) {
    SCOPED_TRACE(samePlane);
    GM_OBJ_WORK* o = board(707);
    gmStageFlags |= 0x20000000u;
    const uint32_t plane = o->flags & kGmObjLayer1;
    // Takes over the board's own plane bit or its opposite, so the case holds whichever plane the
    // board was spawned in.
    ply[0]->obj.flags = (ply[0]->obj.flags & ~kGmObjLayer1) | (samePlane ? plane : plane ^ kGmObjLayer1);
    put(0, kBoardX);
    steps(4);
    EXPECT_EQ(w(o)->state == 2, samePlane);
    ply[0]->obj.flags &= ~kGmObjLayer1;
    gmStageFlags &= ~0x20000000u;
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkTBoardTest, HalfScaleInZoneZeroAndStageFive) {
  struct Case {
    int stage;
    float scale;
  };
  // Each case names another stage than the one before, so board() restarts the world every time.
  for (const Case& c : {Case{1, 0.5f}, Case{5, 0.5f}, Case{4, 1.0f}, Case{9, 1.0f}}) {
    GM_OBJ_WORK* o = board(706, c.stage);
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(w(o)->scale, c.scale) << c.stage;
    kill(gmObjHandle(o));
  }
}

}  // namespace
}  // namespace gmktest
