// Game-main commands 0x000-0x020 on the started stage: the play-flag bits,
// the start demo, the lookup tables, co-op progress, camera 0 and its sway,
// the zoom and the clip planes.
#include <gtest/gtest.h>

#include <cmath>

#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/demos/gmStartDemo.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmTrophyInputs.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmMapColl.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"
#include "script/game/gmScriptCmdState.h"
#include "tests/script/gmScriptCmdWorld.h"

namespace scripttest {
namespace {


class ScriptCmdStateTest : public ScriptCmdWorld {};

TEST_F(ScriptCmdStateTest, FlagsTablesAndFixedAnswers) {
  ASSERT_NO_FATAL_FAILURE(beginScript());
  const uint32_t savedPlay = gmPlayFlags;
  struct Case {
    const char* what;
    uint32_t slot;
    Words in;
    uint32_t before;  // gmPlayFlags before the call
    uint32_t after;   // gmPlayFlags after it
    Words out;        // the first words after the call
  };
  const uint32_t f0 = 0x1000, f1 = 0x400, script = 0x10000000;
  const Case cases[] = {
      {"read index 0", 0x000, {9, 0}, f0, f0, {1}},
      {"read index 1 clear", 0x000, {9, 1}, f0, f0, {0}},
      {"read index 2", 0x000, {9, 2}, 0xFFFFFFFF, 0xFFFFFFFF, {0}},
      {"set index 0", 0x001, {1, 0}, 0, f0, {0}},
      {"clear index 1", 0x001, {0, 1}, f1 | f0, f0, {0}},
      {"index 2 changes nothing", 0x001, {1, 2}, script, script, {0}},
      {"the whole word", 0x005, {}, script | f0, 0x14, {}},
      {"3.2 three times", 0x004, {}, 0, 0, {W(3.2f), W(3.2f), W(3.2f)}},
      {"zero 8", 0x008, {5}, 0, 0, {0}},
      {"zero A", 0x00A, {5}, 0, 0, {0}},
      {"six", 0x009, {5}, 0, 0, {6}},
      {"type 0", 0x00B, {5, 0}, 0, 0, {uint32_t(-1)}},
      {"type 1", 0x00B, {5, 1}, 0, 0, {96}},
      {"type 101", 0x00B, {5, 101}, 0, 0, {222}},
      {"type 102", 0x00B, {5, 102}, 0, 0, {uint32_t(-1)}},
      {"type -1", 0x00B, {5, uint32_t(-1)}, 0, 0, {uint32_t(-1)}},
      {"type2 1", 0x00C, {5, 1}, 0, 0, {785}},
      {"type2 2", 0x00C, {5, 2}, 0, 0, {225}},
      {"type2 3", 0x00C, {5, 3}, 0, 0, {uint32_t(-1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gmPlayFlags = c.before;
    Words w = c.in;
    EXPECT_EQ(Cmd(c.slot, w), ER_VM_CONTINUE);
    EXPECT_EQ(gmPlayFlags, c.after);
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(w[i], c.out[i]) << i;
  }
  gmPlayFlags = savedPlay;

  // The camera's lowest place: the bounds' bottom less 528, or 16 from 28.
  const int32_t bottom = gmMapBounds().bottom;
  Words w{};
  Cmd(0x00D, w);
  EXPECT_FLOAT_EQ(F(w[0]), float(bottom - 528));
  const int16_t stage = gmStageNo;
  gmStageNo = 28;
  Cmd(0x00D, w);
  EXPECT_FLOAT_EQ(F(w[0]), float(bottom - 16));
  gmStageNo = stage;

  // Special stages cleared in both exchanged records.
  GM_GAME_HOOKS saved = gmGameHooks();
  GM_GAME_HOOKS h = saved;
  h.netSpecialClearBoth = nullptr;
  gmGameHooksSet(h);
  w = {0xDEAD};
  Cmd(0x00E, w);
  EXPECT_EQ(w[0], 0u) << "nobody exchanges records";
  h.netSpecialClearBoth = [](int32_t k) { return k == 0 || k == 3 || k == 6 ? 1 : 0; };
  gmGameHooksSet(h);
  Cmd(0x00E, w);
  EXPECT_EQ(w[0], 0x49u);
  gmGameHooksSet(saved);
}

TEST_F(ScriptCmdStateTest, TheStartDemoAndTheDemoFlag) {
  ASSERT_NO_FATAL_FAILURE(beginScript());
  gm::start_demo::CStartDemo* demo = gmStartDemoHeld();
  ASSERT_NE(demo, nullptr) << "the stage's start demo stays held";
  Words w{9};
  Cmd(0x002, w);
  EXPECT_EQ(w[0], demo->IsFinishPending() ? 1u : 0u);
  const int32_t holds = demo->HoldCount();
  w = {1};
  Cmd(0x003, w);
  EXPECT_EQ(demo->HoldCount(), holds + 1);
  EXPECT_EQ(gmDemoPlay, 1);
  w = {0};
  Cmd(0x003, w);
  EXPECT_EQ(demo->HoldCount(), holds);
  EXPECT_EQ(gmDemoPlay, 0);
  for (uint32_t on : {0u, 1u}) {
    w = {on};
    Cmd(0x006, w);
    EXPECT_EQ(demo->SignalsStart(), on != 0);
    Cmd(0x007, w);
    EXPECT_EQ(demo->ReleasesPlayers(), on != 0);
  }
}

TEST_F(ScriptCmdStateTest, CameraZeroItsFlagsSwayZoomAndClipPlanes) {
  ASSERT_NO_FATAL_FAILURE(beginScript());
  GM_CAMERA* c = gmCameraGet(0);
  ASSERT_NE(c, nullptr);
  // Placing: the camera and the sway's base.
  Words w{W(900.0f), W(600.0f), W(20.0f)};
  Cmd(0x011, w);
  const GM_CAMERA placed = *c;
  EXPECT_FLOAT_EQ(gameMain().Sway().base[0], 900.0f);
  EXPECT_FLOAT_EQ(gameMain().Sway().base[1], 600.0f);
  EXPECT_FLOAT_EQ(gameMain().Sway().base[2], 20.0f);
  w = {};
  Cmd(0x010, w);
  EXPECT_FLOAT_EQ(F(w[0]), placed.base.x);
  EXPECT_FLOAT_EQ(F(w[1]), -placed.base.y);
  EXPECT_FLOAT_EQ(F(w[2]), placed.base.z - 50.0f);
  Cmd(0x014, w);
  EXPECT_FLOAT_EQ(F(w[2]), placed.base.z);

  // Flag bits: on clears, off sets; the queries read the clear state.
  struct FlagCase {
    uint32_t set, query, bit, resultWord;
  };
  for (const FlagCase& f : {FlagCase{0x015, 0x016, 0x20, 1}, FlagCase{0x019, 0x01A, 0x1, 0}}) {
    SCOPED_TRACE(f.set);
    w = {0};
    Cmd(f.set, w);
    EXPECT_NE(c->flags & f.bit, 0u);
    w = {9, 9};
    Cmd(f.query, w);
    EXPECT_EQ(w[f.resultWord], 0u);
    w = {1};
    Cmd(f.set, w);
    EXPECT_EQ(c->flags & f.bit, 0u);
    w = {9, 9};
    Cmd(f.query, w);
    EXPECT_EQ(w[f.resultWord], 1u);
  }

  // The script takes the camera: it stays where it was until 0x011 moves it.
  w = {0};
  Cmd(0x017, w);
  EXPECT_NE(c->flags & 0x40, 0u);
  w = {9};
  Cmd(0x018, w);
  EXPECT_EQ(w[0], 0u);
  const GM_VEC3 held = c->base;
  put(0, held.x + 300.0f);  // the game camera would follow the lead
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_FLOAT_EQ(c->base.x, held.x);
  EXPECT_FLOAT_EQ(c->base.y, held.y);  // (the game camera keeps its own depth)
  w = {W(1200.0f), W(600.0f), W(0.0f)};
  Cmd(0x011, w);
  frame();
  EXPECT_FLOAT_EQ(c->base.x, 1200.0f);
  w = {1};
  Cmd(0x017, w);
  EXPECT_EQ(c->flags & 0x40, 0u);

  // Sway: amplitudes and period in, the offset and period out.
  w = {W(2.0f), W(4.0f), W(0.5f), 7};
  Cmd(0x01C, w);
  gameMain().Sway().angle[1] = 0x4000;
  w = {};
  Cmd(0x01B, w);
  EXPECT_FLOAT_EQ(F(w[1]), 4.0f * qxSinAngle(0x4000));
  EXPECT_EQ(w[3], 7u);

  // Zoom: 1 / base; the target 1 / scale and the step |base - scale| / frames
  // (0 frames: one step).
  gmCameraMgr.zoom = 0.5f;
  Cmd(0x01D, w);
  EXPECT_FLOAT_EQ(F(w[0]), 2.0f);
  struct ZoomCase {
    float scale;
    uint32_t frames;
    float target, step;
  };
  for (const ZoomCase& z : {ZoomCase{2.0f, 3, 0.5f, 0.5f}, ZoomCase{0.25f, 0, 4.0f, 0.25f}}) {
    w = {W(z.scale), z.frames};
    Cmd(0x01E, w);
    EXPECT_FLOAT_EQ(gmCameraMgr.zoomTarget, z.target);
    EXPECT_FLOAT_EQ(gmCameraMgr.zoomStep, z.step);
  }
  gmCameraMgr.zoom = gmCameraMgr.zoomTarget = 1.0f;

  // Clip planes of cameras below 8; others read 0.
  w = {0, W(3.0f), W(9000.0f)};
  Cmd(0x020, w);
  w = {0};
  Cmd(0x01F, w);
  EXPECT_FLOAT_EQ(F(w[1]), 3.0f);
  EXPECT_FLOAT_EQ(F(w[2]), 9000.0f);
  for (uint32_t n : {8u, uint32_t(-1)}) {
    w = {n, 5, 5};
    Cmd(0x020, w);
    Cmd(0x01F, w);
    EXPECT_EQ(w[1], 0u) << n;
    EXPECT_EQ(w[2], 0u) << n;
  }
}

TEST_F(ScriptCmdStateTest, OffsetPairsOfTheHeldOrTheLeadPlayer) {
  ASSERT_NO_FATAL_FAILURE(beginScript());
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  ASSERT_NE(lead, nullptr);
  Words w{1, W(3.0f), W(-4.0f)};
  Cmd(0x013, w);
  EXPECT_FLOAT_EQ(lead->cameraTargetOffset[0], 3.0f);
  EXPECT_FLOAT_EQ(lead->cameraTargetOffset[1], -4.0f);
  lead->cameraOffset[0] = 7.0f;
  w = {0};
  Cmd(0x012, w);
  EXPECT_FLOAT_EQ(F(w[1]), 7.0f);
}

}  // namespace
}  // namespace scripttest
