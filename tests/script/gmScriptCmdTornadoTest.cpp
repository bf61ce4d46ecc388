// Game-main commands 0x0D0-0x0E5 on the sky stage with its tornado: the
// object's words, node queries with and without a pose, the motion codes,
// the flags, the scroll stop (also without a tornado) and the carries.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/kyMotion.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"
#include "graphics/qxMotion.h"
#include "script/game/gmScriptCmdTornado.h"
#include "tests/script/gmScriptCmdWorld.h"
#include "tests/support/writers/graphics/nodeModel.h"

namespace scripttest {
namespace {

using namespace gm::script;

constexpr int kTornadoStage = 12;
constexpr uint16_t kTornadoType = 583;

class ScriptCmdTornadoTest : public ScriptCmdWorld {
 protected:
  void SetUp() override {
    ScriptCmdWorld::SetUp();
    savedPlay = gmPlayFlags;
  }
  void TearDown() override {
    gmPlayFlags = savedPlay;
    ScriptCmdWorld::TearDown();
  }
  GM_GMK_TORNADO* tornadoAt(float x = 800.0f, float y = 900.0f) {
    GM_OBJ_WORK* o = spawn(gmktest::GmkRec{.type = kTornadoType, .x = x, .y = y});
    return o ? gmGmkWork<GM_GMK_TORNADO>(o) : nullptr;
  }
  uint32_t playSaved() const { return savedPlay; }
  uint32_t savedPlay = 0;
};

TEST_F(ScriptCmdTornadoTest, WithoutATornadoOnlyTheScrollStopWorks) {
  ASSERT_NO_FATAL_FAILURE(beginScript(4));
  ASSERT_EQ(gmGmkTornado(), nullptr);
  // Queries answer 0; setters and carries do nothing.
  for (uint32_t n : {0x0D4u, 0x0DCu, 0x0DEu, 0x0E0u, 0x0E3u}) {
    Words w{77};
    Cmd(n, w);
    EXPECT_EQ(w[0], 0u) << std::hex << n;
  }
  const int32_t state = ply[1]->state;
  for (uint32_t n : {0x0E2u, 0x0E5u}) {
    Words w{};
    EXPECT_EQ(Cmd(n, w), ER_VM_CONTINUE);
  }
  EXPECT_EQ(ply[1]->state, state);

  // The scroll stop: 0 sets the gimmick flag 0x20 and spawns camera limit
  // 5, whose move holds the stage's bounds-moving bit (0x8000) until it has
  // finished; 0x0DA answers 1 once the bit is clear. On sets the bit and
  // clears the gimmick flag.
  int before = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) ++before;
  Words w{0};
  Cmd(0x0DB, w);
  EXPECT_TRUE(gmGmkTornadoFlags & kGmTornadoFlagScrollStop);
  int after = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) ++after;
  EXPECT_EQ(after, before + 1);
  gmStageFlags &= ~kGmStBoundsMoving;
  w = {9};
  Cmd(0x0DA, w);
  EXPECT_EQ(w[0], 1u);
  w = {1};
  Cmd(0x0DB, w);
  EXPECT_TRUE(gmStageFlags & kGmStBoundsMoving);
  EXPECT_FALSE(gmGmkTornadoFlags & kGmTornadoFlagScrollStop);
  w = {9};
  Cmd(0x0DA, w);
  EXPECT_EQ(w[0], 0u);
  gmStageFlags &= ~kGmStBoundsMoving;
}

TEST_F(ScriptCmdTornadoTest, WordsFlagsMotionsAndTheFloat) {
  ASSERT_NO_FATAL_FAILURE(beginScript(kTornadoStage));
  GM_GMK_TORNADO* t = tornadoAt();
  ASSERT_NE(t, nullptr);
  GM_OBJ_WORK& o = t->so.obj;

  Words w{W(1.0f), W(2.0f), W(3.0f)};
  Cmd(0x0D1, w);
  w = {W(4.0f), W(5.0f), W(6.0f)};
  Cmd(0x0D3, w);
  w = {W(2.0f), W(2.0f), W(0.5f)};
  Cmd(0x0D7, w);
  EXPECT_FLOAT_EQ(o.pos.y, 2.0f);
  EXPECT_FLOAT_EQ(o.speed.z, 6.0f);
  w = {0, 0, 0};
  Cmd(0x0D2, w);
  EXPECT_FLOAT_EQ(F(w[0]), 4.0f);
  Cmd(0x0D6, w);
  EXPECT_FLOAT_EQ(F(w[2]), 0.5f);
  w = {0, 0, 0, 0, uint32_t(-1)};
  Cmd(0x0D0, w);
  EXPECT_FLOAT_EQ(F(w[2]), 3.0f);

  // Flags: 0x20 hidden (0x0D4/0x0D5), 0x10 held (0x0DE/0x0DF), 0x4 loop
  // (0x0E0/0x0E1).
  struct Case {
    uint32_t get, set, bit;
    bool setWhenOn;
  };
  for (const Case& c : {Case{0x0D4, 0x0D5, 0x20, false}, Case{0x0DE, 0x0DF, 0x10, false},
                        Case{0x0E0, 0x0E1, 0x4, true}}) {
    for (uint32_t on : {0u, 1u}) {
      SCOPED_TRACE(std::to_string(c.set) + " " + std::to_string(on));
      w = {on};
      Cmd(c.set, w);
      EXPECT_EQ((o.dispFlags & c.bit) != 0, c.setWhenOn == (on != 0));
      w = {9};
      Cmd(c.get, w);
      EXPECT_EQ(w[0], on);
    }
  }

  // Motion codes: -1..-3 the table, other negatives -c - 1; 0x0DC reports
  // the table's motions as their codes.
  struct Motion {
    int32_t code;
    uint32_t played;
    int32_t reported;
  };
  for (const Motion& m : {Motion{-1, 13, -1}, Motion{-2, 15, -2}, Motion{-3, 14, -3}, Motion{-4, 3, 3},
                          Motion{7, 7, 7}}) {
    SCOPED_TRACE(m.code);
    o.dispFlags |= 0xC;
    w = {uint32_t(m.code)};
    Cmd(0x0DD, w);
    EXPECT_EQ(t->model.motionId[0], m.played);
    EXPECT_EQ(o.dispFlags & 0xC, 0u);
    w = {0};
    Cmd(0x0DC, w);
    EXPECT_EQ(int32_t(w[0]), m.reported);
  }

  w = {W(0.125f)};
  Cmd(0x0E4, w);
  w = {0};
  Cmd(0x0E3, w);
  EXPECT_FLOAT_EQ(F(w[0]), 0.125f);

  // Rotation: a quaternion turns the model, the identity gives it back.
  QX_QUATERNION q;
  qxQuatFromAxisAngle(&q, 0.0f, 0.0f, 1.0f, 0x4000);
  w = {W(q.x), W(q.y), W(q.z), W(q.w)};
  Cmd(0x0D9, w);
  EXPECT_TRUE(o.dispFlags & kGmDispPostMatrix);
  w = {0, 0, 0, 0, 0, uint32_t(-1)};
  Cmd(0x0D8, w);
  EXPECT_NEAR(F(w[2]), q.z, 1e-5f);
  EXPECT_NEAR(F(w[3]), q.w, 1e-5f);
  w = {0, 0, 0, W(1.0f)};
  Cmd(0x0D9, w);
  EXPECT_FALSE(o.dispFlags & kGmDispPostMatrix);
}

TEST_F(ScriptCmdTornadoTest, NodeQueriesByPoseOrModelFile) {
  ASSERT_NO_FATAL_FAILURE(beginScript(kTornadoStage));
  GM_GMK_TORNADO* t = tornadoAt();
  ASSERT_NE(t, nullptr);
  GM_MODEL* model = &t->model;
  QX_OBJECT* savedObj = model->modelObj;
  KY_MOTION* savedMotion = model->motion;
  t->so.obj.pos = GM_VEC3{7.0f, 8.0f, 9.0f};

  // A model of three nodes; the file's translations and angles.
  NodeModel nodes = nodeModelMake(3, {-1, 0, 1});
  for (int i = 0; i < 3; ++i) {
    nodes.nodes[i].translation[0] = float(10 * (i + 1));
    nodes.nodes[i].rotation[2] = QX_ANGLE(0x1000 * i);
  }
  model->modelObj = nodes.obj;
  model->motion = nullptr;
  // A name address (any global word) selects node 0.
  const uint32_t name = 5;
  struct Case {
    uint32_t name;
    int32_t index;
    float x;
  };
  for (const Case& c : {Case{0, -1, 7.0f}, Case{name, 2, 10.0f}, Case{name, -1, 10.0f}, Case{0, 1, 20.0f},
                        Case{0, 3, 0.0f}}) {
    SCOPED_TRACE(c.index);
    Words w{0, 0, 0, c.name, uint32_t(c.index)};
    Cmd(0x0D0, w);
    EXPECT_FLOAT_EQ(F(w[0]), c.x);
  }
  // Node 2's file angles as a quaternion; outside the nodes all zero.
  Words w{0, 0, 0, 0, 0, 2};
  Cmd(0x0D8, w);
  QX_QUATERNION q;
  qxQuatRotationZXY(&q, 0, 0, 0x2000);
  EXPECT_NEAR(F(w[2]), q.z, 1e-5f);
  EXPECT_NEAR(F(w[3]), q.w, 1e-5f);
  w = {9, 9, 9, 9, 0, 3};
  Cmd(0x0D8, w);
  EXPECT_EQ(w, (Words{0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0}));

  // Posed: the pose array's values win over the file's.
  KY_MOTION* motion = kyMotionCreateDefault(nodes.obj, 0);
  ASSERT_NE(motion, nullptr);
  ASSERT_NE(motion->finalPose, nullptr);
  motion->finalPose[1].translation = QX_VECTOR{-5.0f, 0.0f, 0.0f};
  motion->finalPose[1].rotation = QX_QUATERNION{0.0f, 1.0f, 0.0f, 0.0f};
  model->motion = motion;
  w = {0, 0, 0, 0, 1};
  Cmd(0x0D0, w);
  EXPECT_FLOAT_EQ(F(w[0]), -5.0f);
  w = {0, 0, 0, 0, 0, 1};
  Cmd(0x0D8, w);
  EXPECT_FLOAT_EQ(F(w[1]), 1.0f);
  w = {0, 0, 0, 0, 0, 4};
  Cmd(0x0D8, w);
  EXPECT_FLOAT_EQ(F(w[3]), 0.0f);

  model->motion = savedMotion;
  model->modelObj = savedObj;
  kyMotionDestroy(motion);
}

TEST_F(ScriptCmdTornadoTest, CarriesTheHeldOrSecondPlayerAndPlacesTheFirst) {
  ASSERT_NO_FATAL_FAILURE(beginScript(kTornadoStage));
  GM_GMK_TORNADO* t = tornadoAt();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(ply[0] && ply[1]);
  // Held record 1 names the lead: the lead is carried.
  gameMain().Held(1).player = ply[0]->obj.handle;
  Words w{};
  Cmd(0x0E2, w);
  EXPECT_EQ(ply[0]->state, 154);
  gameMain().Held(1) = gm::script::GM_SCRIPT_HELD{};
  Cmd(0x0E2, w);
  EXPECT_EQ(ply[1]->state, 154);

  // 0x0E5: player 2 carried (held by the tornado); player 1 placed at what
  // player 2 holds on to.
  ply[1]->state = 0;
  t->so.obj.pos = GM_VEC3{500.0f, 600.0f, 0.0f};
  Cmd(0x0E5, w);
  EXPECT_EQ(ply[1]->state, 154);
  ASSERT_EQ(gmObjGet(ply[1]->holder), &t->so.obj);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, 542.0f);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.y, 568.0f);
  // Without a second player (and no held record) nobody is carried.
  GM_PLY_WORK* second = ply[1];
  gmPlySlotSet(1, nullptr);
  ply[0]->state = 0;
  second->state = 0;
  for (uint32_t n : {0x0E2u, 0x0E5u}) {
    EXPECT_EQ(Cmd(n, w), ER_VM_CONTINUE);
    EXPECT_EQ(ply[0]->state, 0);
    EXPECT_EQ(second->state, 0);
  }
  gmPlySlotSet(1, second);
}

}  // namespace
}  // namespace scripttest
