// "TXB" texture bundles as the loader hands them over: relocation, the
// bundle's texture-name list, and what a texture-list loader does with it:
// a texture list of its count laid out and every named texture looked up in
// the texture archive and made on the headless device, then released.
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "framework/kyTexList.h"
#include "framework/kyTxb.h"
#include "fuzz/fuzzSupport.h"
#include "graphics/qxTexture.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/media/gbixWriter.h"
#include "tests/support/writers/common/kybWriter.h"

namespace {

// Lists larger than this are not laid out by the harness.
constexpr int32_t kMaxTextures = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  fuzzDeviceStart();
  FuzzInput input;
  // The archive every name is looked up in: "A.DDS" and "B.GBX" exist.
  static const std::vector<uint8_t> textureBytes = kybWrite(
      {.members = {{.name = "A.DDS", .data = ddsWrite({.width = 8, .height = 4})},
                   {.name = "B.GBX", .data = gbixWrite({.pixelFormat = 6, .layout = 0x72}, gbixCountingRows(4, 4, 4, 1))}}});
  const auto textures = fuzzRelocated(textureBytes);
  const auto* archive = textures->as<KY_ARCHIVE>();
  FuzzRegionCopy block(data, size);
  // A refused bundle reaches the texture-list loader too (an archive lookup
  // finds it all the same): its list must not be given out.
  const bool relocated = kyDataRelocate(block.data(), block.size()) == 1;
  const auto* bundle = block.as<KY_TXB>();
  if (!relocated) {
    if (size < sizeof(KY_TXB)) return 0;  // the loader reads the head it is given
    if (kyTexBundleList(bundle)) __builtin_trap();
    return 0;
  }
  const KY_TEX_NAMES* names = kyTexBundleList(bundle);
  const int32_t count = kyTexBundleCount(bundle);
  if (!names || count <= 0 || count > kMaxTextures) return 0;
  void* memory = kyHeapAlloc(uint32_t(qxTexListSize(count)), 0);
  if (!memory) return 0;
  QX_TEXLIST* list = nullptr;
  qxTexListInit(&list, count, memory);
  kyTexListLoad(list, names, nullptr, archive);
  fuzzRenderPass();
  for (int32_t i = 0; i < list->count; ++i) qxTexInfoTexture(&list->entries[i]);
  kyTexListRelease(list);
  fuzzRenderPass();
  kyHeapFree(memory);
  return 0;
}
