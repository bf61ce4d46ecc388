// Cut-scene script images run the way a stage runs them: written as the
// scene's "SCRIPT.AYK", loaded by the script manager through the file loader,
// set up, given all thirteen services and stepped by the manager's own task
// with the machine's real limits (slice and pass budgets, thread limit).
// The manager is stopped after a few frames as a stage end stops it; then
// it must come back to idle within both handshakes' time-outs and the
// services' release: a script that keeps it longer is the failure.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/kyFile.h"
#include "framework/kyTask.h"
#include "fuzz/fuzzSupport.h"
#include "platform/plFile.h"
#include "script/gmScriptManager.h"
#include "ui/dmLayout.h"

namespace {

// Frames the script runs before the stage's stop.
constexpr int kRunFrames = 30;
// Both handshakes' time-outs and a margin for the services' release.
constexpr int kIdleFrames = kRunFrames + 2 * gm::script::kScriptHandshakeFrames + 120;

const std::filesystem::path& dataRoot() {
  static const std::filesystem::path root = [] {
    char tmpl[] = "/tmp/kyScriptFuzzXXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    std::filesystem::create_directories(std::filesystem::path(tmpl) / "CUTSCENE/SCENE01");
    plDataRootSet(tmpl);
    kyFileSysInit(0, 128, 128, 4);
    // The manager's task goes to the default pool, which must be a game
    // pool: the render module's draw tasks (made first) are reset each pass.
    kyDefaultTaskManager = kyTaskManagerCreate(64, 64);
    if (!kyDefaultTaskManager) std::abort();
    dmLayoutPoolsCreate(512, 768, 256, 32);
    std::atexit([] {
      kyFileSysTerm();
      std::filesystem::remove_all(dataRoot());
    });
    return std::filesystem::path(tmpl);
  }();
  return root;
}

void frame() {
  kyFileUpdate();
  kyTaskManagerRun(kyDefaultTaskManager);
  fuzzRenderPass();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  fuzzDrawStart();
  fuzzDeviceStart();
  const std::filesystem::path& root = dataRoot();
  FuzzInput input;
  std::ofstream(root / "CUTSCENE/SCENE01/SCRIPT.AYK", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  gmScriptEventNo = 0;
  if (!gmScriptLoadScene(0)) __builtin_trap();
  for (int i = 0; i < kRunFrames; ++i) frame();
  gmScriptStop();
  for (int i = kRunFrames; i < kIdleFrames && gmScriptManager->flags != 0; ++i) frame();
  if (gmScriptManager->flags != 0 || gmScriptManager->Task()) __builtin_trap();
  if (gmScriptIsReady() != 1 || gmScriptEventNo != gm::script::kScriptEventNone) __builtin_trap();
  return 0;
}
