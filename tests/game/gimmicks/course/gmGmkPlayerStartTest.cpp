// The player start in the gimmick test world: the restart position by
// stage, kept on a restart, and the record without flag 0x8000 consumed.
#include <gtest/gtest.h>

#include "game/gimmicks/course/gmGmkPlayerStart.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmObjSys.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

class GmkPlayerStartTest : public GmkWorld {};

TEST_F(GmkPlayerStartTest, LiftByStage) {
  for (int32_t s : {0, 11, 13, 16, 27}) EXPECT_FLOAT_EQ(gmGmkPlayerStartLift(s), 13.0f) << s;
  for (int32_t s : {12, 14, 15, 28, 33}) EXPECT_FLOAT_EQ(gmGmkPlayerStartLift(s), 1.0f) << s;
}

TEST_F(GmkPlayerStartTest, SetsTheStartUnlessRestartingAndIsConsumed) {
  begin(4);
  const GM_VEC3 kept = gmPlyStartPosition;
  GmkRec r;
  r.type = kGmGmkPlayerStartType;
  r.x = 800.0f;
  r.y = 1000.0f;
  // Without flag 0x8000: consumed, nothing set.
  EXPECT_EQ(spawn(r), nullptr);
  EXPECT_FALSE(recordBack());
  EXPECT_FLOAT_EQ(gmPlyStartPosition.x, kept.x);
  r.flags = 0x8000;
  EXPECT_EQ(spawn(r), nullptr);
  EXPECT_FALSE(recordBack());
  EXPECT_FLOAT_EQ(gmPlyStartPosition.x, 800.0f);
  EXPECT_FLOAT_EQ(gmPlyStartPosition.y, 1000.0f - 13.0f);
  // A restart keeps the checkpoint's position.
  gmGameFlags |= kGmGfContinue;
  r.x = 900.0f;
  spawn(r);
  EXPECT_FLOAT_EQ(gmPlyStartPosition.x, 800.0f);
  gmGameFlags &= ~kGmGfContinue;
  gmPlyStartPosition = kept;
}

// The start places camera 0 at the restart position and the scroll origins
// with it: both screen origins half a screen off the eye, and the base-zoom
// origin such that the view centre is the camera's.
TEST_F(GmkPlayerStartTest, PlacesTheCameraAndTheOrigins) {
  begin(4);
  const GM_VEC3 kept = gmPlyStartPosition;
  GmkRec r;
  r.type = kGmGmkPlayerStartType;
  r.flags = 0x8000;
  r.x = 900.0f;
  r.y = 1100.0f;
  GM_SCROLL& s = gmObjSys.scroll;
  s = GM_SCROLL{{-7, -7}, {-7, -7}, {-7, -7}, {-7, -7}, {-7, -7}};  // what an earlier stage left
  spawn(r);
  const GM_CAMERA* cam = gmCameraGet(0);
  ASSERT_NE(cam, nullptr);
  EXPECT_FLOAT_EQ(cam->eye.x, 900.0f);
  EXPECT_FLOAT_EQ(cam->eye.y, -(1100.0f - 13.0f));
  const float halfW = float(gmObjSys.screenW / 2), halfH = float(gmObjSys.screenH / 2);
  for (const float* origin : {s.normal, s.wide}) {
    EXPECT_FLOAT_EQ(origin[0], 900.0f - halfW);
    EXPECT_FLOAT_EQ(origin[1], 1087.0f - halfH);
  }
  EXPECT_FLOAT_EQ(gmCameraViewCenterX(), 900.0f);
  EXPECT_FLOAT_EQ(gmCameraViewCenterY(), 1087.0f);
  // The view itself, clamped into the map, and last frame's copy of it.
  EXPECT_FLOAT_EQ(s.viewPrev[0], -7.0f);
  EXPECT_NE(s.view[0], -7.0f);
  gmPlyStartPosition = kept;
}

}  // namespace
}  // namespace gmktest
