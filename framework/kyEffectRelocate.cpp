// Relocation of "KYE" effect data.
//
// The node offsets come from a file, so nothing is written before the whole
// tree has been checked: the block is 4-byte aligned, every node head lies
// inside the block, no node is reached twice (which also refuses cycles),
// nesting stays within kKyeMaxDepth, and a node of a known kind is long
// enough for what that kind reads. Only then are offsets turned into
// positions.
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/kyDataSeal.h"
#include "framework/kyDebug.h"
#include "framework/kyFileNames.h"
#include "framework/kyEffect_local.h"

namespace {

constexpr uint32_t kSealAt = 4;  // bytes 4-7 are not read by the format

uint32_t rd32(const uint8_t* b, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, b + at, 4);
  return v;
}

// Minimum bytes a node of this kind is read for; 32 for unknown kinds (they
// are skipped by creation, only their links are followed).
uint32_t nodeMinBytes(const uint8_t* head) {
  uint16_t kind;
  std::memcpy(&kind, head + 2, 2);
  uint32_t cls = kind >> 8, num = kind & 0xFF;
  if (cls == KY_EFFECT_CLASS_EMITTER && num < kKyEffectEmitterKinds) return KYE_EMIT_NODE_BYTES;
  if (cls == KY_EFFECT_CLASS_MODIFIER && num < kKyEffectModifierKinds) return KYE_MOD_NODE_BYTES;
  if (cls == KY_EFFECT_CLASS_GROUP) {
    const KY_EFFECT_NODE* node = reinterpret_cast<const KY_EFFECT_NODE*>(head);
    if (const KY_EFFECT_PARTICLE_KIND* k = kyEffectParticleKindOf(node))
      return std::max(k->nodeBytes, kKyeNodeHeadBytes);
  }
  return kKyeNodeHeadBytes;
}

struct Walk {
  const uint8_t* block;
  uint32_t size;
  uint32_t maxNodes;
  std::vector<uint32_t> seen;
  const char* error = nullptr;

  // Checks the chain of siblings starting at off, and their children.
  bool chain(uint32_t off, int depth) {
    if (depth > kKyeMaxDepth) return fail("nodes nested too deep");
    while (off != 0) {
      if (off % 4 != 0 || off < sizeof(KYE_FILE_HEADER) || off > size - kKyeNodeHeadBytes)
        return fail("node offset outside the block");
      if (size - off < nodeMinBytes(block + off)) return fail("node shorter than its kind");
      if (seen.size() >= maxNodes) return fail("node chain loops");
      seen.push_back(off);
      uint32_t child = rd32(block, off + offsetof(KYE_FILE_NODE, childOffset));
      uint32_t data = rd32(block, off + offsetof(KYE_FILE_NODE, dataOffset));
      if (data >= size) return fail("data offset outside the block");
      if (child != 0 && !chain(child, depth + 1)) return false;
      off = rd32(block, off + offsetof(KYE_FILE_NODE, siblingOffset));
    }
    return true;
  }
  bool fail(const char* why) {
    error = why;
    return false;
  }
};

void relocateChain(uint8_t* block, uint32_t size, uint32_t off) {
  while (off != 0) {
    uint8_t* node = block + off;
    uint32_t child = rd32(node, offsetof(KYE_FILE_NODE, childOffset));
    uint32_t sibling = rd32(node, offsetof(KYE_FILE_NODE, siblingOffset));
    uint32_t data = rd32(node, offsetof(KYE_FILE_NODE, dataOffset));
    uint32_t span = size - off;
    std::memcpy(node + offsetof(KY_EFFECT_NODE, span), &span, 4);
    kyRelStore(node + offsetof(KYE_FILE_NODE, childOffset), child ? block + child : nullptr);
    kyRelStore(node + offsetof(KYE_FILE_NODE, siblingOffset), sibling ? block + sibling : nullptr);
    kyRelStore(node + offsetof(KYE_FILE_NODE, dataOffset), data ? block + data : nullptr);
    if (child) relocateChain(block, size, child);  // depth checked by the walk
    off = sibling;
  }
}

}  // namespace

namespace {

void refuseKye(const void* block, uint32_t size, const char* why) {
  char what[kKyFileDescribeMax];
  kyDebugPrintf("KYE: refused %s (%u bytes): %s\n", kyFileDescribe(block, size, what, sizeof what), size, why);
}

}  // namespace

int kyEffectRelocate(void* blockPtr, uint32_t size) {
  auto* block = static_cast<uint8_t*>(blockPtr);
  if (!block || size < 4 || std::memcmp(block + 1, kKyeTag, 3) != 0) return 0;
  if (size < sizeof(KYE_FILE_HEADER)) {
    refuseKye(blockPtr, size, "shorter than its header");
    return -1;
  }
  if (!plRegionContains(block) || !plRegionContains(block + size - 1)) {
    refuseKye(blockPtr, size, "outside the data region");
    return -1;
  }
  // Node records are read in place as 4-byte words: a block at an odd
  // address (an archive member stored there) cannot be used.
  if (reinterpret_cast<uintptr_t>(block) % 4 != 0) {
    refuseKye(blockPtr, size, "not 4-byte aligned");
    return -1;
  }
  Walk w{block, size, size / kKyeNodeHeadBytes, {}};
  uint32_t root = rd32(block, offsetof(KYE_FILE_HEADER, rootOffset));
  bool ok = w.chain(root, 1);
  if (ok) {
    // A node reached twice, or two nodes overlapping, would be relocated
    // twice or corrupt each other.
    std::sort(w.seen.begin(), w.seen.end());
    for (size_t i = 1; i < w.seen.size() && ok; ++i)
      if (w.seen[i] - w.seen[i - 1] < kKyeNodeHeadBytes) ok = w.fail("nodes shared or overlapping");
  }
  if (!ok) {
    refuseKye(blockPtr, size, w.error);
    return -1;
  }
  kyRelStore(block + offsetof(KYE_FILE_HEADER, rootOffset), root ? block + root : nullptr);
  relocateChain(block, size, root);
  // Creation trusts only data that this function relocated.
  const uint32_t seal = kyDataSeal(block);
  std::memcpy(block + kSealAt, &seal, 4);
  return 1;
}

bool kyEffectDataValid(const KY_EFFECT_DATA* data) {
  // Relocation refuses blocks at odd addresses, so such data is never valid.
  if (!data || reinterpret_cast<uintptr_t>(data) % 4 != 0) return false;
  if (data->mark != '!' || std::memcmp(data->tag, kKyeTag, 3) != 0) return false;
  uint32_t seal;
  std::memcpy(&seal, data->unused, 4);
  return seal == kyDataSeal(data);
}
