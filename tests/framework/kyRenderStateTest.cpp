// Render-state shadow and the draw executors, against a recording stand-in
// for the graphics library.
#include <gtest/gtest.h>

#include "framework/kyDraw.h"
#include "platform/plRegion.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderState.h"
#include "framework/kyScreen.h"
#include "platform/plDebug.h"

namespace {

// The backend's lambdas capture nothing, so they reach the tests through these namespace-level
// records. Entries stand in call order, which lets a test check that one group was applied before
// another.
std::vector<std::string> gLog;
// What the backend answers for any object, whichever pointer is asked about. A test sets it before
// running a model executor, because the answer decides whether the model is also queued for the
// sorted list.
KY_OBJECT_INFO gInfo{};

// The arguments of one object draw, with a note of whether a material callback was installed at
// that moment. The callback is removed after the draw, so it can't be checked later.
struct Draw {
  const QX_OBJECT* object;
  uint32_t pass, flagsA, flagsB;
  bool callbackSet;
};
std::vector<Draw> gDraws;
std::vector<std::string> gOrder;  // sorted draws as they come
// Follows the last setMaterialCallback call: true for a function, false for null.
bool gCallbackInstalled = false;
std::vector<std::vector<float>> gPrim2D;  // x, y of each vertex drawn
int gPrim3DDraws = 0;

void log(const std::string& s) { gLog.push_back(s); }
// The %g format drops trailing zeros, so 1.0f becomes "1" and 0.25f "0.25". The expected strings
// in the tests depend on that form.
std::string f(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// Only its non-null address matters here; the recording backend notes that a callback is set and
// doesn't call it.
int32_t matCb(QX_DRAW_CONTEXT*) { return 1; }

// Starts from a zeroed table and fills in entries that write to the records above. Changing the
// text of an entry means changing the strings the tests compare with.
KY_DRAW_BACKEND recordingBackend() {
  KY_DRAW_BACKEND b{};
  b.setDiffuseOverride = [](int32_t m, float r, float g, float bl) {
    log("diffuse " + std::to_string(m) + " " + f(r) + " " + f(g) + " " + f(bl));
  };
  // Ambient and specular log the mode alone, which is why expectations read "ambient 3" while
  // diffuse also lists its three colour values.
  b.setAmbientOverride = [](int32_t m, float, float, float) { log("ambient " + std::to_string(m)); };
  b.setSpecularOverride = [](int32_t m, float, float, float) { log("specular " + std::to_string(m)); };
  b.setAlphaOverride = [](int32_t m, float v) { log("alpha " + std::to_string(m) + " " + f(v)); };
  b.setTexMatrixOverride = [](int m, const KY_MATRIX*) { log("texmatrix " + std::to_string(m)); };
  b.setBlendOverride = [](int32_t m) { log("blend " + std::to_string(m)); };
  b.setTexOffsetOverride = [](int s, int32_t m, float u, float v) {
    log("texoffset " + std::to_string(s) + " " + std::to_string(m) + " " + f(u) + " " + f(v));
  };
  b.fogEnable = [](int on) { log("fog " + std::to_string(on)); };
  b.fogSetColor = [](float r, float g, float bl) { log("fogcolor " + f(r) + " " + f(g) + " " + f(bl)); };
  b.fogSetRange = [](float s, float e) { log("fogrange " + f(s) + " " + f(e)); };
  b.setDepthState = [](uint32_t t, uint32_t c, uint32_t w) {
    log("depth " + std::to_string(t) + " " + std::to_string(c) + " " + std::to_string(w));
  };
  b.prim2D.depthTestEnable = [](int on) { log("p2 ztest " + std::to_string(on)); };
  b.prim3D.depthTestEnable = [](int on) { log("p3 ztest " + std::to_string(on)); };
  b.prim2D.blendFunc = [](uint32_t s, uint32_t d, uint32_t e) {
    log("p2 blend " + std::to_string(s) + " " + std::to_string(d) + " " + std::to_string(e));
  };
  b.prim2D.alphaFunc = [](uint32_t c, uint32_t r) { log("p2 alpha " + std::to_string(c) + " " + std::to_string(r)); };
  b.objectInfo = [](const QX_OBJECT*, KY_OBJECT_INFO* out) { *out = gInfo; };
  b.setMaterialCallback = [](KY_MATERIAL_CALLBACK cb) { gCallbackInstalled = cb != nullptr; };
  // Adds to two records: gDraws keeps the arguments for flag checks, gOrder only the word "model",
  // so that model draws can be placed among other sorted commands.
  b.drawObject = [](const QX_OBJECT* o, const KY_MATRIX*, const uint32_t*, uint32_t pass, uint32_t a, uint32_t bb) {
    gDraws.push_back({o, pass, a, bb, gCallbackInstalled});
    gOrder.push_back("model");
  };
  b.prim2DBegin = [](int kind, int blend) { log("p2 begin " + std::to_string(kind) + " " + std::to_string(blend)); };
  // Copies the coordinates during the call, so the record doesn't depend on how long the vertex
  // memory lives. The stride of 12 bytes is two floats and a 4-byte colour, the layout of Vert2D;
  // only the first 8 bytes are read.
  b.prim2DDraw = [](int, const void* v, int count, float) {
    std::vector<float> xy;
    for (int i = 0; i < count; ++i) {
      float p[2];
      std::memcpy(p, static_cast<const uint8_t*>(v) + 12 * i, sizeof p);
      xy.push_back(p[0]);
      xy.push_back(p[1]);
    }
    gPrim2D.push_back(xy);
  };
  b.prim3DDraw = [](int, const void*, int) { ++gPrim3DDraws; };
  return b;
}

class RenderStateTest : public ::testing::Test {
 protected:
  // Brings up memory before the parts that use it, then the backend and executors, then a fresh
  // pass and default state. Each step that can fail is an ASSERT, so a failed start stops the test
  // before its body runs.
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    ASSERT_EQ(kyMatrixStacksInit(), 1);
    // The executors take their palettes and sort entries from the render
    // thread's scratch buffer, which comes with the draw memory.
    ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x300000), 1);
    ASSERT_EQ(kyRenderInit(0), 1);  // the DRAW task manager
    kyDrawBackendSet(recordingBackend());
    kyRenderExecutorsInstall();
    kyRenderFrameReset();
    // Drops pushed levels and re-arms the stack's one-time reports, so a test that left the stack
    // unbalanced can't affect the next one.
    kyRenderStateNewPass();
    kyRenderStateReset();
    // Cleared only now because the reset above sends the whole state block to the backend, and
    // those lines would otherwise head every test's log.
    gLog.clear();
    gDraws.clear();
    gPrim2D.clear();
    gPrim3DDraws = 0;
    // No translucent flag by default, so a model is drawn directly and not sorted unless the test
    // changes this.
    gInfo = {4, 4, 0, 1.0f};
    // Indices 0, 5, 10 and 15 are the diagonal, so this is the identity and depths in the tests
    // come from the current matrix alone.
    for (int i = 0; i < 16; ++i) kyViewMatrix.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    kyScreen = KY_SCREEN{};
  }
  void TearDown() override {
    // The executor table outlives the test: later tests find it empty.
    for (int i = 1; i <= kKyDrawExecutorCount; ++i) kyDrawExecutorSet(i, nullptr);
    kyDrawBackendSet(KY_DRAW_BACKEND{});
    kyRenderTerm();
    kyDrawMemTerm();
    kyMatrixStacksTerm();
  }
  // Runs one executor directly, without a draw list. Handlers are negative and the table is
  // indexed by their negation. The command is local and gone on return, while sorted draws are
  // flushed later, so an executor that queues one needs its own copy of the command.
  static void run(int32_t handler, const void* data, uint32_t a = 0, uint32_t b = 0) {
    KY_DRAW_CMD cmd = {0, handler, const_cast<void*>(data)};
    KY_DRAW_EXECUTOR fn = kyDrawExecutorGet(-handler);
    ASSERT_NE(fn, nullptr) << handler;
    fn(&cmd, a, b);
  }
};

TEST_F(RenderStateTest, ResetGivesTheDefaultBlockAndKeepsFog) {
  kyRenderSetFogColor(0.25f, 0.5f, 0.75f);
  kyRenderSetFogRange(10, 20);
  // Gives the reset an override to undo; without it the checks on an empty mask and white diffuse
  // would prove less.
  kyRenderSetDiffuse(1, 0, 0, 0);
  gLog.clear();
  kyRenderStateReset();
  const KY_RENDER_STATE* s = kyRenderStateGet(nullptr);
  EXPECT_EQ(s->overrides, 0u);
  EXPECT_EQ(s->flags2, 0u);
  for (const KY_COLOR_OVR* c : {&s->diffuse, &s->ambient, &s->specular}) {
    EXPECT_EQ(c->mode, 3);
    EXPECT_EQ(c->r, 1.0f);
    EXPECT_EQ(c->b, 1.0f);
  }
  EXPECT_EQ(s->alphaMode, 3);
  EXPECT_EQ(s->alpha, 1.0f);
  EXPECT_EQ(s->blendMode, 0);
  EXPECT_EQ(s->texMatrixMode, 1);
  // Scales x and y by 0.5 and adds 0.5 through elements 12 and 13, mapping -1..1 onto 0..1: -1
  // gives 0 and 1 gives 1. The z row is zero, so z has no effect.
  const float tm[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0, 1};
  EXPECT_EQ(std::memcmp(s->texMatrix.m, tm, sizeof tm), 0);
  for (const KY_TEXOFFSET_OVR& t : s->texOffset) EXPECT_EQ(t.mode, 2);
  EXPECT_EQ(s->depthTest, 1);
  EXPECT_EQ(s->depthWrite, 1);
  EXPECT_EQ(s->depthCompare, 515);
  EXPECT_EQ(s->fogR, 0.25f);
  EXPECT_EQ(s->fogEnd, 20.0f);
  // The reset applies the block: overrides in order, fog, then depth.
  const std::vector<std::string> head = {"diffuse 3 1 1 1", "ambient 3",   "alpha 3 1",
                                         "specular 3",      "blend 0",     "texmatrix 1",
                                         "texoffset 0 2 0 0"};
  // The size is checked first because building the prefix from a shorter log would read past its
  // end. Only the prefix is compared, as more slots and the fog calls follow it.
  ASSERT_GE(gLog.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(gLog.begin(), gLog.begin() + head.size()), head);
  EXPECT_EQ(gLog.back(), "depth 1 515 1");
}

TEST_F(RenderStateTest, UnsetModeClearsTheBitKeepsMinusOneAndApplyHandsItOn) {
  kyRenderSetDiffuse(1, 0.5f, 0.5f, 0.5f);
  // Slot -1 addresses all texture offset slots at once, while the mask still gets a single bit for
  // the group.
  kyRenderSetTexOffset(-1, 1, 0.1f, 0.2f);
  EXPECT_EQ(kyRenderStateGet(nullptr)->overrides, KY_OVR_DIFFUSE | KY_OVR_TEXOFFSET);
  gLog.clear();
  kyRenderSetDiffuse(-1, 0.5f, 0.5f, 0.5f);
  kyRenderSetTexOffset(-1, -1, 0, 0);
  EXPECT_TRUE(gLog.empty());  // nothing reaches the library
  KY_RENDER_STATE s;
  kyRenderStateGet(&s);
  EXPECT_EQ(s.overrides, 0u);
  EXPECT_EQ(s.diffuse.mode, -1);
  for (const KY_TEXOFFSET_OVR& t : s.texOffset) EXPECT_EQ(t.mode, -1);
  // The setters kept mode -1 to themselves, but applying a whole block passes it to the backend,
  // along with the colour stored beside it.
  kyRenderStateApply(&s);
  EXPECT_EQ(gLog.front(), "diffuse -1 0.5 0.5 0.5");
}

TEST_F(RenderStateTest, PopAfterPushRestoresEveryGroup) {
  KY_RENDER_STATE before;
  kyRenderStateGet(&before);
  ASSERT_EQ(kyRenderStatePush(), 1);
  kyRenderSetDiffuse(1, 0.1f, 0.2f, 0.3f);
  kyRenderSetAlpha(2, 0.5f);
  kyRenderSetBlendMode(1);
  kyRenderSetTexOffset(2, 3, 1, 1);
  kyRenderSetFogEnable(3);
  kyRenderSetFogColor(1, 0, 0);
  kyRenderSetFogRange(1, 2);
  kyRenderSetDepth(0, 519, 0);
  EXPECT_EQ(kyRenderStateGet(nullptr)->fogEnable, 1);  // bit 0 only
  gLog.clear();
  ASSERT_EQ(kyRenderStatePop(), 1);
  KY_RENDER_STATE after;
  kyRenderStateGet(&after);
  // Compares the whole block byte for byte, so a group that push or pop leaves out shows up
  // without a check of its own.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_EQ(gLog.back(), "depth 1 515 1");
}

TEST_F(RenderStateTest, StackBoundsAreRefusedAndReportedOncePerPass) {
  // Captures the report text, since the return value 0 can't show that the second refusal stayed
  // silent.
  plDebugCaptureBegin();
  for (int i = 0; i < kKyDrawStateStackDepth; ++i) ASSERT_EQ(kyRenderStatePush(), 1);
  EXPECT_EQ(kyRenderStatePush(), 0);
  EXPECT_EQ(kyRenderStatePush(), 0);
  EXPECT_EQ(kyDrawStateDepth, kKyDrawStateStackDepth);
  for (int i = 0; i < kKyDrawStateStackDepth; ++i) ASSERT_EQ(kyRenderStatePop(), 1);
  // Moves the state away from the default of 1, so a refused pop that still loaded something would
  // be visible in alpha.
  kyRenderSetAlpha(1, 0.25f);
  EXPECT_EQ(kyRenderStatePop(), 0);
  EXPECT_EQ(kyRenderStatePop(), 0);
  EXPECT_EQ(kyRenderStateGet(nullptr)->alpha, 0.25f);  // a refused pop changes nothing
  std::string out = plDebugCaptureEnd();
  // Four refusals give two lines: push and pop each report once, and the exact comparison rules
  // out repeats.
  EXPECT_EQ(out, "render state push refused: stack of 8 full\nrender state pop refused: stack empty\n");
  // A new pass re-arms the reports and drops levels an unbalanced pass left.
  kyRenderStatePush();
  // One level is left pushed from before the capture. The new pass has to report it, set the depth
  // to 0 and let the following pop report its refusal again.
  plDebugCaptureBegin();
  kyRenderStateNewPass();
  EXPECT_EQ(kyDrawStateDepth, 0);
  EXPECT_EQ(kyRenderStatePop(), 0);
  out = plDebugCaptureEnd();
  EXPECT_NE(out.find("left 1 deep"), std::string::npos);
  EXPECT_NE(out.find("pop refused"), std::string::npos);
}

// Types 0 to 2 overwrite all three fields. Types 3 and -1 match no preset, so the values 7, 8 and
// 9 put in beforehand must survive, which lets a batch carry its own factors.
TEST_F(RenderStateTest, BlendPresets) {
  struct Case {
    int type;
    uint32_t src, dst, eq;
  } cases[] = {{0, 770, 771, 32774}, {1, 770, 1, 32774}, {2, 770, 1, 32779}, {3, 7, 8, 9}, {-1, 7, 8, 9}};
  for (const Case& c : cases) {
    KY_PRIM_BATCH b{};
    b.srcFactor = 7;
    b.dstFactor = 8;
    b.equation = 9;
    kyBlendPreset(c.type, &b);
    EXPECT_EQ(b.srcFactor, c.src) << c.type;
    EXPECT_EQ(b.dstFactor, c.dst) << c.type;
    EXPECT_EQ(b.equation, c.eq) << c.type;
  }
}

// Feeds each state executor its command block and reads the result from the shadow state. Diffuse,
// ambient and specular share one block layout, so the same colour serves all three.
TEST_F(RenderStateTest, StateExecutorsSetTheirGroup) {
  const KY_COLOR_OVR color = {1, 0.5f, 0.25f, 0.125f};
  run(-KY_EXEC_DIFFUSE, &color);
  run(-KY_EXEC_AMBIENT, &color);
  run(-KY_EXEC_SPECULAR, &color);
  const KY_ALPHA_BLOCK alpha = {2, 0.75f};
  run(-KY_EXEC_ALPHA, &alpha);
  KY_TEXMATRIX_BLOCK tm{};
  tm.mode = 1;
  tm.matrix.m[0] = 7.0f;
  run(-KY_EXEC_TEXMATRIX, &tm);
  const int32_t blend = 2;
  run(-KY_EXEC_BLEND, &blend);
  const KY_TEXOFFSET_BLOCK off = {3, 1, 0.5f, 0.25f};
  run(-KY_EXEC_TEXOFFSET, &off);
  const KY_FOG_ENABLE_BLOCK fog = {3};
  run(-KY_EXEC_FOG_ENABLE, &fog);
  const KY_FOG_COLOR_BLOCK fogColor = {0.1f, 0.2f, 0.3f};
  run(-KY_EXEC_FOG_COLOR, &fogColor);
  const KY_FOG_RANGE_BLOCK fogRange = {5, 50};
  run(-KY_EXEC_FOG_RANGE, &fogRange);
  // The block's order is test, write, compare, but the backend takes test, compare, write. The
  // distinct values 0, 1 and 519 therefore come out as "depth 0 519 1", which would expose a swap.
  const KY_DEPTH_BLOCK depth = {0, 1, 519};
  run(-KY_EXEC_DEPTH, &depth);

  const KY_RENDER_STATE* s = kyRenderStateGet(nullptr);
  // Fog and depth were set too, yet add nothing to the mask: only the seven override groups have a
  // bit.
  EXPECT_EQ(s->overrides, KY_OVR_DIFFUSE | KY_OVR_AMBIENT | KY_OVR_SPECULAR | KY_OVR_ALPHA | KY_OVR_TEXMATRIX |
                              KY_OVR_BLEND | KY_OVR_TEXOFFSET);
  EXPECT_EQ(s->specular.b, 0.125f);
  EXPECT_EQ(s->alpha, 0.75f);
  EXPECT_EQ(s->texMatrix.m[0], 7.0f);
  EXPECT_EQ(s->blendMode, 2);
  EXPECT_EQ(s->texOffset[3].u, 0.5f);
  EXPECT_EQ(s->texOffset[2].mode, 2);  // other slots untouched
  EXPECT_EQ(s->fogEnable, 1);
  EXPECT_EQ(s->fogB, 0.3f);
  EXPECT_EQ(s->fogStart, 5.0f);
  EXPECT_EQ(s->depthTest, 0);
  EXPECT_EQ(s->depthWrite, 1);
  EXPECT_EQ(s->depthCompare, 519);
  EXPECT_EQ(gLog.back(), "depth 0 519 1");
  EXPECT_EQ(kyDrawExecutorGet(4), nullptr);
  EXPECT_EQ(kyDrawExecutorGet(27), nullptr);
}

int gTaskRan = 0;
uintptr_t gTaskUser[2];
// Copies the user words out while the task runs, because the task is gone by the next pass.
int drawTaskMain(KY_TCB* t) {
  ++gTaskRan;
  gTaskUser[0] = kyDrawTaskUser(t)[0];
  gTaskUser[1] = kyDrawTaskUser(t)[1];
  return 0;
}
uint32_t gCallArgs[3];
void callFn(void* user, uint32_t a, uint32_t b) {
  gCallArgs[0] = *static_cast<uint32_t*>(user);
  gCallArgs[1] = a;
  gCallArgs[2] = b;
}

// The task executor only creates the task; kyDrawTasksRun runs it. The call executor invokes its
// function at once, passing on the two extra arguments given to run().
TEST_F(RenderStateTest, DrawTaskAndCallExecutors) {
  const KY_DRAW_TASK_BLOCK task = {0x1234, drawTaskMain, {11, 22}};
  run(-KY_EXEC_DRAW_TASK, &task);
  KY_TCB* t = kyDrawTaskManager()->head.next;
  // The list lies between two sentinels, so head.next equal to the tail would mean that no task
  // was created.
  ASSERT_NE(t, &kyDrawTaskManager()->tail);
  EXPECT_STREQ(t->name, "DRAW");
  EXPECT_EQ(t->priority, 0x1234);
  EXPECT_EQ(t->end, nullptr);
  gTaskRan = 0;
  kyDrawTasksRun();
  EXPECT_EQ(gTaskRan, 1);
  EXPECT_EQ(gTaskUser[0], 11u);
  EXPECT_EQ(gTaskUser[1], 22u);
  kyDrawTasksRun();
  EXPECT_EQ(gTaskRan, 1);  // gone in the next pass

  uint32_t user = 77;
  const KY_DRAW_CALL_BLOCK call = {callFn, &user};
  run(-KY_EXEC_CALL, &call, 5, 6);
  EXPECT_EQ(gCallArgs[0], 77u);
  EXPECT_EQ(gCallArgs[1], 5u);
  EXPECT_EQ(gCallArgs[2], 6u);
  const KY_DRAW_CALL_BLOCK none = {nullptr, &user};
  run(-KY_EXEC_CALL, &none);  // no function: nothing
}

// ---- models ----

struct ModelFixture {
  // A model command whose flags each use a separate bit, so a test can tell which source
  // contributed to a merged value. The object's address is an identity only and is never read by
  // the backend.
  KY_MODEL_DRAW block{};
  const QX_OBJECT* object = reinterpret_cast<const QX_OBJECT*>(0x1000);
  ModelFixture() {
    block.object = object;
    block.flagsA = 0x1;
    block.flagsB = 0x10;
    block.drawFlags = 0x8000;
    block.callback = matCb;
    block.rest.depthFactor = 2.0f;
  }
};

// One translucent model gives two draws: the direct one with pass bits 0x305 and, at the flush,
// the sorted one with 0x302. Both combine the block's flags, the override mask and the arguments
// of run().
TEST_F(RenderStateTest, DirectAndSortedModelDrawFlagsAndPriority) {
  ModelFixture m;
  kyRenderSetAlpha(1, 0.5f);  // override bit 0x800000
  gInfo = {5, 3, kKyObjectTranslucent, 4.0f};
  // Current matrix moves z by -10: priority = trunc((4 * 2 - (-10)) * 100).
  kyMatrixCurrent()->m[14] = -10.0f;
  run(-KY_EXEC_MODEL, &m.block, 0x100, 0x200);
  ASSERT_EQ(gDraws.size(), 1u);
  EXPECT_EQ(gDraws[0].pass, 0x8000u | 0x305u);
  EXPECT_EQ(gDraws[0].flagsA, 0x1u | 0x800000u | 0x100u);
  EXPECT_EQ(gDraws[0].flagsB, 0x10u | 0x200u);
  EXPECT_TRUE(gDraws[0].callbackSet);
  EXPECT_FALSE(gCallbackInstalled);  // removed after the draw
  ASSERT_EQ(kyDrawSortedCount(), 1u);

  // The sorted draw uses the state saved with the entry, not the one in force.
  kyRenderSetAlpha(-1, 0);
  kyRenderStateGet(nullptr);
  kyDrawSortedFlush();
  ASSERT_EQ(gDraws.size(), 2u);
  EXPECT_EQ(gDraws[1].pass, 0x8000u | 0x302u);
  EXPECT_EQ(gDraws[1].flagsA, 0x1u | 0x800000u | 0x100u);
  EXPECT_EQ(gDraws[1].flagsB, 0x10u | 0x200u);
  EXPECT_EQ(kyRenderStateGet(nullptr)->alphaMode, -1);  // the flush restores the state
}

// Finds the priority from outside by bracketing it with two entries one step away on each side,
// which pins the exact integer. In the last case (4 - 0.004) * 100 = 399.6 has to become 399.
TEST_F(RenderStateTest, ModelSortPriorities) {
  struct Case {
    int32_t handler;
    float z;
    int32_t priority;
  } cases[] = {
      {-KY_EXEC_MODEL, -10.0f, 1800},         // (4 * 2 + 10) * 100
      {-KY_EXEC_MODEL_B, 3.5f, 450},          // (8 - 3.5) * 100
      {-KY_EXEC_MODEL_MOTION, -10.0f, 1400},  // the posed kinds ignore the depth factor
      {-KY_EXEC_MODEL_POSE, 0.004f, 399},     // truncated toward zero
  };
  for (const Case& c : cases) {
    kyRenderFrameReset();
    ModelFixture m;
    gInfo = {1, 1, kKyObjectTranslucent, 4.0f};
    kyMatrixCurrent()->m[14] = c.z;
    run(c.handler, &m.block);
    ASSERT_EQ(kyDrawSortedCount(), 1u) << c.handler;
    // The priority shows in the order: an entry of p + 1 is drawn before the
    // model, one of p - 1 after it.
    KY_DRAW_CMD lo = {0, 100, nullptr}, hi = {0, 101, nullptr};
    // Positive handler numbers go to the program's sorted handler, which logs the number, so 100
    // and 101 can be told from "model" in the order.
    kyDrawSortedAdd(&lo, c.priority - 1, 0);
    kyDrawSortedAdd(&hi, c.priority + 1, 0);
    kyDrawSortedHandlerSet(
        [](const KY_DRAW_CMD* cmd, uint32_t, uint32_t) { gOrder.push_back(std::to_string(cmd->handler)); });
    // The direct draw inside run() has already logged a "model"; only the flush may count.
    gOrder.clear();
    kyDrawSortedFlush();
    // The handler is global and this fixture's TearDown doesn't remove it, so it is taken out
    // here.
    kyDrawSortedHandlerSet(nullptr);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"101", "model", "100"})) << c.handler;
  }
}

TEST_F(RenderStateTest, OpaqueModelNeverSorted) {
  ModelFixture m;
  gInfo = {4, 4, 0, 4.0f};
  run(-KY_EXEC_MODEL, &m.block);
  run(-KY_EXEC_MODEL_MOTION, &m.block);
  EXPECT_EQ(gDraws.size(), 2u);
  EXPECT_EQ(kyDrawSortedCount(), 0u);
}

// Asking for diffuse also switches on ambient, so the draw carries three override bits although
// the block names two. The state must afterwards equal the snapshot taken before.
TEST_F(RenderStateTest, TintedModelAppliesItsOverridesForOneDraw) {
  ModelFixture m;
  m.block.flagsA = KY_OVR_DIFFUSE | KY_OVR_ALPHA;
  m.block.tinted.r = 0.5f;
  m.block.tinted.g = 0.25f;
  m.block.tinted.b = 1.0f;
  m.block.tinted.alpha = 0.5f;
  KY_RENDER_STATE before;
  kyRenderStateGet(&before);
  gLog.clear();
  run(-KY_EXEC_MODEL_TINTED, &m.block);
  ASSERT_EQ(gDraws.size(), 1u);
  EXPECT_EQ(gDraws[0].flagsA & (KY_OVR_DIFFUSE | KY_OVR_AMBIENT | KY_OVR_ALPHA),
            KY_OVR_DIFFUSE | KY_OVR_AMBIENT | KY_OVR_ALPHA);
  EXPECT_EQ(gLog[0], "diffuse 3 0.5 0.25 1");
  EXPECT_EQ(gLog[1], "ambient 3");
  EXPECT_EQ(gLog[2], "alpha 3 0.5");
  KY_RENDER_STATE after;
  kyRenderStateGet(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// ---- primitive batches ----

struct Vert2D {
  // Must stay 12 bytes with x and y first, as the recording prim2DDraw steps through vertices by
  // that size.
  float x, y;
  uint32_t color;
};

// The same blended batch runs twice. At first it only enters the sorted list; with noSort set it
// is drawn at once and adds no second entry, so the flush brings the total to two draws.
TEST_F(RenderStateTest, BlendedBatchesSortUnlessTheyMayNot) {
  Vert2D v[3] = {{10, 20, 0}, {30, 40, 0}, {50, 60, 0}};
  KY_PRIM_BATCH b{};
  b.vertices = v;
  b.kind = 1;
  b.count = 3;
  b.blend = 1;
  b.depth = 12.345f;
  kyBlendPreset(1, &b);
  run(-KY_EXEC_PRIM_2D, &b);
  EXPECT_TRUE(gPrim2D.empty());
  EXPECT_EQ(kyDrawSortedCount(), 1u);
  b.noSort = 1;
  run(-KY_EXEC_PRIM_2D, &b);  // drawn at once, in command order
  ASSERT_EQ(gPrim2D.size(), 1u);
  EXPECT_EQ(gLog.back(), "p2 begin 1 1");
  EXPECT_NE(std::find(gLog.begin(), gLog.end(), "p2 blend 770 1 32774"), gLog.end());
  // A default screen draws the given coordinates.
  EXPECT_EQ(gPrim2D[0], (std::vector<float>{10, 20, 30, 40, 50, 60}));
  kyDrawSortedFlush();
  ASSERT_EQ(gPrim2D.size(), 2u);
  EXPECT_EQ(gPrim2D[1], gPrim2D[0]);
}

TEST_F(RenderStateTest, TwoDBatchIsMappedOntoTheRenderTarget) {
  kyScreen.xScale = 0.5f;
  kyScreen.yScale = 0.5f;
  kyScreen.xOffset = 80.0f;
  Vert2D v[3] = {{10, 20, 0}, {30, 40, 0}, {50, 60, 0}};
  KY_PRIM_BATCH b{};
  b.vertices = v;
  b.kind = 1;
  b.count = 3;
  b.alphaTest = 1;
  run(-KY_EXEC_PRIM_2D, &b);
  ASSERT_EQ(gPrim2D.size(), 1u);
  // Each x becomes x * 0.5 + 80 and each y becomes y * 0.5, so (10, 20) gives (85, 10) and (50,
  // 60) gives (105, 30).
  EXPECT_EQ(gPrim2D[0], (std::vector<float>{85, 10, 95, 20, 105, 30}));
  EXPECT_EQ(v[0].x, 10.0f);  // the draw data is not changed
  EXPECT_NE(std::find(gLog.begin(), gLog.end(), "p2 alpha 516 128"), gLog.end());
}

// Runs kinds 0 to 4 and expects two of the five to reach the backend. Kind 2 is one that draws, so
// the immediate call raises the count to 3.
TEST_F(RenderStateTest, ThreeDBatchDrawsOnlyColouredKinds) {
  float verts[12] = {};
  KY_PRIM_BATCH b{};
  b.vertices = verts;
  b.count = 3;
  b.texIndex = -1;
  for (int kind = 0; kind <= 4; ++kind) {
    b.kind = kind;
    run(-KY_EXEC_PRIM_3D, &b);
  }
  EXPECT_EQ(gPrim3DDraws, 2);
  // Immediate 3D draw: same executor on a copy.
  b.kind = 2;
  kyDrawPrim3DNow(&b, 0, 0);
  EXPECT_EQ(gPrim3DDraws, 3);
}

// The immediate calls go through the same path as recorded commands: each translucent model is
// drawn now and also queued, giving two draws and two sorted entries. A null callback leaves none
// installed during the draw.
TEST_F(RenderStateTest, ImmediateModelDrawUsesScratchBlock) {
  gInfo = {2, 2, kKyObjectTranslucent, 1.0f};
  const QX_OBJECT* obj = reinterpret_cast<const QX_OBJECT*>(0x2000);
  kyDrawModelNow(obj, nullptr, 0x4, 0x8, nullptr);
  ASSERT_EQ(gDraws.size(), 1u);
  EXPECT_EQ(gDraws[0].object, obj);
  EXPECT_EQ(gDraws[0].pass, 0x305u);
  EXPECT_EQ(gDraws[0].flagsA, 0x4u);
  EXPECT_FALSE(gDraws[0].callbackSet);
  const float pos[3] = {0, 0, -3};
  kyDrawModelTintedNow(obj, nullptr, pos, 1, 1, 1, 1, 0, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(gDraws.size(), 2u);
  EXPECT_EQ(kyDrawSortedCount(), 2u);
}

// Corners come in strip order: top left, top right, bottom left, bottom right. Every position is
// shifted by half a pixel, so a width of 640 ends at 639.5, while the texture coordinates stay
// exactly 0 and 1.
TEST(RenderCopyQuad, Vertices) {
  KY_BLIT_VERTEX q[4];
  kyRenderCopyQuad(q, 640, 360);
  const KY_BLIT_VERTEX want[4] = {{-0.5f, -0.5f, 0, 1, 0, 0},
                                  {639.5f, -0.5f, 0, 1, 1, 0},
                                  {-0.5f, 359.5f, 0, 1, 0, 1},
                                  {639.5f, 359.5f, 0, 1, 1, 1}};
  EXPECT_EQ(std::memcmp(q, want, sizeof q), 0);
}

}  // namespace
