// Game-main commands 0x090-0x0C5: objects the event service placed (their
// rotation and their model's motions), the stage's map archive lent to the
// file service, bursts, the stage lights and the default light record; and
// the grid of the model service's characters with the script's arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/kyMotion.h"
#include "framework/kyThread.h"
#include "game/manager/scenery/gmLight.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageLoad.h"
#include "graphics/qxMath.h"
#include "script/game/gmScriptCmdEvent.h"
#include "script/game/gmScriptCmdPlayer.h"
#include "script/game/gmScriptServiceModel.h"
#include "tests/script/erGameServiceFixture.h"
#include "tests/script/gmScriptCmdWorld.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/graphics/nodeModel.h"

namespace scripttest {
namespace {

using namespace gm::script;

constexpr uint16_t kAreaType = 476;  // a placed object of kind 3

class ScriptCmdEventTest : public ScriptCmdWorld {
 protected:
  void SetUp() override {
    ScriptCmdWorld::SetUp();
    ASSERT_NO_FATAL_FAILURE(beginScript());
  }
  // An object placed by the event service; its event id.
  uint32_t place(uint16_t type) {
    Words w{0, type, 0, 0, 0, 0, 0, 0};
    ER_VM_ARGS args{w.data(), uint32_t(w.size()), &player->Machine()};
    events.CreateObject(args);
    return w[0];
  }
};

TEST_F(ScriptCmdEventTest, RotationAndMotionsOfAnEventObjectsModel) {
  const uint32_t id = place(kAreaType);
  GM_OBJ_WORK* o = events.FindObject(id);
  ASSERT_NE(o, nullptr);
  // Without a model nothing is written.
  Words w{id, 9, 9, 9, 9};
  Cmd(0x090, w);
  EXPECT_EQ(w[1], 9u);

  // The object gets a model of three nodes with a motion object.
  GM_MODEL model{};
  NodeModel nodes = nodeModelMake(3, {-1, 0, 1});
  model.modelObj = nodes.obj;
  model.postMatrix = KY_MATRIX{};
  KY_MOTION* motion = kyMotionCreateDefault(nodes.obj, kKyMotionTwoSlots);
  ASSERT_NE(motion, nullptr);
  model.motion = motion;
  o->model = &model;

  // Identity until a rotation is set; the identity takes it off again.
  w = {id, 0, 0, 0, 0};
  Cmd(0x090, w);
  EXPECT_EQ(w[4], W(1.0f));
  QX_QUATERNION q;
  qxQuatFromAxisAngle(&q, 0.0f, 1.0f, 0.0f, 0x2000);
  w = {id, W(q.x), W(q.y), W(q.z), W(q.w)};
  Cmd(0x091, w);
  EXPECT_TRUE(o->dispFlags & kGmDispPostMatrix);
  w = {id, 0, 0, 0, 0};
  Cmd(0x090, w);
  EXPECT_NEAR(F(w[2]), q.y, 1e-5f);
  EXPECT_NEAR(F(w[4]), q.w, 1e-5f);
  w = {id, 0, 0, 0, W(1.0f)};
  Cmd(0x091, w);
  EXPECT_FALSE(o->dispFlags & kGmDispPostMatrix);
  w = {id, 0, 0, 0, 0};
  Cmd(0x090, w);
  EXPECT_EQ(w[4], W(1.0f));
  EXPECT_EQ(w[2], 0u);

  // Blend into a motion of the script's bank; the number reads back.
  w = {id, 4};
  Cmd(0x095, w);
  w = {id, 0};
  Cmd(0x094, w);
  EXPECT_EQ(w[1], 0x30004u);

  // A "#KYB" archive binds all its motion files into the script's bank.
  void* block = nullptr;
  const uint32_t archive =
      adopt(kybWrite({.members = {{.name = "RUN.QZ",
                                   .data = modelWrite({.chunks = {motionChunk(MotionDesc{.start = 0, .end = 4})}})}}}),
            &block);
  w = {id, archive};
  Cmd(0x096, w);
  EXPECT_GT(motion->banks[kScriptMotionBank].count, 0);
  gmScriptMotionUnbind(motion);

  // Unknown ids and 0x092/0x093 change nothing.
  for (uint32_t n : {0x092u, 0x093u, 0x094u}) {
    w = {id + 1000, 5};
    EXPECT_EQ(Cmd(n, w), ER_VM_CONTINUE);
    EXPECT_EQ(w[1], 5u);
  }
  o->model = nullptr;
  kyMotionDestroy(motion);
  kyHeapFree(block);
}

TEST_F(ScriptCmdEventTest, TheMapArchiveIsLentAsAReadyFile) {
  void*& map = gmStageArchives().map[0].data;
  void* saved = map;
  map = nullptr;
  Words w{7};
  Cmd(0x0A0, w);
  EXPECT_EQ(w[0], 0u);
  uint8_t bytes[64] = {'#', 'K', 'Y', 'B'};
  map = bytes;
  w = {0};
  Cmd(0x0A0, w);
  ASSERT_NE(w[0], 0u);
  EXPECT_EQ(files.PeekData(w[0]), static_cast<void*>(bytes));
  map = saved;
}

TEST_F(ScriptCmdEventTest, LightsAndTheDefaultRecord) {
  // Ambient colour.
  Words w{W(0.25f), W(0.5f), W(0.75f)};
  Cmd(0x0C1, w);
  w = {0, 0, 0};
  Cmd(0x0C0, w);
  EXPECT_EQ(w[1], W(0.5f));
  {
    kyCsEnter(gmLightCs());
    EXPECT_FLOAT_EQ(gmDrawState.ambient[2], 0.75f);
    kyCsLeave(gmLightCs());
  }

  // An inactive light answers 0 and leaves the words.
  kyCsEnter(gmLightCs());
  gmDrawState.lights[5].kind = 0;
  kyCsLeave(gmLightCs());
  w = {5, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(Cmd(0x0C2, w), ER_VM_RESULT(0));
  EXPECT_EQ(w[8], 8u);
  // Set as a parallel light: active, the direction normalised, the eight
  // parameters kept as given.
  const Words set{5, W(1.0f), W(0.5f), W(0.25f), W(1.0f), W(2.0f), W(0.0f), W(3.0f), W(4.0f)};
  w = set;
  EXPECT_EQ(Cmd(0x0C3, w), ER_VM_CONTINUE);
  {
    kyCsEnter(gmLightCs());
    const GM_STAGE_LIGHT l = gmDrawState.lights[5];
    kyCsLeave(gmLightCs());
    EXPECT_EQ(l.kind, int32_t(QX_LIGHT_PARALLEL));
    EXPECT_NEAR(std::fabs(l.light.vec.y), 0.6f, 1e-5f);
    EXPECT_NEAR(std::fabs(l.light.vec.z), 0.8f, 1e-5f);
  }
  w = {5};
  EXPECT_EQ(Cmd(0x0C2, w), ER_VM_CONTINUE);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(w[i], set[i]) << i;
  // Lights 8 and above answer 0.
  for (uint32_t n : {0x0C2u, 0x0C3u}) {
    w = {8, 1};
    EXPECT_EQ(Cmd(n, w), ER_VM_RESULT(0));
    EXPECT_EQ(w[1], 1u);
  }

  // The default record's two parts.
  w = {1, W(0.1f), W(0.2f), W(0.3f), W(0.4f)};
  EXPECT_EQ(Cmd(0x0C5, w), ER_VM_CONTINUE);
  GM_LIGHT_RECORD r;
  gmLightRecordDefault(&r);
  EXPECT_FLOAT_EQ(r.color[1].a, 0.4f);
  w = {1, 0, 0, 0, 0};
  Cmd(0x0C4, w);
  EXPECT_EQ(w[3], W(0.3f));
  for (uint32_t n : {0x0C4u, 0x0C5u}) {
    w = {2, 5};
    EXPECT_EQ(Cmd(n, w), ER_VM_RESULT(0));
    EXPECT_EQ(w[1], 5u);
  }
}

TEST_F(ScriptCmdEventTest, BurstsAndThePlayersStreak) {
  // Every code answers 1; bursts need no player, the streak needs player 1.
  for (uint32_t code : {0u, 5u, 6u, 7u, uint32_t(-1)}) {
    Words w{code};
    EXPECT_EQ(Cmd(0x0B0, w), ER_VM_CONTINUE) << code;
  }
  GM_PLY_WORK* first = ply[0];
  gmPlySlotSet(0, nullptr);
  Words w{6};
  EXPECT_EQ(Cmd(0x0B0, w), ER_VM_CONTINUE);
  gmPlySlotSet(0, first);
}

// The grid: characters of the model service placed by block, row and
// column from the script's arrays of handles and depths.
class ScriptGridTest : public svctest::GameServiceTest {
 protected:
  void SetUp() override {
    GameServiceTest::SetUp();
    ASSERT_TRUE(models.Register(player.get()));
    ASSERT_TRUE(gameMain.Register(player.get()));
  }
  void TearDown() override {
    gameMain.Release();
    models.Release();
    for (int i = 0; i < 30 && !(models.IsReleased() && gameMain.IsReleased()); ++i) Frame();
    GameServiceTest::TearDown();
  }
  uint32_t character() {
    std::vector<uint32_t> w{0, OpenFile(camPath), OpenFile(texPath), 0, 0, 0, 0, 0};
    CallGame(kGameServiceModelNumber, 0, w);
    const uint32_t handle = w[0];
    ER_VM_RESULT r = 0;
    EXPECT_GE(CallUntilDone(kGameServiceModelNumber, 0, w, &r, 12, 0xEF), 1);
    return handle;
  }
  // Global word n of the script.
  uint32_t* global(uint32_t n) { return gmScriptArgAddress(&player->Machine(), n).words; }
  void grid(std::vector<uint32_t> w) {
    ER_VM_ARGS args{w.data(), uint32_t(w.size()), &player->Machine()};
    EXPECT_EQ(gmScriptCmdModelGrid(gameMain, args), ER_VM_CONTINUE);
  }
  GM_OBJ_WORK* obj(uint32_t h) { return models.FindObject(h)->Object(); }

  gm::script::CServiceModel models;
  gm::script::CServiceGameMain gameMain;
};

TEST_F(ScriptGridTest, CellsPastTheHandlesStayEmptyAndLateBlocksSitAtOrigin) {
  const uint32_t a = character(), b = character(), c = character();
  ASSERT_TRUE(a && b && c);
  ASSERT_NE(obj(a), nullptr);
  // Handles at global 10: a, 0 (an empty cell), b, c; depths at global 20:
  // one block only.
  uint32_t* handles = global(10);
  uint32_t* depths = global(20);
  ASSERT_TRUE(handles && depths);
  handles[0] = a;
  handles[1] = 0;
  handles[2] = b;
  handles[3] = c;
  depths[0] = W(-5.0f);
  for (uint32_t h : {a, b, c}) obj(h)->pos = GM_VEC3{-1.0f, -1.0f, -1.0f};
  // Origin (100, 200, 50); 2 columns, 1 row, 3 blocks; steps 10 and 20;
  // four handles, one depth.
  grid({W(100.0f), W(200.0f), W(50.0f), 10, 4, 2, 1, 3, W(10.0f), W(20.0f), 20, 1});
  EXPECT_FLOAT_EQ(obj(a)->pos.x, 100.0f);
  EXPECT_FLOAT_EQ(obj(a)->pos.z, 45.0f);
  // Block 1 lies past the depths: at origin z.
  EXPECT_FLOAT_EQ(obj(b)->pos.x, 100.0f);
  EXPECT_FLOAT_EQ(obj(b)->pos.z, 50.0f);
  EXPECT_FLOAT_EQ(obj(c)->pos.x, 110.0f);
  EXPECT_FLOAT_EQ(obj(c)->pos.y, 200.0f);

  // More cells than handles: the ones past the last handle stay empty.
  obj(a)->pos = GM_VEC3{-1.0f, -1.0f, -1.0f};
  grid({W(0.0f), W(0.0f), W(0.0f), 10, 1, 4, 4, 4, W(1.0f), W(1.0f), 20, 1});
  EXPECT_FLOAT_EQ(obj(a)->pos.x, 0.0f);
  EXPECT_FLOAT_EQ(obj(c)->pos.x, 110.0f);

  // Nothing without arrays, handles or depths.
  obj(a)->pos = GM_VEC3{-1.0f, -1.0f, -1.0f};
  for (const std::vector<uint32_t>& w :
       {std::vector<uint32_t>{0, 0, 0, 0, 4, 2, 1, 1, 0, 0, 20, 1},
        std::vector<uint32_t>{0, 0, 0, 10, 4, 2, 1, 1, 0, 0, 0, 1},
        std::vector<uint32_t>{0, 0, 0, 10, 0, 2, 1, 1, 0, 0, 20, 1},
        std::vector<uint32_t>{0, 0, 0, 10, 4, 2, 1, 1, 0, 0, 20, 0}}) {
    grid(w);
    EXPECT_FLOAT_EQ(obj(a)->pos.x, -1.0f);
  }

  // A handle count past the script's area reads the words beyond as empty;
  // a huge grid ends at the last handle.
  uint32_t* last = global(1023);
  ASSERT_NE(last, nullptr);
  *last = a;
  grid({W(7.0f), W(0.0f), W(0.0f), 1023, 1000000, 100000, 100000, 100000, W(1.0f), W(1.0f), 20, 1000000});
  EXPECT_FLOAT_EQ(obj(a)->pos.x, 7.0f);
}

}  // namespace
}  // namespace scripttest
