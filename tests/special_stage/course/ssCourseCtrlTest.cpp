// The in-game special stage's course: the pieces, the node and its object,
// the side test, the controller task, its draw and the release.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyRenderState.h"
#include "framework/kyTask.h"
#include "game/manager/base/gmMain.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxTrig.h"
#include "special_stage/course/ssCourse.h"
#include "special_stage/course/ssCourseCtrl.h"
#include "special_stage/course/ssPlayer.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/special_stage/ssDrawCapture.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

constexpr int kPrimExecutor = 14;

class CourseCtrlTest : public gmtest::ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(uitest::drawListsStart());
    gmMainState = GM_MAIN_STATE{};
    ssCourseCtrl = SS_COURSE_CTRL{};
    gsPauseLevel = -1;
  }
  void TearDown() override {
    ssCourseRelease();
    // The objects' last frames still record draws.
    gmObjSysKillAll();
    for (int i = 0; i < 20 && gmObjSysTask(); ++i) frame();
    uitest::drawListsStop();
    ObjSysTest::TearDown();
  }
};

void expectNear(const GM_VEC3& v, float x, float y, float z, float tol = 0.05f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

TEST_F(CourseCtrlTest, PiecesOfTheStageStart) {
  ssCoursePiecesBuild();
  const SS_COURSE_PIECE* straight = ssCoursePiece(0, 0);
  ASSERT_NE(straight, nullptr);
  EXPECT_EQ(straight->vertexCount, 4800);
  EXPECT_EQ(straight->pointCount, 51);
  // The first ring: the quads' start points at 30, 90 (quad 8) and 150
  // degrees (quad 15's far edge).
  const SS_COURSE_VERTEX* v = straight->vertices;
  expectNear(GM_VEC3{v[1].x, v[1].y, v[1].z}, 0.0f, -100.0f, 173.2f);
  expectNear(GM_VEC3{v[8 * 6 + 1].x, v[8 * 6 + 1].y, v[8 * 6 + 1].z}, 0.0f, -200.0f, 0.0f);
  expectNear(GM_VEC3{v[15 * 6 + 2].x, v[15 * 6 + 2].y, v[15 * 6 + 2].z}, 0.0f, -100.0f, -173.2f);
  for (int i = 0; i < 96; ++i) EXPECT_EQ(v[i].color, 0xFFFFFFFFu);
  expectNear(straight->points[50], 1000.0f, 0.0f, 0.0f);
  expectNear(straight->floorDirs[0], 0.0f, -1.0f, 0.0f, 1e-4f);
  // Texture v: K = x / 200 wraps only above 1 (step 10 starts at K 1: v 0;
  // step 15 at K 1.5: v 0.5).
  EXPECT_FLOAT_EQ(v[10 * 96 + 1].v, 0.0f);
  EXPECT_FLOAT_EQ(v[15 * 96 + 1].v, 0.5f);
  EXPECT_FLOAT_EQ(v[15 * 96].v, 0.4f);
  // The curves: 12 steps each, each ending a quarter turn on.
  struct End {
    int slot;
    GM_VEC3 end;
  };
  const End ends[] = {{1, {500, 500, 0}}, {2, {500, -500, 0}}, {3, {500, 0, -500}}, {4, {500, 0, 500}}};
  for (const End& e : ends) {
    const SS_COURSE_PIECE* c = ssCoursePiece(e.slot, 0);
    ASSERT_NE(c, nullptr) << e.slot;
    EXPECT_EQ(c->vertexCount, 12 * 96);
    EXPECT_EQ(c->pointCount, 13);
    expectNear(c->points[0], 0.0f, 0.0f, 0.0f);
    expectNear(c->points[12], e.end.x, e.end.y, e.end.z, 0.5f);
  }
  EXPECT_EQ(ssCoursePiece(5, 0), nullptr);
  EXPECT_EQ(ssCoursePieceCount(8), 0);
}

TEST_F(CourseCtrlTest, CrossSection) {
  for (QX_ANGLE a : {0, 0x1000, 0x4000, 0x9000}) EXPECT_FLOAT_EQ(ssCourseRadiusAt(a), 200.0f);
  EXPECT_EQ(ssCourseTangentAt(0x4000), 0);
}

TEST_F(CourseCtrlTest, BuildPlacesTheNodeAndItsObject) {
  ssCourseSetBits(kSsCourseEnded);
  ssCourseBuild();
  EXPECT_EQ(ssCourseStatus() & kSsCourseEnded, 0u);  // a new course clears the end
  const SS_COURSE_PATH* node = ssCourseFirstNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(ssCourseFirstDrawNode(), node);
  EXPECT_EQ(node->count, 51);
  EXPECT_EQ(node->next, nullptr);
  EXPECT_EQ(node->prev, nullptr);
  ASSERT_EQ(ssCourseNodeObjectCount(node), 1);
  GM_OBJ_WORK* ring = ssCourseNodeObject(node, 0);
  ASSERT_NE(ring, nullptr);
  expectNear(ring->pos, 100.0f, -160.0f, 0.0f);
  GM_VEC3 out{7, 7, 7};
  EXPECT_EQ(ssCourseGetPoint(node, &out, 50), 1);
  expectNear(out, 1000.0f, 0.0f, 0.0f);
  EXPECT_EQ(ssCourseGetFloorDir(node, &out, 3), 1);
  expectNear(out, 0.0f, -1.0f, 0.0f, 1e-4f);
  // A path without a piece answers 0 and leaves the vector alone.
  const SS_COURSE_PATH empty{nullptr, 0, nullptr};
  out = GM_VEC3{7, 7, 7};
  EXPECT_EQ(ssCourseGetPoint(&empty, &out, 0), 0);
  EXPECT_EQ(ssCourseGetFloorDir(&empty, &out, 0), 0);
  EXPECT_EQ(ssCourseGetPoint(node, &out, 51), 0);
  expectNear(out, 7, 7, 7, 0.0f);
}

TEST_F(CourseCtrlTest, SideOfPointsAroundTheStraightPiece) {
  ssCourseBuild();
  const SS_COURSE_PATH* node = ssCourseFirstNode();
  struct Case {
    GM_VEC3 point;
    int32_t side;
  };
  const Case cases[] = {
      {{-10, -100, 0}, 2}, {{1010, -100, 0}, 3}, {{310, -150, 0}, 1}, {{310, -198, 0}, 4}, {{310, 0, 150}, 1},
  };
  for (const Case& c : cases) {
    GM_VEC3 proj{};
    int32_t seg = -1;
    EXPECT_EQ(ssCourseGetSide(node, &c.point, &proj, &seg), c.side) << c.point.x << "," << c.point.y;
    if (c.side == 1 || c.side == 4) {
      expectNear(proj, 310.0f, 0.0f, 0.0f);
      EXPECT_EQ(seg, 15);
    }
  }
}

TEST_F(CourseCtrlTest, TurnsClampTheirDotProducts) {
  // Unit vectors whose rounded dot product lies just above 1 turn by 0, not NaN.
  const GM_VEC3 a{0.6f, 0.8f, 0.0f};
  const GM_VEC3 b{0.6000001f, 0.8000001f, 0.0f};
  const GM_VEC3 t = ssVecTurnToward(a, b, 0.5f);
  EXPECT_FALSE(std::isnan(t.x) || std::isnan(t.y) || std::isnan(t.z));
  EXPECT_EQ(qxAcos(1.0000001f), 0.0f);
  EXPECT_FALSE(std::isnan(ssVecAngle(a, GM_VEC3{-0.6000001f, -0.8000001f, 0.0f})));
}

TEST_F(CourseCtrlTest, TaskDrawsTheCourseAndReleaseEndsIt) {
  ssCourseBuild();
  ssCourseCreate();
  GS_TASK_HEAD* head = ssCourseTask();
  ASSERT_NE(head, nullptr);
  EXPECT_STREQ(head->task->name, "SPL_STG_CTRL");
  EXPECT_EQ(head->task->priority, kSsCourseTaskPriority);
  EXPECT_EQ(head->task->userA, 0x20u);
  EXPECT_EQ(head->pauseLevel, 0);
  ASSERT_NE(head->extra, nullptr);
  const uint8_t zero[32] = {};
  EXPECT_EQ(std::memcmp(head->extra, zero, 32), 0);
  frame();
  int blocks = 0;
  // The primitive executor is captured with the rest.
  const KY_DRAW_EXECUTOR prim = kyDrawExecutorGet(kPrimExecutor);
  kyDrawExecutorSet(kPrimExecutor, sstest::captureDraw);
  const std::vector<sstest::DrawRecord> records = sstest::recordedOn(0);
  kyDrawExecutorSet(kPrimExecutor, prim);
  for (const sstest::DrawRecord& r : records) {
    if (r.handler != -14) continue;
    ++blocks;
    const KY_PRIM_BATCH* b = static_cast<const KY_PRIM_BATCH*>(r.data);
    EXPECT_EQ(b->count, 4800);
    EXPECT_EQ(b->kind, 4);
  }
  EXPECT_EQ(blocks, 1);
  // The release: the end bit for the items, the manager's bits 0x70000, the
  // node's object and the task gone.
  gmMainStatus |= 0x71000u;
  GM_OBJ_WORK* ring = ssCourseNodeObject(ssCourseFirstNode(), 0);
  ASSERT_NE(ring, nullptr);
  ssCourseRelease();
  EXPECT_EQ(ssCourseStatus() & kSsCourseEnded, kSsCourseEnded);
  EXPECT_EQ(gmMainStatus, 0x1000u);
  EXPECT_EQ(ssCourseTask(), nullptr);
  EXPECT_EQ(ssCourseFirstNode(), nullptr);
  EXPECT_EQ(ssCoursePiece(0, 0), nullptr);
  EXPECT_NE(ring->flags & kGmObjKill, 0u);
}

// The matrix blocks of the frame's course draw, as their vertex counts.
std::vector<int32_t> drawnBlocks() {
  const KY_DRAW_EXECUTOR prim = kyDrawExecutorGet(kPrimExecutor);
  kyDrawExecutorSet(kPrimExecutor, sstest::captureDraw);
  const std::vector<sstest::DrawRecord> records = sstest::recordedOn(0);
  kyDrawExecutorSet(kPrimExecutor, prim);
  std::vector<int32_t> out;
  for (const sstest::DrawRecord& r : records)
    if (r.handler == -14) out.push_back(static_cast<const KY_PRIM_BATCH*>(r.data)->count);
  return out;
}

TEST_F(CourseCtrlTest, DrawWalkOfAChainedCourse) {
  ssCourseBuild();
  QX_MATRIX id;
  qxMatrixIdentity(&id);
  const SS_COURSE_PATH* nodes[20] = {ssCourseFirstNode()};
  for (int i = 1; i < 20; ++i) {
    nodes[i] = ssCourseNodeAdd(i % 2 ? 3 : 0, 0, GM_VEC3{1000.0f * float(i), 0, 0}, id);
    ASSERT_NE(nodes[i], nullptr);
    EXPECT_EQ(nodes[i]->prev, nodes[i - 1]);
    EXPECT_EQ(nodes[i - 1]->next, nodes[i]);
  }
  // Node 1 is a curve placed 1000 along: its world points start there.
  EXPECT_EQ(nodes[1]->count, 13);
  EXPECT_FLOAT_EQ(nodes[1]->points[0].x, 1000.0f);
  ssCourseCreate();
  // At most 15 nodes a frame.
  frame();
  EXPECT_EQ(drawnBlocks().size(), 15u);
  // Player 1 on node 9: once 7 are drawn, the node before it hands the first
  // draw over to it.
  GM_OBJ_WORK* p1 = ssPlayerCreate(0, 0, 0);
  ASSERT_NE(p1, nullptr);
  ssPlayerOf(p1)->ss.path = nodes[9];
  p1->pos = GM_VEC3{9100.0f, -197.0f, 0.0f};
  gmPlayerObjects[0] = p1;
  frame();
  drawnBlocks();
  EXPECT_EQ(ssCourseFirstDrawNode(), nodes[9]);
  frame();
  EXPECT_EQ(drawnBlocks().size(), 11u);
  gmPlayerObjects[0] = nullptr;
  p1->flags |= kGmObjKill;
}

}  // namespace
