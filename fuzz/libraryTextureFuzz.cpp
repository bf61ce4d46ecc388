// Library-format ("GBIX") textures as a texture list takes them from an
// archive member: the header copied into the texture entry, the image
// converted to a DDS file in memory, a texture made from that on the
// headless device and every level read back, then released.
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "framework/kyTexList.h"
#include "framework/kyTxb.h"
#include "fuzz/fuzzSupport.h"
#include "graphics/qxTexConvert.h"
#include "graphics/qxTexture.h"
#include "platform/plDevice.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/media/txbWriter.h"

namespace {

void readLevels(PlBaseTexture* base) {
  if (!base || plResourceGetType(base) != PL_RTYPE_TEXTURE) return;
  auto* t = static_cast<PlTexture*>(base);
  for (uint32_t l = 0; l < plTextureGetLevelCount(t); ++l) {
    PlLockedRect r{};
    if (plSucceeded(plTextureLockRect(t, l, &r, nullptr, PL_LOCK_READONLY))) plTextureUnlockRect(t, l);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  fuzzDeviceStart();
  FuzzInput input;
  // The one texture name every input is found under (sealed in this input).
  static const std::vector<uint8_t> bundleBytes = txbWrite({.textures = {{.name = "T.GBX"}}});
  const auto bundle = fuzzRelocated(bundleBytes);
  const KY_TEX_NAMES* list = kyTexBundleList(bundle->as<KY_TXB>());
  if (!list) __builtin_trap();  // the fixture must load
  // The image as the last member of an archive: nothing readable follows it.
  const std::vector<uint8_t> archiveBytes = kybWrite({.members = {{.name = "T.GBX", .data = {data, data + size}}}});
  FuzzRegionCopy archive(archiveBytes.data(), archiveBytes.size());
  if (kyArchiveRelocate(archive.as<KY_ARCHIVE>(), archive.size()) != 1) return 0;
  alignas(64) static uint8_t memory[qxTexListSize(1)];
  QX_TEXLIST* texList = nullptr;
  qxTexListInit(&texList, 1, memory);
  kyTexListLoad(texList, list, nullptr, archive.as<KY_ARCHIVE>());
  fuzzRenderPass();
  readLevels(qxTexInfoTexture(&texList->entries[0]));
  kyTexListRelease(texList);
  fuzzRenderPass();
  return 0;
}
