/*
 * Builds node trees in memory and serialises them to one byte vector. The builders fill each
 * node's parameters by byte offset from the node start, and kyeWrite puts a 48-byte header before
 * the nodes. writeChain then recurses through children before moving to the next sibling, patching
 * links into words it first wrote as zero.
 */
#include "tests/support/writers/graphics/kyeWriter.h"

#include <cstring>

#include "tests/support/writers/common/byteWriter.h"

namespace {

// Offsets count from the node start, so at must be 32 or more: offset 72 lands at params[40]. A
// gap opened by growing is zero-filled.
void put(std::vector<uint8_t>& params, uint32_t at, const void* v, uint32_t n) {
  uint32_t i = at - 32;
  if (params.size() < i + n) params.resize(i + n, 0);
  std::memcpy(params.data() + i, v, n);
}

// Writes the chain and returns the first node's offset (0 for none).
uint32_t writeChain(ByteWriter& w, const std::vector<KyeNode>& chain) {
  // Zero can mean no node because the block's header occupies offset 0; the first root lands at
  // 48.
  uint32_t first = 0, prev = 0;
  for (const KyeNode& n : chain) {
    w.alignTo(4);
    uint32_t at = static_cast<uint32_t>(w.size());
    w.u16(0);
    w.u16(n.kind);
    w.u32(n.flags);
    w.zeros(12);
    w.u32(0);  // child
    w.u32(0);  // sibling
    w.u32(0);  // data
    w.raw(n.params.data(), n.params.size());
    uint32_t child = writeChain(w, n.children);
    // The children are already written here, so the next sibling starts after the whole subtree.
    w.put32(at + 20, child);
    if (prev) w.put32(prev + 24, at); else first = at;
    prev = at;
  }
  return first;
}

}  // namespace

KyeNode& KyeNode::f(uint32_t at, float v) {
  put(params, at, &v, 4);
  return *this;
}
KyeNode& KyeNode::i32(uint32_t at, int32_t v) {
  put(params, at, &v, 4);
  return *this;
}
KyeNode& KyeNode::i16(uint32_t at, int16_t v) {
  put(params, at, &v, 2);
  return *this;
}

KyeNode kyeEmitter(int kind, const KyeEmitterParams& p, uint32_t flags) {
  KyeNode n;
  n.kind = static_cast<uint16_t>(0x100 | kind);
  n.flags = flags;
  const float v[] = {p.offset[0], p.offset[1], p.offset[2], p.offset[3], p.rotation[0], p.rotation[1],
                     p.rotation[2], p.rotation[3], p.speedFactor, p.life, p.delay, p.distMin,
                     p.distRange, p.speedMin, p.speedRange, p.limit, p.rate, p.a, p.aSpeed, p.b, p.bSpeed};
  // Array order fixes the layout: 21 floats fill bytes 32 to 115, with a at 100.
  for (uint32_t i = 0; i < sizeof v / 4; ++i) n.f(32 + 4 * i, v[i]);
  return n;
}

KyeNode kyeModifier(int kind, const KyeModifierParams& p, uint32_t flags) {
  KyeNode n;
  n.kind = static_cast<uint16_t>(0x300 | kind);
  n.flags = flags;
  const float v[] = {p.vector[0], p.vector[1], p.vector[2], p.vector[3], p.strength, p.exponent, p.axisZ, p.axisW};
  for (uint32_t i = 0; i < 8; ++i) n.f(32 + 4 * i, v[i]);
  return n;
}

KyeNode kyeGroup(int kind, uint32_t size, uint32_t flags) {
  KyeNode n;
  n.kind = static_cast<uint16_t>(0x200 | kind);
  n.flags = flags;
  n.params.assign(size, 0);
  return n;
}

// The setters return a reference to the temporary group, which is copied out before it dies.
KyeNode kyeBillboardGroup(float life) {
  return kyeGroup(0, 132)
      .f(72, life)
      .f(80, 1.0f)
      .f(88, 2.0f)
      .f(92, 2.0f)
      .f(96, 3.0f)
      .f(100, 3.0f)
      .i32(116, -1)
      .i32(120, -1);
}

std::vector<uint8_t> kyeWrite(const std::vector<KyeNode>& roots, const uint8_t* defaults) {
  ByteWriter w;
  w.u8('#');
  w.text("KYE", 3);
  w.zeros(8);
  w.u32(0);
  if (defaults) w.raw(defaults, 32); else w.zeros(32);
  w.put32(12, writeChain(w, roots));
  return w.bytes;
}
