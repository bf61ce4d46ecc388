// Game-main commands 0x050-0x06F on the started stage: the player selector,
// placement and flag words, node queries, motions and states, the script
// rotation, the jump, held players made by the script and stage players
// taken and given back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/kyMotion.h"
#include "framework/gsTask.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/moves/gmPlyCartStates.h"
#include "game/player/coop/gmPlyCoopBall.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxMotion.h"
#include "script/game/gmScriptCmdPlayer.h"
#include "tests/script/gmScriptCmdWorld.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/graphics/nodeModel.h"

namespace scripttest {
namespace {


// Sends the player commands and checks the player's own fields, callbacks and motion data. The
// first word selects the player, and in many commands a later word asks for a player held by the
// script in place of the stage's own. Queries write their answer into the same words, which is why
// many of them start from a marker such as 9. A held player is either made by the script or a
// stage player taken over; both lose their step callbacks while held, and those of a taken one
// come back when it is released. Tests that swap in a small model's nodes or motion put the
// player's own back before they end.
class ScriptCmdPlayerTest : public ScriptCmdWorld {
 protected:
  void SetUp() override {
    ScriptCmdWorld::SetUp();
    ASSERT_NO_FATAL_FAILURE(beginScript());
    ASSERT_TRUE(ply[0] && ply[1]);
  }
};

TEST_F(ScriptCmdPlayerTest, TheSelectorAndThePlayersWords) {
  // Position, speed, ground speed and scale through the stage players.
  for (uint32_t s : {0u, 1u}) {
    SCOPED_TRACE(s);
    GM_OBJ_WORK& o = ply[s]->obj;
    Words w{s, W(700.0f), W(800.0f), W(5.0f), 0};
    Cmd(0x051, w);
    EXPECT_FLOAT_EQ(o.pos.x, 700.0f);
    EXPECT_FLOAT_EQ(o.pos.z, 5.0f);
    // The last word is a node index, and -1 asks for the player itself instead of one of its
    // nodes.
    w = {s, 0, 0, 0, 0, 0, uint32_t(-1)};
    Cmd(0x050, w);
    EXPECT_FLOAT_EQ(F(w[2]), 800.0f);
    w = {s, W(1.5f), W(-2.0f), W(0.0f), 0};
    Cmd(0x053, w);
    w = {s, 0, 0, 0, 0};
    Cmd(0x052, w);
    EXPECT_FLOAT_EQ(F(w[2]), -2.0f);
    w = {s, W(3.25f), 0};
    Cmd(0x055, w);
    w = {s, 0, 0};
    Cmd(0x054, w);
    EXPECT_FLOAT_EQ(F(w[1]), 3.25f);
    w = {s, W(2.0f), W(2.0f), W(1.0f), 0};
    Cmd(0x060, w);
    w = {s, 0, 0, 0, 0, 0, uint32_t(-1)};
    Cmd(0x05F, w);
    EXPECT_FLOAT_EQ(F(w[1]), 2.0f);
    EXPECT_FLOAT_EQ(F(w[3]), 1.0f);
  }

  // On/off words and their queries (word 2 the value, word 1 the held flag).
  struct Case {
    uint32_t set, query;
    uint32_t on;
    uint32_t* word;
    uint32_t bits, expectBits;
    uint32_t answer;
  };
  GM_PLY_WORK* p = ply[1];
  // In three of the four pairs the on word clears a bit that means off; only 0x069 raises its bit
  // for 1. 0x05E works on three bits together: off leaves 0x300 of 0x380, on leaves 0x80. Each
  // query still answers with the value that was sent, whichever sense the bit has.
  const Case cases[] = {
      {0x05C, 0x05B, 0, &p->obj.dispFlags, 0x20, 0x20, 0},
      {0x05C, 0x05B, 1, &p->obj.dispFlags, 0x20, 0, 1},
      {0x05E, 0x05D, 0, &p->obj.moveFlags, 0x380, 0x300, 0},
      {0x05E, 0x05D, 1, &p->obj.moveFlags, 0x380, 0x80, 1},
      {0x069, 0x068, 1, &p->status, 0x400000, 0x400000, 1},
      {0x069, 0x068, 0, &p->status, 0x400000, 0, 0},
      {0x06D, 0x06C, 0, &p->status, 0x200, 0x200, 0},
      {0x06D, 0x06C, 1, &p->status, 0x200, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.set << " " << c.on);
    Words w{1, 0, c.on};
    Cmd(c.set, w);
    EXPECT_EQ(*c.word & c.bits, c.expectBits);
    w = {1, 0, 9};
    Cmd(c.query, w);
    EXPECT_EQ(w[2], c.answer);
  }
  // Facing: read, toggled by a negative rate, turned by 0 at 4096.
  p->obj.dispFlags &= ~1u;
  Words w{1, 0, uint32_t(-1)};
  Cmd(0x066, w);
  EXPECT_EQ(p->obj.dispFlags & 1, 1u);
  w = {1, 0, 9};
  Cmd(0x067, w);
  EXPECT_EQ(w[2], 1u);
  w = {1, 0, 0};
  Cmd(0x066, w);
  EXPECT_EQ(p->obj.dispFlags & 1, 0u);
  EXPECT_EQ(p->bodyTurnStep, 4096);

  // s = 2 without a held player, and held slots past 2: nothing, and the
  // queries that say so answer 0.
  const GM_VEC3 before = ply[0]->obj.pos;
  w = {2, W(1.0f), W(1.0f), W(1.0f), 0};
  Cmd(0x051, w);
  w = {2, 0, 0, 0, 0, 0, uint32_t(-1)};
  Cmd(0x050, w);
  EXPECT_EQ(w[1], 0u);
  // The 9 in word 2 must turn into 0, so these queries do write an answer when there is no player,
  // and do not simply return early.
  for (uint32_t q : {0x067u, 0x068u, 0x06Cu, 0x06Fu}) {
    w = {2, 0, 9};
    Cmd(q, w);
    EXPECT_EQ(w[2], 0u) << std::hex << q;
  }
  for (uint32_t q : {0x056u, 0x06Au}) {
    w = {3, 9};
    Cmd(q, w);
    EXPECT_EQ(w[1], 0u);
  }
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, before.x);
  w = {1, 0, 9};
  Cmd(0x06F, w);
  EXPECT_EQ(w[2], 0u) << "no held item";
  w = {9, 9};
  Cmd(0x059, w);
  EXPECT_EQ(w[1], 1u);
  w = {};
  Cmd(0x064, w);
  EXPECT_FLOAT_EQ(F(w[1]), -15.0f);
}

// A player attached to an object keeps to it through its own step; 0x06E
// lets go (the link stays, so 0x06F still reports it).
TEST_F(ScriptCmdPlayerTest, TheAttachmentIsLetGoAndStillReported) {
  GM_PLY_WORK* p = ply[0];
  Words w{0, 0, 9};
  Cmd(0x06F, w);
  EXPECT_EQ(w[2], 0u) << "attached to nothing";
  GM_OBJ_WORK* carrier = gmObjCreate(0x1500, 4, 3, sizeof(GM_OBJ_WORK));
  ASSERT_NE(carrier, nullptr);
  // The carrier must neither be culled nor moved by the map, since the checks compare the player
  // with its exact position.
  carrier->flags |= kGmObjNoCull;
  carrier->moveFlags |= kGmMoveNoMap;
  carrier->pos = GM_VEC3{1000.0f, gmktest::kGmkStandY - 60.0f, 0.0f};
  gmPlyAttach(p, carrier);
  // The player follows the carrier only in its own step, so the steps have to run for the frames
  // of this test and are turned off again at the end.
  playerSteps(true);
  frame();
  EXPECT_FLOAT_EQ(p->obj.pos.x, carrier->pos.x);
  EXPECT_FLOAT_EQ(p->obj.pos.y, carrier->pos.y);
  w = {0, 0, 9};
  Cmd(0x06F, w);
  EXPECT_EQ(w[2], 1u);
  w = {0, 0};
  Cmd(0x06E, w);
  // Letting go clears the state but not the link to the object, and the query below goes by the
  // link.
  EXPECT_EQ(p->attachState, 0u);
  const float x = p->obj.pos.x;
  carrier->pos.x += 100.0f;
  frame();
  // The carrier has moved 100 while the player may drift by less than 1 in its own step, so the
  // tolerance still tells the two apart.
  EXPECT_NEAR(p->obj.pos.x, x, 1.0f) << "let go: the carrier moves on alone";
  w = {0, 0, 9};
  Cmd(0x06F, w);
  EXPECT_EQ(w[2], 1u) << "the link stays";
  // The flag takes effect when the next frame runs, so the query is made only after it; the link
  // then leads to no object and reads 0.
  carrier->flags |= kGmObjKill;
  frame();
  w = {0, 0, 9};
  Cmd(0x06F, w);
  EXPECT_EQ(w[2], 0u) << "the object has gone";
  playerSteps(false);
}

TEST_F(ScriptCmdPlayerTest, NodeQueriesInsideAndOutsideTheModel) {
  GM_PLY_WORK* p = ply[0];
  GM_MODEL* model = p->obj.model;
  ASSERT_NE(model, nullptr);
  // A three-node model in the rest pose: node 1 under the root, moved,
  // turned a quarter about z and scaled.
  NodeModel nodes = nodeModelMake(3, {-1, 0, 1});
  QX_NODE& n1 = nodes.nodes[1];
  n1.translation[0] = 5.0f;
  n1.translation[1] = 6.0f;
  n1.translation[2] = 7.0f;
  // Angles use 0x10000 for a full turn, so 0x4000 is 90 degrees.
  n1.rotation[2] = 0x4000;
  n1.scale[0] = 2.0f;
  n1.scale[1] = 2.0f;
  n1.scale[2] = 2.0f;
  // The player's own model object and motion are kept because the node model is local to this test
  // and must not stay attached after it.
  QX_OBJECT* savedObj = model->modelObj;
  KY_MOTION* savedMotion = model->motion;
  model->modelObj = nodes.obj;
  // Without a motion the queries have to take their values from the model's nodes, which hold the
  // numbers set above.
  model->motion = nullptr;

  Words w{0, 0, 0, 0, 0, 0, 1};
  Cmd(0x050, w);
  EXPECT_FLOAT_EQ(F(w[1]), 5.0f);
  EXPECT_FLOAT_EQ(F(w[2]), 6.0f);
  EXPECT_FLOAT_EQ(F(w[3]), 7.0f);
  w = {0, 0, 0, 0, 0, 0, 1};
  Cmd(0x05F, w);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(F(w[i]), 2.0f, 1e-5f) << i;
  // A rotation fills four words, so the node index sits in word 7 here and not in word 6 as for
  // position and scale.
  w = {0, 0, 0, 0, 0, 0, 0, 1};
  Cmd(0x061, w);
  // A quarter turn about z is the quaternion (0, 0, sin 45, cos 45), about 0.7071 in the last two
  // parts. Absolute values are compared because a quaternion and its negative are the same
  // rotation.
  const float h = std::sqrt(0.5f);
  EXPECT_NEAR(F(w[1]), 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(F(w[3])), h, 1e-4f) << "the scale is taken out";
  EXPECT_NEAR(std::fabs(F(w[4])), h, 1e-4f);

  // Node 3 is one past the last of three nodes, and -2 is negative without being the -1 that means
  // the player. Both must give neutral answers: position 0, scale 1 and the rotation (0, 0, 0, 1).
  for (uint32_t node : {3u, uint32_t(-2)}) {
    SCOPED_TRACE(int32_t(node));
    w = {0, 9, 9, 9, 0, 0, node};
    Cmd(0x050, w);
    EXPECT_EQ(w[1] | w[2] | w[3], 0u);
    w = {0, 9, 9, 9, 0, 0, node};
    Cmd(0x05F, w);
    EXPECT_FLOAT_EQ(F(w[1]), 1.0f);
    EXPECT_FLOAT_EQ(F(w[3]), 1.0f);
    w = {0, 9, 9, 9, 9, 0, 0, node};
    Cmd(0x061, w);
    EXPECT_FLOAT_EQ(F(w[1]), 0.0f);
    EXPECT_FLOAT_EQ(F(w[4]), 1.0f);
  }
  // A node name given asks for the player itself.
  w = {0, 0, 0, 0, 0, 1, 0};
  Cmd(0x050, w);
  EXPECT_FLOAT_EQ(F(w[1]), p->obj.pos.x);
  model->modelObj = savedObj;
  model->motion = savedMotion;
}

TEST_F(ScriptCmdPlayerTest, TheScriptRotationAndItsIdentity) {
  GM_PLY_WORK* p = ply[0];
  const float h = std::sqrt(0.5f);
  Words w{0, W(0.0f), W(0.0f), W(h), W(h), 0};
  Cmd(0x062, w);
  // Bit 0x8000 of the action word marks the script's rotation as being in force; the identity sent
  // later clears it again.
  EXPECT_NE(p->action & 0x8000, 0u);
  // Word 6 is set, so the query reads the player's own rotation and not that of node 0.
  w = {0, 0, 0, 0, 0, 0, 1, 0};
  Cmd(0x061, w);
  EXPECT_NEAR(std::fabs(F(w[3])), h, 1e-5f);
  EXPECT_NEAR(std::fabs(F(w[4])), h, 1e-5f);
  w = {0, W(0.0f), W(0.0f), W(0.0f), W(1.0f), 0};
  Cmd(0x062, w);
  EXPECT_EQ(p->action & 0x8000, 0u) << "the identity hands the rotation back";
}

TEST_F(ScriptCmdPlayerTest, MotionsAndStatesThroughTheScriptsCodes) {
  GM_PLY_WORK* p = ply[0];
  struct Case {
    const char* what;
    int32_t motion;
    bool facing;
    uint32_t hold;
    int32_t wantMotion, wantState;  // -99: unchanged
  };
  // Some codes depend on the facing bit, such as -7, which gives motion 26 one way and 39 the
  // other. Others set a motion and leave the state alone.
  const Case cases[] = {
      {"-7 facing: the turn in state 10", -7, true, 0, 26, 10},
      {"-7 other facing: motion 39", -7, false, 0, 39, 10},
      {"-1 facing: state 0", -1, true, 0, 0, 0},
      {"-1 other: state 16", -1, false, 0, 0, 16},
      {"164 keeps the state", 164, true, 0, 164, -99},
      {"-10 is 164", -10, false, 0, 164, -99},
      {"211 sets nothing", 211, true, 1, -99, -99},
      {"-11 does nothing", -11, true, 1, -99, -99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from state 1 and motion 2. No case expects either of them as a new value,
    // so an unchanged player cannot pass for a changed one.
    gmPlyChangeState(p, 1);
    gmPlySetMotion(p, 2);
    // Bit 1 is the facing and bit 4 the hold; both are cleared so that nothing carries over from
    // the case before.
    p->obj.dispFlags = (p->obj.dispFlags & ~0x5u) | (c.facing ? 1u : 0u);
    const int32_t motion = p->motion, state = p->state;
    Words w{0, uint32_t(c.motion), 0, c.hold, 0};
    Cmd(0x058, w);
    EXPECT_EQ(p->motion, c.wantMotion == -99 ? motion : c.wantMotion);
    EXPECT_EQ(p->state, c.wantState == -99 ? state : c.wantState);
    // The hold bit does not depend on a motion being set: 211 changes no motion yet still raises
    // it, while -11 lies below the last code and leaves it down.
    EXPECT_EQ((p->obj.dispFlags & 0x4) != 0, c.hold != 0 && c.motion >= -10);
  }

  struct StateCase {
    int32_t code;
    int32_t want;
  };
  // Negative codes are translated, for example -8 to state 154, while 17 stands for state 17
  // itself.
  for (const StateCase& c : {StateCase{-2, 1}, StateCase{-8, 154}, StateCase{-9, 9}, StateCase{17, 17}}) {
    gmPlyChangeState(p, 0);
    Words w{0, uint32_t(c.code), 0, 1};
    Cmd(0x063, w);
    EXPECT_EQ(p->state, c.want) << c.code;
  }
  gmPlyChangeState(p, 0);
  // -10 is still a valid code for motions, but for states the list ends at -9.
  Words w{0, uint32_t(-10), 0, 0};
  Cmd(0x063, w);
  EXPECT_EQ(p->state, 0) << "codes below -9 do nothing";
  // The entry function runs unless the switch alone is asked for.
  for (uint32_t switchOnly : {1u, 0u}) {
    gmPlyChangeState(p, 0);
    // Cleared so that a function found afterwards must come from the command. Code -6 leads to
    // state 16 both times, and only the last word decides whether the entry function runs.
    p->stateFunc = nullptr;
    w = {0, uint32_t(-6), 0, switchOnly};
    Cmd(0x063, w);
    EXPECT_EQ(p->state, 16);
    EXPECT_EQ(p->stateFunc != nullptr, switchOnly == 0) << switchOnly;
  }
  gmPlyChangeState(p, 0);

  // A held player with blending asked for blends into that motion of the
  // script's own bank.
  KY_MOTION* savedMotion = p->obj.model->motion;
  NodeModel nodes = nodeModelMake(3, {-1, 0, 1});
  KY_MOTION* motion = kyMotionCreateDefault(nodes.obj, kKyMotionTwoSlots);
  ASSERT_NE(motion, nullptr);
  p->obj.model->motion = motion;
  // Taking the stage player first makes it a held one, which the last word of the 0x058 call below
  // then selects.
  w = {0, 1, 0};
  Cmd(0x06B, w);
  // Both bits are raised beforehand to show that the blend clears them.
  p->obj.dispFlags |= 0xC;
  const int32_t state = p->state;
  w = {0, 5, 1, 0, 1};
  Cmd(0x058, w);
  EXPECT_EQ(p->obj.dispFlags & 0xC, 0u);
  // The script's motion 5 appears in the low half of the id, and the upper half carries the bank.
  // The state stays as it was, since a held player's motion is set without a state change.
  EXPECT_EQ(p->obj.model->motionId[0], 0x30005u);
  EXPECT_EQ(p->state, state);
  // The player is given back while the temporary motion is still in its model; only then is the
  // old one restored and the temporary one destroyed.
  w = {0, 0, 0};
  Cmd(0x06B, w);
  p->obj.model->motion = savedMotion;
  kyMotionDestroy(motion);
}

TEST_F(ScriptCmdPlayerTest, TheJumpChoosesTheFallCallbackByTheFlags) {
  GM_PLY_WORK* p = ply[0];
  struct Case {
    const char* what;
    uint32_t mode, status;
    GM_PLY_STATE_FUNC want;
  };
  // Bit 0x400 of the mode picks the co-op fall and bit 0x40000 of the status the cart fall; with
  // neither the plain one is used.
  const Case cases[] = {
      {"co-op", 0x400, 0, gmPlyFallMainCoop},
      {"cart", 0, 0x40000, gmPlyFallMainLorry},
      {"plain", 0, 0, gmPlyFallMain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gmPlyChangeState(p, 0);
    p->mode = (p->mode & ~0x400u) | c.mode;
    p->status = (p->status & ~0x40020u) | c.status | 0x20u;
    p->springTimer = 0.0f;
    Words w{0, 0, 0x22};
    Cmd(0x065, w);
    EXPECT_EQ(p->stateFunc, c.want);
    // Word 2 of the command is handed on unchanged as the landing mask.
    EXPECT_EQ(p->obj.landMask, 0x22u);
    EXPECT_EQ(p->status & 0xAF, 0xA1u) << "0xE off, 0xA1 on, 0x20 off with no spring";
    // The bits are dropped after each case, so the next one and the final state change start from
    // a plain player.
    p->mode &= ~0x400u;
    p->status &= ~0x40000u;
  }
  gmPlyChangeState(p, 0);
}

TEST_F(ScriptCmdPlayerTest, AHeldPlayerIsMadeStoppedAndGoesOverAFrame) {
  // Slot 3 is no held slot.
  Words w{3, 1, 0, 0};
  EXPECT_EQ(Cmd(0x057, w), ER_VM_CONTINUE);
  // Record 0 is the one to look at because 3 mod 3 is 0: a slot that was wrapped instead of
  // refused would show up there.
  EXPECT_EQ(gameMain().Held(0).player.id, 0u);

  w = {2, 1, 0, 5};  // kind 5: slot 2 mod 3
  EXPECT_EQ(Cmd(0x057, w), ER_VM_CONTINUE);
  GM_OBJ_WORK* o = gmObjGet(gameMain().Held(2).player);
  ASSERT_NE(o, nullptr);
  GM_PLY_WORK* p = gmPlyWork(o);
  // With kind 5 the kind follows from the slot: 2 mod 3 gives 2.
  EXPECT_EQ(p->kind, 2);
  EXPECT_EQ(p->slot, 2);
  // Having no callbacks is what stops the player. The second one is kept in the record so that it
  // can be put back later.
  EXPECT_EQ(o->main, nullptr);
  EXPECT_EQ(o->main2, nullptr);
  EXPECT_NE(gameMain().Held(2).savedMain2, nullptr);
  EXPECT_EQ(o->flags & 0x12, 0x12u);
  EXPECT_EQ(o->moveFlags & 0x80, 0u);
  EXPECT_NE(p->mode & 0x400000, 0u);
  // The script's hook is set on the task, so the script's code runs when the object ends, whoever
  // ends it.
  EXPECT_EQ(o->task->destroy, gm::script::gmScriptHeldEndHook);
  w = {2, 9};
  Cmd(0x056, w);
  EXPECT_EQ(w[1], 1u);
  // A second create keeps the one it has.
  w = {2, 1, 0, 0};
  Cmd(0x057, w);
  EXPECT_EQ(gmObjGet(gameMain().Held(2).player), o);
  // Held commands reach it with h set.
  w = {2, W(10.0f), W(20.0f), W(0.0f), 1};
  Cmd(0x051, w);
  EXPECT_FLOAT_EQ(o->pos.y, 20.0f);
  // Its callbacks back and off again.
  w = {2, 1, uint32_t(-1)};
  Cmd(0x05A, w);
  // Only the second callback returns; the first stays empty even while the player is running
  // again.
  EXPECT_EQ(o->main2, gameMain().Held(2).savedMain2);
  EXPECT_EQ(o->main, nullptr);
  w = {2, 0, 0};
  Cmd(0x05A, w);
  EXPECT_EQ(o->main2, nullptr);

  // Let go: the script waits at least one frame, then the record is clear.
  w = {2, 0};
  ER_VM_RESULT r = 0;
  const int frames = CmdUntilDone(0x057, w, &r, 20);
  EXPECT_GE(frames, 1);
  EXPECT_EQ(r, ER_VM_CONTINUE);
  EXPECT_EQ(gameMain().Held(2).player.id, 0u);
  w = {2, 9};
  Cmd(0x06A, w);
  EXPECT_EQ(w[1], 0u);
  EXPECT_EQ(ply[0], gmPlyOfSlot(0)) << "the stage players stay";
}

TEST_F(ScriptCmdPlayerTest, AStagePlayerTakenIsSteeredAndGivenBackWithItsMotions) {
  // The steps are turned on before the callbacks are noted, so that there are real ones to lose
  // and to compare with after the player is given back.
  playerSteps(true);
  GM_PLY_WORK* p = ply[1];
  GM_OBJ_WORK& o = p->obj;
  const GM_OBJ_FUNC main = o.main, main2 = o.main2;
  // The synthetic stage's players have no motion object: this one gets one
  // of a small model for the test.
  ASSERT_NE(o.model, nullptr);
  NodeModel nodes = nodeModelMake(3, {-1, 0, 1});
  KY_MOTION* savedMotion = o.model->motion;
  KY_MOTION* motion = kyMotionCreateDefault(nodes.obj, 0);
  ASSERT_NE(motion, nullptr);
  o.model->motion = motion;
  ASSERT_NE(main2, nullptr);
  void* block = nullptr;
  const uint32_t archive =
      adopt(kybWrite({.members = {{.name = "RUN.QZ",
                                   .data = modelWrite({.chunks = {motionChunk(MotionDesc{.start = 0, .end = 4})}})}}}),
            &block);
  // Word 1 takes the player, and word 2 names the archive whose motions go into the script's bank.
  Words w{1, 1, archive};
  Cmd(0x06B, w);
  EXPECT_EQ(gmObjGet(gameMain().Held(1).player), &o);
  EXPECT_EQ(o.main2, nullptr);
  EXPECT_EQ(o.main, nullptr);
  EXPECT_EQ(gameMain().Held(1).motionArchive, archive);
  EXPECT_GT(motion->banks[gm::script::kScriptMotionBank].count, 0);
  // Taken, it turns toward its facing point each frame.
  p->facingPoint = GM_VEC3{o.pos.x + 3.0f, o.pos.y - 4.0f, 0.0f};
  frame();
  EXPECT_NEAR(p->direction[0].magnitude, 4.5f, 1e-4f);

  // Slot 0 of a record already holding a player keeps it; slot 2 takes no
  // stage player.
  w = {2, 1, 0};
  Cmd(0x06B, w);
  EXPECT_EQ(gameMain().Held(2).player.id, 0u);

  // Giving back restores both callbacks, clears the record and empties the script's motion bank,
  // so the model no longer refers to motions from the archive.
  w = {1, 0, 0};
  Cmd(0x06B, w);
  EXPECT_EQ(o.main, main);
  EXPECT_EQ(o.main2, main2);
  EXPECT_EQ(gameMain().Held(1).player.id, 0u);
  EXPECT_EQ(motion->banks[gm::script::kScriptMotionBank].count, 0);
  o.model->motion = savedMotion;
  kyMotionDestroy(motion);
  // The archive's memory is freed last, after the script that adopted it has stopped.
  stopScript();
  kyHeapFree(block);
}

}  // namespace
}  // namespace scripttest
