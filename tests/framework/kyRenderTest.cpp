/*
 * Drives whole render passes, the sorted list, scratch memory, matrix stacks and the push
 * functions on a headless device that records what it is told to do. Tests push commands, swap the
 * draw list to hand it over, run a pass and then read the device record. Commands, tasks, requests
 * and hooks write events into one shared list together with the device's counters, so a test can
 * tell what happened before or after a clear, draw or present. The fixture builds the display
 * before the main target and destroys them in the opposite order, and its teardown also checks for
 * device violations and leaked references.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyDevice.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "framework/kyScreenCopy.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyThread.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "platform/plThread.h"

namespace {

// What happened during a pass, in order, with the device's counts at the time.
struct Event {
  std::string what;
  size_t clears, draws;
  uint32_t scenesBegun, scenesEnded, presents;
};
std::vector<Event> gRenderEvents;
// Filled after the display is up and cleared once it is gone; note() and the handle helpers need
// it to be valid.
PlDevice* gDev = nullptr;

// Takes the counters at the moment of the event. An event with draws equal to 0 ran before the
// first draw, which the final record alone couldn't show.
void note(const std::string& what) {
  const PlDeviceRecord& r = plDeviceRecord(gDev);
  gRenderEvents.push_back(Event{what, r.clears.size(), r.draws.size(), r.scenesBegun, r.scenesEnded, r.presents});
}

// Treats the argument as a C string, so the size given at the push must include the terminator:
// "key 1" needs 6 bytes and "other key" needs 10.
void noteCall(void* arg, uint32_t, uint32_t) {
  note(static_cast<const char*>(arg));
}
// Puts both user words in the name, so a test sees the order of the tasks and the data they
// received from one string, such as "task 7,0".
int noteTask(KY_TCB* task) {
  note("task " + std::to_string(kyDrawTaskUser(task)[0]) + "," + std::to_string(kyDrawTaskUser(task)[1]));
  return 0;
}
// Completing the request is what makes kyRenderRequestDone return 1 for its ticket.
void noteRequest(KY_RENDER_REQUEST* r) {
  note("request");
  kyRenderRequestComplete(r);
}

// Width and height alternate, so entries 0 and 1 are the first pair and the last two the most
// recent one.
std::vector<float> gCellSizes;

class RenderTest : public ::testing::Test {
 protected:
  // The manual clock, cleared failures and reset configuration keep one test's settings out of the
  // next. The display must exist before the target, which lives on its device, and the draw memory
  // before any command is pushed.
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    plClockSetManual(true);
    plHeadlessConfigReset();
    plHeadlessClearFailures();
    kyRenderTargetRegistryClear();
    kyDeviceLost = 0;
    ASSERT_EQ(kyDisplayInitConfig(KY_DISPLAY_CONFIG{}), 1);
    gDev = kyDevice();
    // The render thread's main target: render size, one half-float colour
    // surface, the screen's depth format.
    const PlFormat formats[1] = {PL_FMT_A16B16G16R16F};
    ASSERT_NE(kyRenderTargetSetup(&kyMainTarget, 1280, 720, 1, formats, PL_FMT_D24S8, 0x4031), nullptr);
    ASSERT_EQ(kyMatrixStacksInit(), 1);
    ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x300000), 1);
    ASSERT_EQ(kyRenderInit(0), 1);
    kyScreen = KY_SCREEN{};
    gRenderEvents.clear();
    gCellSizes.clear();
    kyRenderExecutorsInstall();
    kyRenderRequestHandlerSet(17, noteRequest);
    KY_RENDER_HOOKS hooks{};
    // The cell size hook stores numbers, not an event, so that the expected event orders list only
    // the text flush from the overlay.
    hooks.debugTextCellSize = [](float w, float h) {
      gCellSizes.push_back(w);
      gCellSizes.push_back(h);
    };
    hooks.debugTextFlush = [] { note("debug text"); };
    kyRenderHooksSet(hooks);
  }
  // Removes handlers and hooks first, then takes the parts down in the reverse of their setup. The
  // violations are read while the device still exists, because the record belongs to it.
  void TearDown() override {
    kyRenderHooksSet({});
    kyRenderRequestHandlerSet(17, nullptr);
    for (int i = 1; i <= kKyDrawExecutorCount; ++i) kyDrawExecutorSet(i, nullptr);
    kyDrawSortedHandlerSet(nullptr);
    kyRenderTerm();
    kyDrawMemTerm();
    kyMatrixStacksTerm();
    EXPECT_EQ(plDeviceRecord(gDev).violations.size(), 0u);
    // The main target has to go before the display does; otherwise its surfaces would still hold
    // on to the device and the captured output would say so.
    kyRenderTargetDestroy(&kyMainTarget);
    plDebugCaptureBegin();
    kyDisplayTerm();
    std::string out = plDebugCaptureEnd();
    EXPECT_EQ(out.find("still referenced"), std::string::npos) << out;
    gDev = nullptr;
    plClockSetManual(false);
  }
  static uint32_t handleOf(PlResource* r) { return plResourceHandle(r); }
  // Getting the back buffer adds a reference, so it is released again, or the teardown check for
  // "still referenced" would fail. The handle is a plain number and stays usable for comparison.
  static uint32_t backBufferHandle() {
    PlSurface* bb = nullptr;
    plDeviceGetBackBuffer(gDev, &bb);
    uint32_t h = plResourceHandle(bb);
    plRelease(bb);
    return h;
  }
};

// ---------------------------------------------------------------------------
// The render pass.

TEST_F(RenderTest, OnePassRunsInOrder) {
  // Pushed out of order on purpose: the pass has to follow the keys, not the order of recording.
  kyDrawPushCall(kKyDrawKeyLast, noteCall, "key 2", 6);
  kyDrawPushCall(kKyDrawKeyLate, noteCall, "key 3", 6);
  kyDrawPushCall(kKyDrawKeyFirst, noteCall, "key 1", 6);
  kyDrawTaskPush(noteTask, 0x100, 7);
  kyDrawPushCall(0x4000000, noteCall, "other key", 10);  // run by game passes only
  KY_REQUEST_TICKET t = kyRenderRequest(17, nullptr, 0);
  // Hands the recorded commands to the render side. Without the swap the pass finds no list, as
  // PassWithoutAListClearsTheBackBufferOnly shows.
  kyDrawListSwap();

  ASSERT_EQ(kyRenderPassRun(), 1);
  const PlDeviceRecord& rec = plDeviceRecord(gDev);
  std::vector<std::string> order;
  for (const Event& e : gRenderEvents) order.push_back(e.what);
  EXPECT_EQ(order, (std::vector<std::string>{"key 1", "task 7,0", "key 3", "key 2", "debug text", "request"}));
  // Guards the indexed reads below, since a failed EXPECT on the order lets the test go on.
  ASSERT_EQ(gRenderEvents.size(), 6u);
  // Key 0x1000000 draws into the main target cleared to opaque black.
  ASSERT_EQ(rec.clears.size(), 1u);
  EXPECT_EQ(rec.clears[0].renderTarget, handleOf(kyMainTarget.surface[0]));
  EXPECT_EQ(rec.clears[0].color, 0xFF000000u);
  EXPECT_EQ(rec.clears[0].flags, kKyClearAll);
  EXPECT_EQ(rec.clears[0].z, 1.0f);
  EXPECT_EQ(gRenderEvents[0].clears, 1u);
  EXPECT_EQ(gRenderEvents[0].draws, 0u);
  EXPECT_EQ(gRenderEvents[1].draws, 0u);  // the DRAW task runs before the frame render step
  EXPECT_EQ(gRenderEvents[2].draws, 1u);  // keys 3 and 2 come after it
  EXPECT_EQ(gRenderEvents[4].scenesEnded, gRenderEvents[4].scenesBegun - 1);  // overlay inside the scene
  EXPECT_EQ(gRenderEvents[5].scenesEnded, gRenderEvents[5].scenesBegun);     // requests after it
  EXPECT_EQ(gRenderEvents[5].presents, 0u);
  // The request saw 0 presents and the finished pass has 1, so requests run after the scene has
  // ended but before the frame is shown.
  EXPECT_EQ(rec.presents, 1u);
  EXPECT_EQ(kyRenderRequestDone(t), 1);
  EXPECT_EQ(kyRenderSceneOpen(), 0);
  EXPECT_EQ(kyDrawTaskManager()->inUse, 0);  // the frame's DRAW tasks are gone

  // The frame render step: one triangle onto the back buffer from the main
  // target's texture, with the copy state.
  ASSERT_EQ(rec.draws.size(), 1u);
  const PlDrawRecord& d = rec.draws[0];
  EXPECT_EQ(d.kind, PL_DRAW_PRIMITIVE_UP);
  EXPECT_EQ(d.primType, PL_PT_TRIANGLELIST);
  EXPECT_EQ(d.primCount, 1u);
  EXPECT_TRUE(d.inScene);
  EXPECT_EQ(d.state.renderTarget[0], backBufferHandle());
  EXPECT_EQ(d.state.texture[0], handleOf(kyMainTarget.texture[0]));
  EXPECT_EQ(d.state.fvf, PL_FVF_XYZRHW | PL_FVF_TEX1);
  EXPECT_EQ(d.state.renderState[PL_RS_ZENABLE], 0u);
  EXPECT_EQ(d.state.renderState[PL_RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(d.state.renderState[PL_RS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(d.state.renderState[PL_RS_CULLMODE], PL_CULL_NONE);
  EXPECT_EQ(d.state.samplerState[0][PL_SAMP_ADDRESSU], PL_TADDRESS_CLAMP);
  EXPECT_EQ(d.state.samplerState[0][PL_SAMP_MAGFILTER], PL_TEXF_POINT);  // texel for pixel
  EXPECT_EQ(d.state.stageState[1][PL_TSS_COLOROP], PL_TOP_DISABLE);
  EXPECT_EQ(d.state.vertexShader.profile, "vs_2_0");
  EXPECT_EQ(d.state.pixelShader.profile, "ps_2_0");
  EXPECT_EQ(d.state.pixelShader.uniforms, (std::vector<std::string>{"s_Tex"}));
  EXPECT_EQ(rec.state.renderState[PL_RS_ZENABLE], 1u);  // depth back on afterwards
  EXPECT_EQ(rec.state.renderState[PL_RS_ZWRITEENABLE], 1u);
  // Debug-text cells: render size at the scene, display size after the step.
  ASSERT_GE(gCellSizes.size(), 4u);
  // The default render size of 1280 by 720 over 80 columns and 45 rows gives cells of 16 by 16.
  EXPECT_EQ(gCellSizes[0], 16.0f);
  EXPECT_EQ(gCellSizes[1], 16.0f);
}

TEST_F(RenderTest, FrameRenderStepCropsTo43OnANarrowDisplay) {
  struct Case {
    float w, h;
    int32_t wide;
    uint32_t flags;
    float u0, u1;
    uint32_t filter;  // texel for pixel: the nearest texel; else filtered
  };
  // For 4:3 the middle 960 of 1280 columns start at 160 / 1280 = 0.125 and span 0.75. The triangle
  // is twice the screen's size, so its far corner is at 0.125 + 2 * 0.75 = 1.625, and the screen's
  // right edge falls on 0.875.
  const Case cases[] = {
      {1280, 720, 1, 0, 0.0f, 2.0f, PL_TEXF_POINT},       // wide display: the whole frame
      {1024, 768, 0, 0, 0.125f, 1.625f, PL_TEXF_LINEAR},  // 4:3: the middle 960 of 1280 columns
      {1024, 768, 0, 0x80, 0.0f, 2.0f, PL_TEXF_LINEAR},   // reduced render size: no crop, scaled
      {1280, 720, 0, 0, 0.0f, 2.0f, PL_TEXF_POINT},       // a 16:9 display, narrow flag or not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    kyScreen.displayWidth = c.w;
    kyScreen.displayHeight = c.h;
    kyScreen.widescreen = c.wide;
    kyScreen.flags = c.flags;
    // Both records are emptied for each case, so the expectation of exactly one draw and the last
    // cell pair refer to this case alone.
    plDeviceRecordClear(gDev);
    gCellSizes.clear();
    ASSERT_EQ(kyRenderBeginScene(&kyMainTarget, 0, nullptr, 1.0f, 0), 1);
    kyRenderToScreen(nullptr, 0);
    kyRenderEndScene();
    const PlDeviceRecord& rec = plDeviceRecord(gDev);
    ASSERT_EQ(rec.draws.size(), 1u);
    const auto& v = rec.draws[0].vertices;
    ASSERT_EQ(v.size(), 3u);
    // One oversized triangle covers the screen: its legs are twice the display's width and height,
    // and what lies outside is clipped. The coordinates grow at the same rate, so the visible part
    // still spans the chosen range once.
    EXPECT_EQ(v[0].position[0], -0.5f);
    EXPECT_EQ(v[0].position[1], -0.5f);
    EXPECT_EQ(v[0].position[3], 1.0f);
    EXPECT_EQ(v[1].position[0], 2 * c.w - 0.5f);
    EXPECT_EQ(v[2].position[1], 2 * c.h - 0.5f);
    EXPECT_FLOAT_EQ(v[0].texCoord[0][0], c.u0);
    EXPECT_FLOAT_EQ(v[1].texCoord[0][0], c.u1);
    EXPECT_FLOAT_EQ(v[2].texCoord[0][0], c.u0);
    EXPECT_EQ(v[0].texCoord[0][1], 0.0f);
    EXPECT_EQ(v[2].texCoord[0][1], 2.0f);
    EXPECT_EQ(rec.draws[0].state.samplerState[0][PL_SAMP_MINFILTER], c.filter);
    EXPECT_EQ(rec.draws[0].state.samplerState[0][PL_SAMP_MAGFILTER], c.filter);
    EXPECT_EQ(rec.state.samplerState[0][PL_SAMP_MAGFILTER], PL_TEXF_LINEAR);  // as the copy state leaves it
    // The overlay's cells follow the display after the step.
    EXPECT_EQ(gCellSizes[gCellSizes.size() - 2], c.w / 80.0f);
    EXPECT_EQ(gCellSizes.back(), c.h / 45.0f);
  }
}

TEST_F(RenderTest, PassWithoutAListClearsTheBackBufferOnly) {
  // Asked for without a swap: the pass clears and presents, but the request has to stay pending
  // rather than run or be lost.
  KY_REQUEST_TICKET t = kyRenderRequest(17, nullptr, 0);
  ASSERT_EQ(kyRenderPassRun(), 1);
  const PlDeviceRecord& rec = plDeviceRecord(gDev);
  ASSERT_EQ(rec.clears.size(), 1u);
  EXPECT_EQ(rec.clears[0].renderTarget, backBufferHandle());
  EXPECT_EQ(rec.clears[0].color, 0xFF000000u);
  EXPECT_EQ(rec.scenesBegun, 1u);
  EXPECT_EQ(rec.scenesEnded, 1u);
  EXPECT_TRUE(rec.draws.empty());
  EXPECT_EQ(rec.presents, 1u);
  EXPECT_TRUE(gRenderEvents.empty());  // no request ran
  EXPECT_EQ(kyRenderRequestDone(t), 0);
}

// What a frame's draws saw of the screen-copy pair.
struct CopySeen {
  // The pair of copies changes roles: drawnInto is the current copy, while read is the texture of
  // the other one, so a frame never samples the copy it is writing to.
  KY_RENDER_TARGET* drawnInto;
  PlTexture* read;
};
std::vector<CopySeen> gCopySeen;
void noteCopy(void*, uint32_t, uint32_t) {
  gCopySeen.push_back(CopySeen{kyScreenCopyCurrent(), kyScreenCopyTexture()});
}

TEST_F(RenderTest, ScreenCopyTurnsOnceBeforeEachNewListsDraws) {
  // Counted before the setup, so the check below sees only the two textures the pair adds.
  const uint32_t textures = plDeviceLiveCount(gDev, PL_RTYPE_TEXTURE);
  kyScreenCopySetup(1280, 720);
  KY_RENDER_TARGET* const copy = kyScreenCopy.target;
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(copy[i].texture[0], nullptr) << i;
    PlSurfaceDesc d{};
    ASSERT_EQ(plTextureGetLevelDesc(copy[i].texture[0], 0, &d), kPlOk);
    EXPECT_EQ(d.width, 1280u);
    EXPECT_EQ(d.height, 720u);
  }
  EXPECT_EQ(plDeviceLiveCount(gDev, PL_RTYPE_TEXTURE), textures + 2);

  gCopySeen.clear();
  // Runs one pass, with or without a new list. Without one the pass repeats the last list, so the
  // command runs again and four passes give four entries.
  const auto frame = [](bool newList) {
    if (newList) {
      kyDrawPushCall(kKyDrawKeyFirst, noteCopy, nullptr, 0);
      kyDrawListSwap();
    }
    ASSERT_EQ(kyRenderPassRun(), 1);
  };
  frame(true);
  frame(false);  // the same list again: the same copies
  frame(true);
  frame(true);
  ASSERT_EQ(gCopySeen.size(), 4u);
  // The first list writes copy 1 and reads copy 0, and the repeated pass keeps those roles. Each
  // of the next two lists swaps them once, giving copy 0 and then copy 1 again.
  const CopySeen want[4] = {{&copy[1], copy[0].texture[0]},
                            {&copy[1], copy[0].texture[0]},
                            {&copy[0], copy[1].texture[0]},
                            {&copy[1], copy[0].texture[0]}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(gCopySeen[i].drawnInto, want[i].drawnInto) << i;
    EXPECT_EQ(gCopySeen[i].read, want[i].read) << i;
  }
  EXPECT_EQ(kyScreenCopyCurrent(), &copy[1]);

  const uint32_t live = plDeviceLiveCount(gDev, PL_RTYPE_TEXTURE);
  const int targets = kyRenderTargetRegistryCount();
  kyScreenCopyDestroy();
  EXPECT_EQ(kyScreenCopyTexture(), nullptr);
  // Destroying the pair must give back both textures and both registry entries, so a later setup
  // starts from the same counts.
  EXPECT_EQ(plDeviceLiveCount(gDev, PL_RTYPE_TEXTURE), live - 2);
  EXPECT_EQ(kyRenderTargetRegistryCount(), targets - 2);
}

TEST_F(RenderTest, PassClearsWithTheGamesClearColour) {
  kyClearColor = 0xFFFFFFFFu;
  kyDrawListSwap();
  ASSERT_EQ(kyRenderPassRun(), 1);
  // The clear colour is a global that SetUp doesn't set, so it goes back to opaque black here
  // before any of the checks on the record.
  kyClearColor = 0xFF000000u;
  const PlDeviceRecord& rec = plDeviceRecord(gDev);
  ASSERT_EQ(rec.clears.size(), 1u);
  EXPECT_EQ(rec.clears[0].renderTarget, handleOf(kyMainTarget.surface[0]));
  EXPECT_EQ(rec.clears[0].color, 0xFFFFFFFFu);
}

TEST_F(RenderTest, BusyDeviceSectionSkipsThePass) {
  kyDrawPushCall(kKyDrawKeyFirst, noteCall, "key 1", 6);
  kyDrawListSwap();
  // Steps the two threads through a fixed order: 0 at the start, 1 once the other thread holds the
  // device section, 2 when it may leave. The pass therefore meets a section that is certainly
  // held.
  std::atomic<int> stage{0};
  std::thread holder([&] {
    kyCsEnter(&kyDeviceLock);
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
    kyCsLeave(&kyDeviceLock);
  });
  while (stage.load() != 1) std::this_thread::yield();
  EXPECT_EQ(kyRenderPassRun(), 0);
  // Must come before the join, because the other thread waits for this value and would never
  // finish.
  stage = 2;
  holder.join();
  const PlDeviceRecord& rec = plDeviceRecord(gDev);
  EXPECT_TRUE(gRenderEvents.empty());
  EXPECT_EQ(rec.presents, 0u);
  EXPECT_EQ(rec.scenesBegun, 0u);
  EXPECT_EQ(kyDrawRingState().drawn, -1);  // the list was not taken
  // The same list is still waiting, so the next pass draws it; a skipped pass delays a frame but
  // doesn't lose its commands.
  EXPECT_EQ(kyRenderPassRun(), 1);
  ASSERT_FALSE(gRenderEvents.empty());
  EXPECT_EQ(gRenderEvents[0].what, "key 1");
}

TEST_F(RenderTest, DrawTasksRunInPriorityOrderInTheirPass) {
  uintptr_t pair[2] = {11, 12};
  // The task with priority 0x200 is pushed first but runs second, as lower values go first. A null
  // pair gives the other task two zero user words.
  kyDrawTaskPush2(noteTask, 0x200, pair);
  kyDrawTaskPush2(noteTask, 0x100, nullptr);
  kyDrawListSwap();
  ASSERT_EQ(kyRenderPassRun(), 1);
  std::vector<std::string> order;
  for (const Event& e : gRenderEvents) order.push_back(e.what);
  EXPECT_EQ(order, (std::vector<std::string>{"task 0,0", "task 11,12", "debug text"}));
  EXPECT_EQ(kyDrawTaskManager()->inUse, 0);
}

// ---------------------------------------------------------------------------
// The sorted list.

std::vector<std::pair<int, const KY_DRAW_CMD*>> gSortedSeen;
// The template argument makes each instance a separate function, so the recorded number tells
// which table slot was called; 0 stands for the program's own handler.
template <int N>
void sortedExec(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  gSortedSeen.push_back({N, cmd});
}

class SortedTest : public RenderTest {
 protected:
  // One more than the list can hold, so the entry that is refused has an address of its own to
  // look for. The list refers to these commands by pointer, and they must outlive the flush.
  KY_DRAW_CMD cmds[kKyDrawSortedMax + 1];
  void SetUp() override {
    // The base setup comes first because it installs the real executors; the recording ones then
    // replace slots 28 to 31.
    RenderTest::SetUp();
    gSortedSeen.clear();
    kyDrawExecutorSet(28, sortedExec<28>);
    kyDrawExecutorSet(29, sortedExec<29>);
    kyDrawExecutorSet(30, sortedExec<30>);
    kyDrawExecutorSet(31, sortedExec<31>);
    kyDrawSortedHandlerSet(sortedExec<0>);
    for (KY_DRAW_CMD& c : cmds) c = KY_DRAW_CMD{0, kKySortedModel, nullptr};
    kyRenderFrameReset();
  }
  // Returns the commands in the order drawn, compared by address. The flush empties the list, so a
  // second call without new entries gives an empty result.
  std::vector<const KY_DRAW_CMD*> flushOrder() {
    gSortedSeen.clear();
    kyDrawSortedFlush();
    std::vector<const KY_DRAW_CMD*> v;
    for (auto& s : gSortedSeen) v.push_back(s.second);
    return v;
  }
};

TEST_F(SortedTest, OrderOfPriorities) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> added;  // priority, sub-priority
    std::vector<int> drawn;                          // indices in added order
  };
  // The first case shows the swaps at work: entry 2 is largest and trades places with entry 0,
  // leaving 2, 1, 0, so the equal entries 0 and 1 come out reversed. The extremes would go wrong
  // if priorities were compared by subtraction, since that difference overflows 32 bits.
  const Case cases[] = {
      {"farther first", {{1, 0}, {1, 0}, {2, 0}}, {2, 1, 0}},
      {"equal pair keeps order", {{5, 3}, {5, 3}}, {0, 1}},
      {"larger sub-priority first", {{5, 0}, {5, 9}}, {1, 0}},
      {"signed compare", {{-10, 0}, {3, 0}, {-2, 0}}, {1, 2, 0}},
      {"sub-priority signed", {{0, -1}, {0, 1}, {0, 0}}, {1, 2, 0}},
      {"extremes", {{INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}}, {2, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < c.added.size(); ++i) kyDrawSortedAdd(&cmds[i], c.added[i].first, c.added[i].second);
    std::vector<const KY_DRAW_CMD*> want;
    for (int i : c.drawn) want.push_back(&cmds[i]);
    EXPECT_EQ(flushOrder(), want);
    EXPECT_EQ(kyDrawSortedCount(), 0u);
  }
}

// The draw order is exactly that of a plain selection sort with swaps, ties
// included, for lists of every length up to the limit.
TEST_F(SortedTest, OrderMatchesTheSelectionSortWithManyTies) {
  // A fixed seed gives the same lists on every run. Priorities fall in -2..1 and sub-priorities in
  // -1..1, only 12 combinations, so long lists are full of ties.
  uint32_t seed = 7;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 16) % range) - int32_t(range / 2);
  };
  for (uint32_t n : {1u, 2u, 3u, 17u, 64u, 255u, 256u, 257u, 511u, 512u}) {
    SCOPED_TRACE(n);
    std::vector<KY_DRAW_SORTED_ENTRY> ref;
    for (uint32_t i = 0; i < n; ++i) {
      KY_DRAW_SORTED_ENTRY e{next(4), next(3), &cmds[i]};
      ref.push_back(e);
      kyDrawSortedAdd(e.cmd, e.priority, e.subPriority);
    }
    // The reference sort. The strict comparison keeps the first of several equal entries as the
    // best, and the swap sends the displaced entry to the place it came from; both decide how ties
    // are ordered.
    for (uint32_t i = 0; i + 1 < n; ++i) {
      uint32_t best = i;
      for (uint32_t j = i + 1; j < n; ++j) {
        if (ref[j].priority > ref[best].priority ||
            (ref[j].priority == ref[best].priority && ref[j].subPriority > ref[best].subPriority))
          best = j;
      }
      std::swap(ref[i], ref[best]);
    }
    std::vector<const KY_DRAW_CMD*> want;
    for (const auto& e : ref) want.push_back(e.cmd);
    // Stops at the first length that differs, as the short lists come first and are easier to
    // follow.
    ASSERT_EQ(flushOrder(), want);
  }
}

TEST_F(SortedTest, HandlersUseTheSortedNumbering) {
  cmds[0].handler = kKySortedModel;
  cmds[1].handler = kKySortedModelB;
  cmds[2].handler = kKySortedPrim2D;
  cmds[3].handler = kKySortedPrim3D;
  cmds[4].handler = 3;   // the program's sorted handler
  cmds[5].handler = -9;  // no sorted executor: skipped
  // Falling priorities make the draw order equal the index order, so the list of slots below can
  // be read straight against the handlers above. Entry 5 leaves no trace and doesn't stop the
  // flush.
  for (int i = 0; i < 6; ++i) kyDrawSortedAdd(&cmds[i], 100 - i, 0);
  kyDrawSortedFlush();
  std::vector<int> got;
  for (auto& s : gSortedSeen) got.push_back(s.first);
  EXPECT_EQ(got, (std::vector<int>{28, 29, 30, 31, 0}));
}

TEST_F(SortedTest, The513thEntryIsDroppedAndReportedOncePerPass) {
  plDebugCaptureBegin();
  for (uint32_t i = 0; i < kKyDrawSortedMax; ++i) EXPECT_EQ(kyDrawSortedAdd(&cmds[i], int32_t(i), 0), 1);
  // With this priority the refused entry would be drawn first if it had replaced another one, so
  // the check on the front of the order would notice.
  EXPECT_EQ(kyDrawSortedAdd(&cmds[kKyDrawSortedMax], 1000000, 0), 0);
  EXPECT_EQ(kyDrawSortedAdd(&cmds[kKyDrawSortedMax], 1000000, 0), 0);
  std::string out = plDebugCaptureEnd();
  EXPECT_NE(out.find("sorted list full"), std::string::npos);
  // The first and last occurrence are the same position only if the text appears once, although
  // two entries were refused.
  EXPECT_EQ(out.find("sorted list full"), out.rfind("sorted list full"));
  std::vector<const KY_DRAW_CMD*> order = flushOrder();
  ASSERT_EQ(order.size(), kKyDrawSortedMax);
  EXPECT_EQ(order.front(), &cmds[kKyDrawSortedMax - 1]);  // the farthest that fitted
  EXPECT_EQ(order.back(), &cmds[0]);
  for (const KY_DRAW_CMD* c : order) EXPECT_NE(c, &cmds[kKyDrawSortedMax]);
  // A flush does not start a new pass; the next pass reports again.
  for (uint32_t i = 0; i < kKyDrawSortedMax; ++i) kyDrawSortedAdd(&cmds[i], 0, 0);
  // Captured after the list was refilled in the same pass: the overflow is refused again but stays
  // silent, because only the frame reset re-arms the report.
  plDebugCaptureBegin();
  kyDrawSortedAdd(&cmds[0], 0, 0);
  EXPECT_EQ(plDebugCaptureEnd(), "");
  kyRenderFrameReset();
  for (uint32_t i = 0; i < kKyDrawSortedMax; ++i) kyDrawSortedAdd(&cmds[i], 0, 0);
  plDebugCaptureBegin();
  kyDrawSortedAdd(&cmds[0], 0, 0);
  EXPECT_NE(plDebugCaptureEnd(), "");
  kyRenderFrameReset();
  EXPECT_EQ(kyDrawSortedCount(), 0u);
}

// ---------------------------------------------------------------------------
// Scratch.

TEST_F(RenderTest, ScratchIsAlignedBoundedAndResetPerPass) {
  uint32_t size = kyDrawScratchSize();
  auto* a = static_cast<uint8_t*>(kyRenderScratchAlloc(1));
  auto* b = static_cast<uint8_t*>(kyRenderScratchAlloc(1));
  ASSERT_NE(a, nullptr);
  // A request for 1 byte takes up 16, so the next block starts 16 bytes further on.
  EXPECT_EQ(b - a, 16);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  plDebugCaptureBegin();
  EXPECT_EQ(kyRenderScratchAlloc(size), nullptr);        // would run past the end
  // With 32 bytes in use, a 32-bit sum of 32 and 0xFFFFFFF0 would wrap to 16 and seem to fit, so
  // the bounds check mustn't rely on that sum.
  EXPECT_EQ(kyRenderScratchAlloc(0xFFFFFFF0u), nullptr);  // no wrap-around
  std::string out = plDebugCaptureEnd();
  EXPECT_NE(out.find("scratch buffer full"), std::string::npos);
  EXPECT_EQ(out.find("scratch buffer full"), out.rfind("scratch buffer full"));
  // Succeeds only if the two refused requests took nothing: 32 bytes are in use and size - 32
  // fills the buffer to its last byte.
  EXPECT_NE(kyRenderScratchAlloc(size - 32), nullptr);  // exactly what is left
  EXPECT_EQ(kyRenderScratchUsed(), size);
  kyRenderFrameReset();
  EXPECT_EQ(kyRenderScratchUsed(), 0u);
  EXPECT_EQ(kyRenderScratchAlloc(16), a);
}

// ---------------------------------------------------------------------------
// Matrix stacks.

KY_MATRIX translation(float x, float y, float z) {
  // The offsets sit in elements 12 to 14; the zero translation doubles as the identity in the
  // checks below.
  return KY_MATRIX{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
}
bool same(const KY_MATRIX& a, const KY_MATRIX& b) {
  return std::equal(a.m, a.m + 16, b.m);
}

TEST(MatrixStack, ThirtyTwoLevelsWithFullAndEmptyRefused) {
  KY_MATRIX buffer[kKyMatrixStackLevels];
  KY_MATRIX_STACK s;
  kyMatrixStackInit(&s, buffer, kKyMatrixStackLevels);
  EXPECT_TRUE(same(*kyMatrixStackTop(&s), translation(0, 0, 0)));
  // Level 0 already holds the identity after the init, so 31 pushes fill all 32 levels and leave
  // depth at 31, the index of the top.
  for (uint32_t i = 1; i < kKyMatrixStackLevels; ++i) {
    KY_MATRIX m = translation(float(i), 0, 0);
    ASSERT_EQ(kyMatrixStackPush(&s, &m), 1);
  }
  EXPECT_EQ(s.depth, 31u);
  KY_MATRIX extra = translation(99, 0, 0);
  plDebugCaptureBegin();
  EXPECT_EQ(kyMatrixStackPush(&s, &extra), 0);  // full: nothing happens
  // A push without a matrix copies the top one level up, so it needs room as well and has to be
  // refused in the same way.
  EXPECT_EQ(kyMatrixStackPush(&s, nullptr), 0);
  std::string out = plDebugCaptureEnd();
  EXPECT_EQ(out.find("full"), out.rfind("full"));
  EXPECT_NE(out.find("full"), std::string::npos);
  EXPECT_TRUE(same(*kyMatrixStackTop(&s), translation(31, 0, 0)));
  EXPECT_EQ(kyMatrixStackTop(&s), &buffer[31]);  // never past the buffer
  // The matching pop removes a level pushed earlier.
  EXPECT_EQ(kyMatrixStackPop(&s), 1);
  EXPECT_TRUE(same(*kyMatrixStackTop(&s), translation(30, 0, 0)));
  while (s.depth > 0) kyMatrixStackPop(&s);
  plDebugCaptureBegin();
  EXPECT_EQ(kyMatrixStackPop(&s), 0);  // empty: nothing happens
  EXPECT_NE(plDebugCaptureEnd().find("empty"), std::string::npos);
  EXPECT_EQ(kyMatrixStackTop(&s), &buffer[0]);
  // Push without a matrix copies the top; load replaces the top.
  KY_MATRIX t = translation(1, 2, 3);
  kyMatrixStackLoad(&s, &t);
  kyMatrixStackPush(&s, nullptr);
  EXPECT_TRUE(same(*kyMatrixStackTop(&s), t));
  EXPECT_EQ(kyMatrixStackTop(&s), &buffer[1]);
}

TEST(MatrixStack, EachThreadHasItsOwn) {
  // Runs without the fixture, so it sets up the region and the stacks itself and takes the stacks
  // down at the end.
  ASSERT_TRUE(plRegionInit());
  ASSERT_EQ(kyMatrixStacksInit(), 1);
  KY_MATRIX game = translation(1, 0, 0);
  KY_MATRIX render = translation(0, 2, 0);
  kyMatrixPush(&game);
  std::thread rt([&] {
    // The stack is chosen by comparing the calling thread with this id, so it must be set before
    // the thread's first matrix call, or that call would go to the game thread's stack.
    kyRenderThreadIdSet(plCurrentThreadId());
    EXPECT_TRUE(same(*kyMatrixCurrent(), translation(0, 0, 0)));  // its own, untouched
    kyMatrixPush(&render);
    EXPECT_TRUE(same(*kyMatrixCurrent(), render));
  });
  // Joining first makes it valid to read both stacks from this thread.
  rt.join();
  EXPECT_TRUE(same(*kyMatrixCurrent(), game));
  EXPECT_EQ(kyMatrixStackOf(0)->depth, 1u);
  EXPECT_EQ(kyMatrixStackOf(1)->depth, 1u);
  EXPECT_TRUE(same(*kyMatrixStackTop(kyMatrixStackOf(1)), render));
  // The render thread has ended, and the system may give its id to another thread, which would
  // then be taken for it.
  kyRenderThreadIdSet(0);
  kyMatrixPop();
  EXPECT_TRUE(same(*kyMatrixCurrent(), translation(0, 0, 0)));
  plDebugCaptureBegin();
  kyMatrixPop();  // refused on the game thread's stack alone
  plDebugCaptureEnd();
  EXPECT_EQ(kyMatrixStackOf(1)->depth, 1u);
  kyMatrixStacksTerm();
}

// ---------------------------------------------------------------------------
// Push functions.

TEST_F(RenderTest, PushCallCopiesOrPassesTheData) {
  // A push without a function returns null and must leave the command count as it was, so no
  // half-filled command reaches the executors.
  uint32_t before = kyDrawRingState().commandCount;
  EXPECT_EQ(kyDrawPushCall(5, nullptr, "x", 2), nullptr);  // nothing recorded
  EXPECT_EQ(kyDrawRingState().commandCount, before);

  char text[] = "hello";
  KY_DRAW_CMD* next = kyDrawPushCall(5, noteCall, text, sizeof text);
  ASSERT_NE(next, nullptr);
  // Push functions return the position after the new command, so the command itself is one before
  // it. The tests below use the same step back.
  const KY_DRAW_CMD* cmd = next - 1;
  EXPECT_EQ(cmd->key, 5u);
  EXPECT_EQ(cmd->handler, -5);
  auto* blk = static_cast<const KY_DRAW_CALL_BLOCK*>(cmd->data);
  EXPECT_EQ(blk->fn, noteCall);
  EXPECT_EQ(blk->arg, blk + 1);  // the copy right behind the block
  // Changing the source after the push shows that the block holds its own copy. With size 0 below
  // the pointer is passed on, and the caller has to keep the data alive.
  text[0] = 'j';
  EXPECT_STREQ(static_cast<const char*>(blk->arg), "hello");

  cmd = kyDrawPushCall(6, noteCall, text, 0) - 1;
  EXPECT_EQ(static_cast<const KY_DRAW_CALL_BLOCK*>(cmd->data)->arg, text);  // the pointer itself
}

TEST_F(RenderTest, MatrixCarryingPushesCopyTheCurrentMatrix) {
  KY_MATRIX m = translation(4, 5, 6);
  kyMatrixPush(&m);
  // Only the addresses of these locals are used, as object and texture list pointers that the push
  // has to store unchanged.
  int obj = 0, tex = 0;
  auto* object = reinterpret_cast<QX_OBJECT*>(&obj);
  auto* texList = reinterpret_cast<QX_TEXLIST*>(&tex);
  auto cb = [](QX_DRAW_CONTEXT*) -> int32_t { return 1; };

  const KY_DRAW_CMD* c = kyDrawPushModel(7, object, texList, 0x10, 0x20, cb) - 1;
  EXPECT_EQ(c->handler, -6);
  auto* md = static_cast<const KY_MODEL_DRAW*>(c->data);
  EXPECT_EQ(md->object, object);
  EXPECT_EQ(md->texList, texList);
  EXPECT_EQ(md->drawFlags, 0u);
  EXPECT_EQ(md->flagsA, 0x10u);
  EXPECT_EQ(md->flagsB, 0x20u);
  EXPECT_EQ(md->rest.depthFactor, 1.0f);
  // The matrix is placed after the block in draw memory, on a 16-byte boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(md->extraMatrix) % 16, 0u);
  EXPECT_GT(reinterpret_cast<const uint8_t*>(md->extraMatrix), reinterpret_cast<const uint8_t*>(md));
  EXPECT_TRUE(same(*md->extraMatrix, m));

  const float pos[3] = {1, 2, 3};
  c = kyDrawPushModelTinted(7, object, nullptr, pos, 0.5f, 0.25f, 0.125f, 0.75f, 0.1f, 0.2f, 9, 1, 2, nullptr) - 1;
  EXPECT_EQ(c->handler, -8);
  auto* tm = static_cast<const KY_MODEL_DRAW*>(c->data);
  // Derived from the position: its z of 3 is stored negated as the depth factor.
  EXPECT_EQ(tm->tinted.depthFactor, -3.0f);
  EXPECT_EQ(tm->tinted.r, 0.5f);
  EXPECT_EQ(tm->tinted.alpha, 0.75f);
  EXPECT_EQ(tm->tinted.position[1], 2.0f);
  EXPECT_EQ(tm->tinted.texOffset[1], 0.2f);
  EXPECT_EQ(tm->tinted.extra, 9u);
  EXPECT_TRUE(same(*tm->extraMatrix, m));

  KY_PRIM_BATCH batch{};
  batch.count = 3;
  batch.depth = 2.5f;
  batch.matrix = nullptr;
  // Both push functions take the same batch and differ in the handler they record. The null matrix
  // in the batch has to be replaced by a copy of the current one.
  struct {
    KY_DRAW_CMD* (*push)(uint32_t, const KY_PRIM_BATCH*);
    int32_t handler;
  } batches[] = {{kyDrawPushMatrixBlock, -14}, {kyDrawPushMatrixBlockB, -13}};
  for (auto& b : batches) {
    c = b.push(8, &batch) - 1;
    EXPECT_EQ(c->handler, b.handler);
    auto* pb = static_cast<const KY_PRIM_BATCH*>(c->data);
    EXPECT_EQ(pb->count, 3);
    EXPECT_EQ(pb->depth, 2.5f);
    ASSERT_NE(pb->matrix, nullptr);
    EXPECT_TRUE(same(*pb->matrix, m));
  }

  KY_STREAK_BLOCK streak{};
  streak.count = 42;
  c = kyDrawPushStreak(9, &streak) - 1;
  EXPECT_EQ(c->handler, -15);
  EXPECT_EQ(static_cast<const KY_STREAK_BLOCK*>(c->data)->count, 42u);
  EXPECT_TRUE(same(*static_cast<const KY_STREAK_BLOCK*>(c->data)->matrix, m));

  // The copy keeps the matrix as it was at the push.
  kyMatrixPop();
  EXPECT_TRUE(same(*md->extraMatrix, m));
}

TEST_F(RenderTest, FogAndTaskBlocks) {
  // Only bit 0 of the argument is kept, so 3 is stored as 1.
  const KY_DRAW_CMD* c = kyDrawPushFogEnable(3, 3) - 1;
  EXPECT_EQ(c->handler, -23);
  EXPECT_EQ(static_cast<const KY_FOG_ENABLE_BLOCK*>(c->data)->bit, 1u);
  c = kyDrawPushFogColor(3, 0.1f, 0.2f, 0.3f) - 1;
  EXPECT_EQ(c->handler, -24);
  EXPECT_EQ(static_cast<const KY_FOG_COLOR_BLOCK*>(c->data)->b, 0.3f);
  c = kyDrawPushFogRange(3, 10, 20) - 1;
  EXPECT_EQ(c->handler, -25);
  EXPECT_EQ(static_cast<const KY_FOG_RANGE_BLOCK*>(c->data)->end, 20.0f);

  // A task always goes under the first key, and the form with one user word sets the second to
  // zero.
  c = kyDrawTaskPush(noteTask, 0xABCD, 77) - 1;
  EXPECT_EQ(c->key, kKyDrawKeyFirst);
  EXPECT_EQ(c->handler, -1);
  auto* tb = static_cast<const KY_DRAW_TASK_BLOCK*>(c->data);
  EXPECT_EQ(tb->priority, 0xABCDu);
  EXPECT_EQ(tb->main, noteTask);
  EXPECT_EQ(tb->user[0], 77u);
  EXPECT_EQ(tb->user[1], 0u);
}

}  // namespace
