// The players' draw callbacks: which one creation installs, the camera and
// layer a draw submits to, and the model offsets of the three draws.
#include <gtest/gtest.h>

#include "framework/kyDraw.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/draw/gmPlyDraw.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace gmtest {
namespace {

// Sets up the object system with the draw lists running, so a test can call a draw callback
// directly, close the list, and ask which commands each layer received.
class PlyDrawTest : public ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    // A fatal failure inside a helper only leaves that helper, so the macro is needed to stop
    // SetUp as well.
    ASSERT_NO_FATAL_FAILURE(uitest::drawListsStart());
    gmObjSys.timeStep = 1.0f;
    gmObjSys.viewScale[0] = gmObjSys.viewScale[1] = gmObjSys.viewScale[2] = 1.0f;
    gmStageNo = 0;
    gmGameFlags = 0;
    gmMainState = GM_MAIN_STATE{};
    gmPlyStartPosition = GM_VEC3{100.0f, 50.0f, 0.0f};
  }
  void TearDown() override {
    // Tests switch to camera 0, and the index is global, so it is put back before the next test
    // starts.
    gmObjSys.camIndex = -1;
    ObjSysTest::TearDown();
    uitest::drawListsStop();
  }
  static GM_PLY_WORK* make(int kind, int slot) { return gmPlyWork(gmPlyCreate(kind, 0, slot)); }
  // Closes the list the draw recorded into and takes it for inspection.
  static void closeList() {
    kyDrawListSwap();
    kyDrawListAcquire();
  }
  // Points into the live matrix, so it shows the result of the latest draw: element 12 is x, [1]
  // is y and [2] is z.
  static const float* translation(const GM_PLY_WORK* p) { return &p->obj.model->localMatrix.m[12]; }
};

TEST_F(PlyDrawTest, CreationChoosesTheDrawByStageAndKind) {
  struct Case {
    int16_t stage;
    int kind, slot;
    GM_OBJ_FUNC draw;
  };
  // Below stage 28 the kind decides, and kind 1 has a callback of its own; on stage 28 the three
  // kinds share gmPlyDrawLate.
  const Case cases[] = {
      {0, 0, 0, gmPlyDrawStd},   {0, 1, 1, gmPlyDrawPartner}, {0, 2, 2, gmPlyDrawStd},
      {28, 0, 0, gmPlyDrawLate}, {28, 1, 1, gmPlyDrawLate},   {28, 2, 2, gmPlyDrawLate},
  };
  for (const Case& c : cases) {
    gmStageNo = c.stage;
    GM_PLY_WORK* p = make(c.kind, c.slot);
    EXPECT_EQ(p->obj.draw, c.draw) << c.stage << " " << c.kind;
    p->obj.flags |= kGmObjKill;
    // The kill flag is only acted on in later frames, so two run before the next pass creates a
    // player.
    frame();
    frame();
  }
}

TEST_F(PlyDrawTest, FixedCameraDrawsInLayerFifteenWithoutTheModelMatrix) {
  GM_PLY_WORK* p = make(0, 0);
  GM_MODEL* m = p->obj.model;
  EXPECT_EQ(m->drawKey, 12u);
  p->status |= kGmPlyStFixedCamera;
  // 99 is a marker in the y translation: a draw that set up the matrix would overwrite it.
  m->localMatrix.m[13] = 99.0f;
  gmPlyDrawStd(&p->obj);
  EXPECT_EQ(m->localMatrix.m[13], 99.0f);  // no matrix set-up
  EXPECT_EQ(m->drawKey, 12u);              // its own layer back after the draw
  closeList();
  EXPECT_EQ(kyDrawHasCommand(kGmPlyFixedLayer, kGmCmdCamera), 1);
  EXPECT_EQ(kyDrawHasCommand(12, kGmCmdCamera), 0);
}

TEST_F(PlyDrawTest, ActiveCameraDrawSubmitsUnlessOutlinedAndSetsTheOffset) {
  gmObjSys.camIndex = 0;
  GM_PLY_WORK* p = make(0, 0);
  GM_MODEL* m = p->obj.model;
  gmPlyDrawStd(&p->obj);
  EXPECT_EQ(translation(p)[1], -15.0f);
  closeList();
  EXPECT_EQ(kyDrawHasCommand(12, kGmCmdCamera), 1);
  // The outline flag drops the camera submission, not the matrix.
  m->flags |= kGmModelOutline;
  p->motion = 44;
  p->state = 146;
  gmPlyDrawStd(&p->obj);
  EXPECT_EQ(translation(p)[2], 8.0f);
  closeList();
  EXPECT_EQ(kyDrawHasCommand(12, kGmCmdCamera), 0);
}

TEST_F(PlyDrawTest, OffsetsOfTheThreeDraws) {
  struct Case {
    GM_OBJ_FUNC draw;
    int state, motion;
    uint32_t status;
    float d, e;
  };
  // The usual lift is -15. The third co-op value adds to it, 5 - 15 = -10, and the partner's draw
  // takes its gravity term away, -15 - 1 = -16. State 48 with motion 67 gives depth 8 in the
  // standard draw but 0 in the late one.
  const Case cases[] = {
      {gmPlyDrawStd, 48, 67, 0, -15.0f, 8.0f},
      {gmPlyDrawStd, 50, 67, 0, 5.0f - 15.0f, 0.0f},  // the third co-op value, 5
      {gmPlyDrawStd, 0, 10, kGmPlyStRidingA, -21.0f, 0.0f},
      {gmPlyDrawStd, 0, 27, kGmPlyStRidingA, -15.0f, 0.0f},
      {gmPlyDrawLate, 0, 10, kGmPlyStCart, 0.0f, 0.0f},
      {gmPlyDrawLate, 48, 67, 0, -15.0f, 0.0f},
      {gmPlyDrawPartner, 0, 27, 0, -16.0f, 0.0f},  // gravity angle 0: 4 cos g - 3 = 1
      {gmPlyDrawPartner, 80, 27, 0, -15.0f, 0.0f},
  };
  // One partner serves all the rows, because the callbacks are called directly and not through the
  // one creation installed.
  GM_PLY_WORK* p = make(1, 1);
  p->coopValue[2] = 5.0f;
  for (const Case& c : cases) {
    p->state = c.state;
    p->motion = c.motion;
    // Assigned rather than or-ed, so a riding or cart flag does not leak into the next row.
    p->status = c.status;
    c.draw(&p->obj);
    EXPECT_EQ(translation(p)[1], c.d) << c.state << " " << c.motion;
    EXPECT_EQ(translation(p)[2], c.e) << c.state << " " << c.motion;
  }
}

TEST_F(PlyDrawTest, BodyTurnShowsOnlyForTheDraw) {
  GM_PLY_WORK* p = make(0, 0);
  p->obj.angle[1] = 0x1000;
  p->bodyTurnAngle = 0x2000;
  p->status |= kGmPlyStTurning;
  gmPlyDrawStd(&p->obj);
  EXPECT_EQ(p->obj.angle[1], 0x1000);
}

TEST_F(PlyDrawTest, PoseSmoothingShowsTheDrawnAnglesAndPutsTheRealOnesBack) {
  GM_PLY_WORK* p = make(0, 0);
  p->mode |= 0x10u;
  // The gap from 0 to 0x1000 is wider than one step, so the drawn angle gets only as far as 0x400
  // while saved keeps the real 0x1000 for the call after the draw.
  p->drawnAngle[2] = 0;
  p->obj.angle[2] = 0x1000;
  uint16_t saved[3];
  gmPlyPoseBeforeDraw(p, saved);
  EXPECT_EQ(p->obj.angle[2], 0x400);  // at most 0x400 a draw
  gmPlyPoseAfterDraw(saved, p);
  EXPECT_EQ(p->obj.angle[2], 0x1000);
  EXPECT_EQ(p->drawnAngle[2], 0x400);
  // Returning ends once the timer has run out.
  p->mode = 0x20u;
  // With a time step of 1, a timer of 1 runs out in this single draw, which clears mode bit 0x20.
  p->poseReturnTimer = 1.0f;
  gmPlyPoseBeforeDraw(p, saved);
  gmPlyPoseAfterDraw(saved, p);
  EXPECT_EQ(p->mode & 0x20u, 0u);
}

}  // namespace
}  // namespace gmtest
