// Damaged or hostile cut-scene scripts inside a stage, the way the program
// runs them: the stage flow loads the stage, its build starts the pending
// scene's script through the script's own stage hooks, and the build poll
// waits for the script manager. Neither the start nor the stop handshake may
// keep a stage from starting; a spawning loop is said once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/plDebug.h"
#include "script/gmScriptManager.h"
#include "tests/game/manager/flow/gmFlowTestFixture.h"
#include "tests/support/writers/stages/aykAssembler.h"
#include "tests/support/harness/wallWait.h"

namespace {

using namespace ayk;
using gm::script::kManagerAbandoned;
using gm::script::kManagerLoaded;
using gm::script::kManagerRunning;

constexpr const char* kScene = "CUTSCENE/SCENE02/SCRIPT.AYK";
// Generous: the time-outs are counted in frames, and a frame of a stage
// under the sanitizers takes a few milliseconds.
constexpr std::chrono::seconds kWait{120};

size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ScriptStageTest : public gmtest::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    GM_STAGE_HOOKS h = gmStageHooks();
    erStageHooksFill(&h);
    gmStageHooksSet(h);
    gmScriptEventNo = gm::script::kScriptEventNone;
    writeStageFiles();
  }
  void TearDown() override {
    gmScriptManagerDelete();
    gmScriptEventNo = gm::script::kScriptEventNone;
    FlowTest::TearDown();
  }
  // Frames until done() holds, for at most kWait of wall time.
  template <typename F>
  static bool within(F done) {
    return testwait::stepUntil(done, [] { flowFrame(); }, kWait);
  }
  static bool started() { return gmMainState.mainPost != nullptr; }
  static uint32_t managerFlags() { return gmScriptManager ? gmScriptManager->flags : 0; }
  // The stage starts with the pending scene's script.
  void startWith(const std::vector<uint8_t>& script) {
    write(kScene, script);
    gmScriptEventNo = 1;
    gmGameStart();
  }
};

// --- the start handshake ---

std::vector<uint8_t> faultingScript() {
  Asm a;
  a.L("main").raw(0x0F);  // no such opcode
  return a.image({.entry = "main"});
}
std::vector<uint8_t> silentScript() {
  Asm a;
  a.L("main").WAIT(I(1)).JMP("main");
  return a.image({.entry = "main"});
}
// Every thread starts another like itself, for ever.
std::vector<uint8_t> spawningScript() {
  Asm a;
  a.L("main").THREAD("main", I(0)).JMP("main");
  return a.image({.entry = "main"});
}

// Every frame the main thread starts two threads that fault at once.
std::vector<uint8_t> faultSpawningScript() {
  Asm a;
  a.L("main").THREAD("bad", I(0)).THREAD("bad", I(0)).WAIT(I(1)).JMP("main");
  a.L("bad").raw(0x0F);  // no such opcode
  return a.image({.entry = "main"});
}

struct StartCase {
  const char* name;
  std::vector<uint8_t> (*script)();
  const char* why;
};

class ScriptStartTest : public ScriptStageTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ScriptStartTest, AScriptWithoutItsStartWordIsGivenUpAndTheStageStarts) {
  const StartCase& c = GetParam();
  plDebugCaptureBegin();
  startWith(c.script());
  ASSERT_TRUE(within(started)) << plDebugCaptureEnd();
  // The stage started because the script was given up, not before.
  EXPECT_TRUE(!(managerFlags() & kManagerLoaded) || (managerFlags() & kManagerAbandoned)) << managerFlags();
  EXPECT_EQ(managerFlags() & kManagerRunning, 0u);
  ASSERT_TRUE(within([] { return managerFlags() == 0; })) << "its services are given back";
  const std::string out = plDebugCaptureEnd();
  EXPECT_EQ(countOf(out, std::string(kScene) + ": " + c.why + "; the stage runs without it"), 1u) << out;
  EXPECT_EQ(countOf(out, "CManager:"), 1u) << out;
  EXPECT_EQ(gmScriptEventNo, gm::script::kScriptEventNone) << "a restart does not try it again";
  EXPECT_EQ(gmScriptManager->Task(), nullptr);
  EXPECT_TRUE(gmScriptManager->player.IsReleased());
  for (er::script::CService* s : gmScriptManager->services) EXPECT_TRUE(s->IsReleased());
  if (c.script == spawningScript) {
    EXPECT_EQ(countOf(out, "no thread more than 1024"), 1u) << "said once, not once a refusal";
    EXPECT_EQ(countOf(out, kScene + std::string(": ")), 2u) << "the count at the release: " << out;
    EXPECT_NE(out.find("threads refused"), std::string::npos) << out;
  }
  if (c.script == faultSpawningScript) {
    EXPECT_EQ(countOf(out, "erVm: thread"), 1u) << "said once, not once a thread: " << out;
    EXPECT_EQ(countOf(out, "undefined opcode (said once; later faults of this kind are counted)"), 1u) << out;
    EXPECT_EQ(countOf(out, kScene + std::string(": ")), 2u) << "the count at the release: " << out;
    EXPECT_NE(out.find("threads ended by a fault"), std::string::npos) << out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptStartTest,
    ::testing::Values(StartCase{"faulting", faultingScript, "every thread ended without the start word"},
                      StartCase{"silent", silentScript, "no start word within 600 frames"},
                      StartCase{"spawning", spawningScript, "no start word within 600 frames"},
                      StartCase{"spawningFaults", faultSpawningScript, "no start word within 600 frames"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the stop handshake ---

// The start word, then a main handler that runs until the stop; the stop
// handler never gives the stop word: it waits for ever ("waits") or removes
// every other thread and ends ("ends").
std::vector<uint8_t> stopScript(bool ends) {
  Asm a;
  a.L("main").CMP(M(0), I(0x10000002)).JZ("stop").MOV(M(1), I(1));
  a.L("run").WAIT(I(1)).JMP("run");
  a.L("stop");
  if (ends)
    a.SOLO().END();
  else
    a.WAIT(I(1)).JMP("stop");
  return a.image({.entry = "main"});
}

struct StopCase {
  const char* name;
  bool ends;
  const char* why;
};

class ScriptStopTest : public ScriptStageTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ScriptStopTest, AStopWithoutItsStopWordIsGivenUpAndTheNextStageStarts) {
  const StopCase& c = GetParam();
  plDebugCaptureBegin();
  startWith(stopScript(c.ends));
  ASSERT_TRUE(within(started)) << plDebugCaptureEnd();
  EXPECT_NE(managerFlags() & kManagerRunning, 0u);
  // The stage is cleared; its unload stops the script.
  gmMainStatus |= kGmStCleared;
  flowFrame();
  gmMainStatus |= kGmStResultDone;
  flowFrame();
  ASSERT_TRUE(within([] { return gsSeqState.armed != 0; })) << plDebugCaptureEnd();
  // The next stage, with no scene pending, waits for the manager only until
  // it gives the stop up.
  gsSeqState.armed = 0;
  gmGameStart();
  ASSERT_TRUE(within(started)) << plDebugCaptureEnd();
  EXPECT_EQ(managerFlags(), 0u);
  const std::string out = plDebugCaptureEnd();
  EXPECT_EQ(countOf(out, std::string(kScene) + ": " + c.why + "; the script is released"), 1u) << out;
  EXPECT_EQ(countOf(out, "CManager:"), 1u) << out;
  EXPECT_EQ(gmScriptManager->Task(), nullptr);
  for (er::script::CService* s : gmScriptManager->services) EXPECT_TRUE(s->IsReleased());
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptStopTest,
                         ::testing::Values(StopCase{"waits", false, "no stop word within 600 frames"},
                                           StopCase{"ends", true, "every thread ended without the stop word"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
