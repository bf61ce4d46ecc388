// "KYE" effects as the loader hands them over: relocation, then what an
// effect object does: create an instance, place it, step it, record its
// draws and a capture for the render thread, stop it, step it until its
// particles are gone, and release it.
#include "framework/kyArchive.h"
#include "framework/kyEffect.h"
#include "framework/kyEffectFormat.h"
#include "framework/kyEffectParticle.h"
#include "fuzz/fuzzSupport.h"

namespace {

constexpr int kPlayFrames = 90;
constexpr int kStopFrames = 60;

void frame(KY_EFFECT* e, int i) {
  kyEffectUpdate(e);
  if (i % 15 == 0) {
    kyEffectDraw(e, nullptr, 0x1000000);
    kyEffectCapture(e);
    fuzzRenderPass();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  static const bool started = [] {
    fuzzDeviceStart();
    kyEffectParticleKindsInstall();
    kyEffectInit();
    return true;
  }();
  (void)started;
  FuzzInput input;
  FuzzRegionCopy block(data, size);
  // A refused block reaches creation too (an archive lookup finds it all the
  // same): creation must refuse it.
  // Creation takes no size, so it reads the header of whatever it is given.
  const bool relocated = kyDataRelocate(block.data(), block.size()) == 1;
  if (size < sizeof(KYE_FILE_HEADER)) return 0;
  kyEffectReset();
  KY_EFFECT* e = kyEffectCreate(block.as<KY_EFFECT_DATA>(), 1, 0);
  if (!e) return 0;
  if (!relocated) __builtin_trap();
  kyEffectSetPosition(e, 1.0f, 2.0f, 3.0f, 1.0f);
  kyEffectSetRotationXYZ(e, 0x1000, 0x2000, -0x3000);
  for (int i = 0; i < kPlayFrames; ++i) frame(e, i);
  kyEffectStop(e);
  for (int i = 0; i < kStopFrames; ++i) frame(e, i);
  kyEffectRelease(e);
  kyEffectCollect();
  fuzzRenderPass();
  kyEffectReset();
  return 0;
}
