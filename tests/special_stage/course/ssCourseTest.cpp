// The course side test, and the special stage's camera kept inside the
// course by it.
#include <gtest/gtest.h>

#include <cmath>

#include "game/manager/play/gmGameCamera.h"
#include "game/manager/scenery/gmSceneryCameras.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "special_stage/course/ssCourse.h"
#include "special_stage/course/ssPlayer.h"
#include "tests/game/objects/gmObjTestFixture.h"

namespace {

// Two straight paths along x with a gap between them: 0..1000, 1200..2000.
const GM_VEC3 kPathB[] = {{1200, 0, 0}, {1600, 0, 0}, {2000, 0, 0}};
const SS_COURSE_PATH kB{kPathB, 3, nullptr};
const GM_VEC3 kPathA[] = {{0, 0, 0}, {500, 0, 0}, {1000, 0, 0}};
const SS_COURSE_PATH kA{kPathA, 3, &kB};

TEST(CourseTest, SideOfAPointOnAPath) {
  struct Case {
    GM_VEC3 point;
    int32_t side;
    float projX;
    int32_t segment;
  };
  const Case cases[] = {
      {{700, 100, 0}, 1, 700, 1},     // within the course
      {{700, 300, 0}, 4, 700, 1},     // outside: its projection
      {{-50, 10, 0}, 2, 0, -1},       // before the start
      {{1100, 10, 0}, 3, 0, -1},      // past the end
      {{250, 196, 0}, 1, 250, 0},
      {{250, 198, 0}, 4, 250, 0},
  };
  for (const Case& c : cases) {
    GM_VEC3 proj{-1, -1, -1};
    int32_t seg = -1;
    EXPECT_EQ(ssCourseGetSide(&kA, &c.point, &proj, &seg), c.side) << c.point.x << "," << c.point.y;
    if (c.side == 1 || c.side == 4) {
      EXPECT_FLOAT_EQ(proj.x, c.projX);
      EXPECT_EQ(seg, c.segment);
    }
  }
  const GM_VEC3 p{0, 0, 0};
  const SS_COURSE_PATH one{kPathA, 1, nullptr};
  EXPECT_EQ(ssCourseGetSide(&one, &p, nullptr, nullptr), 0);
  EXPECT_EQ(ssCourseGetSide(nullptr, &p, nullptr, nullptr), 0);
}

class SpecialCameraTest : public gmtest::ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gmGameFlags = kGmGfSpecial;
    GM_GAME_HOOKS g{};
    ssCourseGameHooksFill(&g);
    g.ssPlayerCourse = [](GM_OBJ_WORK* p, GM_VEC3* forward, GM_VEC3* normal) -> const SS_COURSE_PATH* {
      const SS_PLAYER_WORK& s = reinterpret_cast<const SS_PLAYER*>(p)->ss;
      *forward = s.forward;
      *normal = s.normal;
      return s.path;
    };
    gmGameHooksSet(g);
    gmCameraInit(gmSceneryCameras());
    player_ = reinterpret_cast<SS_PLAYER*>(gmObjCreate(0x1100, 4, 0, sizeof(SS_PLAYER)));
    player_->ply.obj.flags |= kGmObjNoCull;
    player_->ss.forward = GM_VEC3{1, 0, 0};
    player_->ss.normal = GM_VEC3{0, -1, 0};
    player_->ss.path = &kA;
    gmPlayerObjects[0] = &player_->ply.obj;
  }
  void TearDown() override {
    gmCameraTaskEnd();
    gmPlayerObjects[0] = nullptr;
    gmGameHooksSet({});
    gmGameFlags = 0;
    ObjSysTest::TearDown();
  }
  // The eye the camera settles on for the player at x.
  GM_VEC3 settle(float x) {
    player_->ply.obj.pos = GM_VEC3{x, 0, 0};
    GM_CAMERA* c = gmCameraGet(0);
    for (int i = 0; i < 60; ++i) gmCameraFollowSpecial(c);
    return c->eye;
  }
  SS_PLAYER* player_ = nullptr;
};

TEST_F(SpecialCameraTest, TheEyeStaysOnTheCourse) {
  ASSERT_EQ(gmCameraGet(0)->callback, gmCameraFollowSpecial);
  // 300 behind along (-1, 0.2, 0): (x - 294.2, 58.8); at x 800 that lies on
  // path A, within 197 of it.
  GM_VEC3 eye = settle(800);
  EXPECT_NEAR(eye.x, 800 - 294.174f, 0.01f);
  EXPECT_NEAR(eye.y, 58.83f, 0.01f);
  // At x 1300 the eye (1005.8) falls past path A's end (3) and before path
  // B's start (2): it goes onto the course 197 from B's first point.
  eye = settle(1300);
  const float d = std::hypot(eye.x - 1200.0f, eye.y);
  EXPECT_NEAR(d, 197.0f, 0.05f);
  EXPECT_LT(eye.x, 1200.0f);
  // The up vector turns onto the negated normal.
  EXPECT_NEAR(gmCameraGet(0)->up.y, 1.0f, 1e-4f);
}

}  // namespace
