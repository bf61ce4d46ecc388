// Writer of "KYE" effect data: a header and node trees laid out in pre-order
// (a node, then its children, then its next sibling), offsets from the block
// start.
#pragma once
#include <cstdint>
#include <vector>

// Parameters of an emitter node (class 1), bytes 32-115.
struct KyeEmitterParams {
  float offset[4] = {0, 0, 0, 1};
  float rotation[4] = {0, 0, 0, 1};
  float speedFactor = 0;
  float life = -1;
  float delay = 0;
  float distMin = 0, distRange = 0;
  float speedMin = 0, speedRange = 0;
  float limit = 100;
  float rate = 1;
  float a = 0, aSpeed = 0;  // cone angle / width / spread angle
  float b = 0, bSpeed = 0;  // depth / circle radius
};

// Parameters of a modifier node (class 3), bytes 32-63.
struct KyeModifierParams {
  float vector[4] = {0, 0, 0, 1};
  float strength = 0;
  float exponent = 0;   // kind 2
  float axisZ = 0, axisW = 0;  // kind 3: the axis is strength, exponent, axisZ, axisW
};

struct KyeNode {
  uint16_t kind = 0;   // class << 8 | kind number
  uint32_t flags = 0;
  std::vector<uint8_t> params;  // bytes from offset 32
  std::vector<KyeNode> children;

  // Float at byte offset at from the node start (grows params as needed).
  KyeNode& f(uint32_t at, float v);
  KyeNode& i32(uint32_t at, int32_t v);
  KyeNode& i16(uint32_t at, int16_t v);
  KyeNode& child(KyeNode c) {
    children.push_back(std::move(c));
    return *this;
  }
};

KyeNode kyeEmitter(int kind, const KyeEmitterParams& p, uint32_t flags = 0);
KyeNode kyeModifier(int kind, const KyeModifierParams& p, uint32_t flags = 0);
// A particle group of kind number kind with size bytes of parameters after
// the head (zero), to be filled with f/i32/i16.
KyeNode kyeGroup(int kind, uint32_t size, uint32_t flags = 0);
// A plain billboard group (kind 0): size 1, width 2, height 3, opaque white;
// each particle lives `life` frames (negative: for ever).
KyeNode kyeBillboardGroup(float life);

// The whole block. defaults are the 32 instance default bytes.
std::vector<uint8_t> kyeWrite(const std::vector<KyeNode>& roots, const uint8_t* defaults = nullptr);
