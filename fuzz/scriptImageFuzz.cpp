// Cut-scene script images ("SCRIPT.AYK") as the script player takes them:
// set-up, the start event, a bounded number of frames, the stop event and a
// few frames more, then release. Native calls reach a stub service that
// answers with each result 0 to 7 in turn (reading and writing its argument
// words), and then the native-function, file, texture, action, model and
// effect services (no file loader runs, so every open fails, every layout
// counts as done and no model or effect is built; what is fuzzed is their
// handling of the script's words).
#include "fuzz/fuzzSupport.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceAction.h"
#include "script/engine/erServiceEffect.h"
#include "script/engine/erServiceFile.h"
#include "script/engine/erServiceModel.h"
#include "script/engine/erServiceNative.h"
#include "script/engine/erServiceTexture.h"
#include "ui/dmLayout.h"

namespace {

constexpr int kStartFrames = 12;
constexpr int kStopFrames = 6;
// Small enough that looping threads cost little; the limits' own tests run
// the full ones.
constexpr uint32_t kFuzzSliceBudget = 20000;
constexpr uint32_t kFuzzPassBudget = 100000;
constexpr uint32_t kFuzzThreadLimit = 64;

class StubService final : public er::script::CService {
 public:
  StubService() : CService(0, 0, nullptr, Table{nullptr, 0}) {}
  ER_VM_RESULT Call(uint32_t id, ER_VM_ARGS& args) override {
    if (!IsReady()) return ER_VM_NOT_MINE;
    uint32_t sum = id;
    for (uint32_t i = 0; i < 10; ++i) sum += args.U(i);
    args.Set(0, sum);
    args.Set(9, sum);
    (void)args.String(1);
    (void)args.Address(2);
    return static_cast<ER_VM_RESULT>(calls_++ % 8);
  }

 private:
  uint32_t calls_ = 0;
};

void frame(er::script::CScriptPlayer& player) {
  player.PreUpdate();
  player.Update();
  player.PostUpdate();
  player.Draw();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  fuzzDrawStart();
  static const bool pools = (dmLayoutPoolsCreate(64, 64, 64, 8), true);
  (void)pools;
  FuzzInput input;
  FuzzRegionCopy block(data, size);
  er::script::CScriptPlayer player;
  player.SetImage(block.as<ER_AYK_HEADER>(), block.size(), "fuzz");
  if (!player.Setup()) return 0;
  player.Machine().sliceBudget = kFuzzSliceBudget;
  player.Machine().passBudget = kFuzzPassBudget;
  player.Machine().threadLimit = kFuzzThreadLimit;
  StubService stub;
  er::script::CServiceNative native;
  er::script::CServiceFile files;
  er::script::CServiceTexture textures;
  er::script::CServiceAction actions;
  er::script::CServiceModel models;
  er::script::CServiceEffect effects;
  if (!stub.Register(&player) || !native.Register(&player) || !files.Register(&player) ||
      !textures.Register(&player) || !actions.Register(&player) || !models.Register(&player) ||
      !effects.Register(&player))
    __builtin_trap();
  player.StartEvent(er::script::kScriptEventStart);
  for (int i = 0; i < kStartFrames; ++i) frame(player);
  player.StartEvent(er::script::kScriptEventStop);
  for (int i = 0; i < kStopFrames; ++i) frame(player);
  native.Release();
  stub.Release();
  effects.Release();
  models.Release();
  actions.Release();
  textures.Release();
  files.Release();
  for (int i = 0; i < 2; ++i) frame(player);
  if (!actions.IsReleased() || !textures.IsReleased() || !models.IsReleased() || !effects.IsReleased())
    __builtin_trap();
  player.Release();
  return 0;
}
