// DDS and TGA image files as the texture code takes them: the info query,
// then a texture (plain, volume or cube, by the file) made from the file on
// the headless device, every level of it read back, and released.
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "graphics/qxTexture.h"
#include "platform/plDevice.h"
#include "platform/plImage.h"

namespace {

void readLevels(PlBaseTexture* base) {
  if (plResourceGetType(base) != PL_RTYPE_TEXTURE) return;
  auto* t = static_cast<PlTexture*>(base);
  const uint32_t levels = plTextureGetLevelCount(t);
  for (uint32_t l = 0; l < levels; ++l) {
    PlLockedRect r{};
    if (plFailed(plTextureLockRect(t, l, &r, nullptr, PL_LOCK_READONLY))) continue;
    plTextureUnlockRect(t, l);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  fuzzDeviceStart();
  FuzzInput input;
  const std::vector<uint8_t> bytes(data, data + size);
  PlImageInfo info{};
  if (plFailed(plImageGetInfo(bytes.data(), bytes.size(), &info))) return 0;
  PlBaseTexture* t = nullptr;
  if (qxTextureCreateFromMemory(bytes.data(), bytes.size(), 0, PL_POOL_MANAGED, &t) != 1 || !t) return 0;
  readLevels(t);
  plRelease(t);
  return 0;
}
