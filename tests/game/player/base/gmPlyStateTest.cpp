/*
 * Exercises the player's state switching: which clean-ups a switch runs, when it is refused, that
 * the entry function runs after it, and which flag bits the resets keep. The tests work directly
 * on a player record: they seed fields with values a clean-up must change, call the function, then
 * compare. The hook table, state table, object system and camera are globals that outlive a test,
 * so values are seeded before use, and the replaced hooks and table entry are put back at the end.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/moves/gmPlyStateControl.h"
#include "platform/plCallLog.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

// Matches a whole line only, so the expected text must equal what the hook wrote, number included.
bool logged(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

class PlyStateTest : public PlyTest {
 protected:
  void SetUp() override {
    PlyTest::SetUp();
    gmDepthLayersInit();
  }
};

// What a switch cleans up depends on the ranges it leaves.
TEST_F(PlyStateTest, CleanUpsByRange) {
  struct Case {
    int kind, from, to;
    bool coopRelease;
  };
  // 50 to 60 stays within the co-op states, so nothing is released; 60 to 10 and 76 to 0 leave
  // them, one for each kind; 10 to 0 was not in them at all.
  const Case cases[] = {{1, 50, 60, false}, {1, 60, 10, true}, {0, 76, 0, true}, {0, 10, 0, false}};
  GM_PLY_HOOKS hooks{};
  hooks.spawnCameraLimit = [](int32_t code) { plCallLog("camera limit " + std::to_string(code)); };
  gmPlyHooksSet(hooks);
  for (const Case& c : cases) {
    PlyRecord r(c.kind);
    GM_PLY_WORK* p = r.p;
    p->state = c.from;
    // These bits add up to 0xe0c, the mask checked after a co-op release, so a bit the clean-up
    // leaves behind shows.
    p->mode = 0x4 | 0x8 | 0x200 | 0x400 | 0x800;
    p->obj.mapBox[0] = -20;
    p->swimPitch = 0x1000;
    p->models[0].poseWeight = 0.5f;
    p->status |= kGmPlyStBarrier;
    // The status bit says there is a barrier and this word marks it as borrowed. Both are seeded
    // in all rows, so the rows that must keep the barrier are tested too.
    p->obj.word[0].u = kGmPlyKfBorrowedBarrier;
    gmObjSys.pauseDepth = 0;
    gmObjPausePush(1, 2);  // a co-op freeze under way ends with the co-op states
    gmCameraMgr.zoomTarget = 1.3f;
    gmCameraMgr.zoomStep = 0.01f;
    plCallLogBegin();
    EXPECT_EQ(gmPlySwitchState(p, c.to), 1);
    const std::vector<std::string> log = plCallLogEnd();
    EXPECT_EQ(gmObjSys.pauseDepth == 0, c.coopRelease) << c.from << "->" << c.to;
    // Undoes the freeze by hand for the rows that keep it, so that it does not reach the next row.
    gmObjSys.pauseDepth = 0;
    gmObjSys.sysFlags = 0;
    EXPECT_EQ(p->prevState, c.from);
    EXPECT_EQ(p->state, c.to);
    // A barrier the lead borrowed for the co-op move goes with the hold.
    const bool barrierGone = c.coopRelease && c.kind == 0;
    EXPECT_EQ((p->status & kGmPlyStBarrier) == 0, barrierGone) << c.from << "->" << c.to;
    EXPECT_EQ(p->obj.word[0].u == 0, barrierGone);
    if (c.coopRelease) {
      EXPECT_EQ(p->mode & 0xe0cu, 0u);
      EXPECT_EQ(p->mode & kGmPlyMdLeftCoop, kGmPlyMdLeftCoop);
    }
    // The expected values all differ from the seeds above (-20, 0x1000 and 0.5), so an untouched
    // field fails.
    if (c.from == 60) {  // the 58..64 clean-up of a partner
      EXPECT_EQ(p->obj.mapBox[0], -6);
      EXPECT_EQ(p->swimPitch, 0);
      EXPECT_EQ(p->models[0].poseWeight, 0.0f);
      EXPECT_NE(p->obj.moveFlags & kGmMoveGroundSpeed, 0u);
    }
    if (c.from == 76) {
      EXPECT_FLOAT_EQ(gmCameraMgr.zoomTarget, 1.0f);  // the double move's zoom-in is undone
      EXPECT_FLOAT_EQ(gmCameraMgr.zoomStep, 0.1f);
      EXPECT_TRUE(logged(log, "camera limit 15"));  // through the player's hook table
      EXPECT_NE(p->obj.moveFlags & kGmMoveGravity, 0u);
    }
  }
  // Empties the hook table again, so later tests do not log through this one's lambda.
  gmPlyHooksSet({});
}

TEST_F(PlyStateTest, SameStateStillSwitchesAndHalfTurnFlips) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->state = 14;
  // Seeded with 3 so that reading 14 afterwards proves the switch from 14 to 14 really ran and was
  // not skipped as a no-op.
  p->prevState = 3;
  p->obj.moveFlags |= kGmMoveGround;  // no drop out of the ledge state
  gmPlyTurnStart(p);
  EXPECT_EQ(p->obj.dispFlags & kGmDispMirrorX, 0u);  // the facing waits for the switch
  // One frame gets the half turn under way. The switch then has to finish it: flip the facing,
  // zero the angle and drop both turn flags.
  gmPlyStateControl(p);
  EXPECT_NE(p->bodyTurnAngle, 0);
  gmPlySwitchState(p, 14);
  EXPECT_EQ(p->prevState, 14);
  EXPECT_EQ(p->obj.dispFlags & kGmDispMirrorX, kGmDispMirrorX);
  EXPECT_EQ(p->bodyTurnAngle, 0);
  EXPECT_EQ(p->status & (kGmPlyStTurning | kGmPlyStKeepHalfTurn), 0u);
}

TEST_F(PlyStateTest, OutOfRangeStatesAreRefused) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->state = 5;
  // 202 is the first number past the end; 201 is still accepted, as the next test shows.
  for (int32_t n : {-1, 202, 100000}) {
    EXPECT_EQ(gmPlySwitchState(p, n), 0);
    EXPECT_EQ(gmPlyChangeState(p, n), 0);
    EXPECT_EQ(p->state, 5);
  }
}

// Kept at namespace scope because the replacement entry below captures nothing.
int gEntryRuns = 0;
TEST_F(PlyStateTest, ChangeStateRunsTheEntry) {
  gEntryRuns = 0;
  // The table is shared, so the original entry is saved here and restored at the end of the test.
  const GM_PLY_STATE_FUNC kept = gmPlyStateTable(0, 0)[3];
  gmPlyStateEntrySet(0, 3, [](GM_PLY_WORK* p) {
    ++gEntryRuns;
    // The state is already the new one when its entry runs, so an entry may rely on it.
    EXPECT_EQ(p->state, 3);
  });
  PlyRecord r;
  EXPECT_EQ(gmPlyChangeState(r.p, 3), 1);
  EXPECT_EQ(gEntryRuns, 1);
  // A return of 0 therefore does not prove a refusal: here the state changes, while for an
  // out-of-range number it stays.
  EXPECT_EQ(gmPlyChangeState(r.p, 201), 0);  // no entry: switched all the same
  EXPECT_EQ(r.p->state, 201);
  gmPlyStateEntrySet(0, 3, kept);
}

TEST_F(PlyStateTest, ResetMasks) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  const uint32_t all = 0xffffffffu;
  // Starting from all ones makes each cleared bit visible. The keep-holder and cart bits are taken
  // out first and must stay out.
  p->status = p->mode = p->extra = all;
  p->action = all & ~kGmPlyAcKeepHolder;
  p->obj.moveFlags = all;
  p->status &= ~kGmPlyStCart;
  gmPlyStateReset(p);
  EXPECT_EQ(p->status, (all & ~kGmPlyStCart) & 0xfff6d950u);
  EXPECT_EQ(p->action, (all & ~kGmPlyAcKeepHolder) & 0xfbffff07u & 0xddbf77fcu);
  EXPECT_EQ(p->mode, 0xfefff7fdu);
  EXPECT_EQ(p->obj.moveFlags, (all & 0xd7ff0ce0u) | 0x402e00c0u);
  EXPECT_EQ(p->models[0].blendStep, 0.25f);

  p->status = p->mode = p->extra = p->action = p->obj.moveFlags = all;
  p->status &= ~kGmPlyStCart;
  gmGameFlags = kGmGfSpecial;
  gmPlyStateExit(p);
  EXPECT_EQ(p->status, (all & ~kGmPlyStCart) & 0xfff7dd50u);
  EXPECT_EQ(p->action, 0xdbfc3f0fu);
  EXPECT_EQ(p->extra, 0xfffffd39u);
  EXPECT_EQ(p->mode, ~0x1000000u);
  // From all ones this comes to 0xf7fb1cff: the mask gives 0xd7ff0cff, 0x40000 is then dropped,
  // and 0x20001000 is added last.
  EXPECT_EQ(p->obj.moveFlags, (((all & 0xd7ff0cffu) | 0x402600c0u) & ~0x40000u) | 0x20001000u);

  gmGameFlags = 0;
  p->status = p->mode = p->extra = p->action = all;
  p->status &= ~kGmPlyStCart;
  // The full reset also ends the object system's push on moved objects and
  // its restart flag.
  gmObjSys.wind[0] = 1.5f;
  gmObjSys.wind[1] = -2.0f;
  // The hit-pass bit is set as well, to show that the full reset clears the restart bit alone.
  gmObjSys.sysFlags |= kGmSysPlayerRestart | kGmSysHitPass;
  gmPlyFullReset(p);
  // The full reset's own mask is combined with the mode masks of the reset and the exit checked
  // above, which leaves 0xdee3e071.
  EXPECT_EQ(p->mode, all & 0xdfe3e071u & 0xfefff7fdu & ~0x1000000u);
  EXPECT_EQ(p->extra, all & 0xfff80dffu & 0xfffffd39u);
  EXPECT_EQ(p->status & 0x401800u, 0u);
  EXPECT_EQ(gmObjSys.wind[0], 0.0f);
  EXPECT_EQ(gmObjSys.wind[1], 0.0f);
  EXPECT_EQ(gmObjSys.sysFlags & (kGmSysPlayerRestart | kGmSysHitPass), kGmSysHitPass);
  gmObjSys.sysFlags &= ~kGmSysHitPass;
}

TEST_F(PlyStateTest, SkidTurnInterruptedResumes) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->state = 25;  // a state without action checks
  gmPlySetMotion(p, 19);
  gmPlySkidTurn(p);
  EXPECT_EQ(p->motion, 41);
  EXPECT_EQ(p->motionAfterTurn, 19);
  EXPECT_EQ(p->obj.dispFlags & kGmDispMirrorX, kGmDispMirrorX);  // flipped at once
  for (int i = 0; i < 3; ++i) gmPlyStateControl(p);
  EXPECT_EQ(p->turnIndex, 3);
  // Interrupted after 3 steps, the new turn starts at step 7 and not at 0, so it needs just three
  // more frames to finish.
  gmPlySkidTurn(p);
  EXPECT_EQ(p->turnIndex, 7);
  EXPECT_EQ(p->models[0].motionFrame[0], 7.0f);
  // Still 19, although motion 41 was playing at the second call; storing 41 would make the skid
  // follow itself.
  EXPECT_EQ(p->motionAfterTurn, 19);
  for (int i = 0; i < 3; ++i) gmPlyStateControl(p);
  EXPECT_EQ(p->status & (kGmPlyStTurning | kGmPlyStMotionAfterTurn), 0u);
  EXPECT_EQ(p->motion, 19);  // the stored motion, set once
  EXPECT_NE(p->obj.dispFlags & kGmDispLoop, 0u);
}

}  // namespace
