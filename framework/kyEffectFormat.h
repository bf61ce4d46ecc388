// "KYE" effect data: a header and a tree of nodes, all offsets counted from
// the first byte of the block, little-endian. Relocation (kyEffectRelocate)
// turns the offsets into 32-bit region positions in place (framework/kyRel32.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/kyRel32.h"

constexpr char kKyeTag[3] = {'K', 'Y', 'E'};
// Deepest child nesting relocation accepts (the root chain is depth 1).
constexpr int kKyeMaxDepth = 32;
// Parameters of every kind start here.
constexpr uint32_t kKyeNodeHeadBytes = 32;

// Node classes (high byte of the kind word).
enum : uint32_t {
  KY_EFFECT_CLASS_EMITTER = 1,
  KY_EFFECT_CLASS_GROUP = 2,
  KY_EFFECT_CLASS_MODIFIER = 3,
};

// Node flags read by the effect system itself.
enum : uint32_t {
  KY_EFFECT_NODE_NO_MOVE = 0x4000000,  // not moved by kyEffectSetPosition
  KY_EFFECT_NODE_NO_TURN = 0x8000000,  // not turned by kyEffectSetRotation
};

// The header as stored.
struct KYE_FILE_HEADER {
  uint8_t mark;        // "!" once relocated
  char tag[3];         // "KYE"
  uint8_t unused[8];
  uint32_t rootOffset; // first root node; 0 for none
  uint8_t defaults[32];  // copied into every instance
};
static_assert(sizeof(KYE_FILE_HEADER) == 48);

// The common node head as stored.
struct KYE_FILE_NODE {
  uint16_t unused0;
  uint16_t kind;        // class << 8 | kind number
  uint32_t flags;
  uint8_t unused1[12];
  uint32_t childOffset;   // 0 for none
  uint32_t siblingOffset; // 0 for none
  uint32_t dataOffset;    // 0 for none
};
static_assert(sizeof(KYE_FILE_NODE) == kKyeNodeHeadBytes);

struct KY_EFFECT_NODE;

// The header in memory after relocation.
struct KY_EFFECT_DATA {
  uint8_t mark;
  char tag[3];
  uint8_t unused[8];
  Rel32<KY_EFFECT_NODE> root;
  uint8_t defaults[32];
};
static_assert(sizeof(KY_EFFECT_DATA) == sizeof(KYE_FILE_HEADER));

// A node in memory after relocation. Parameters follow at offset 32.
struct KY_EFFECT_NODE {
  uint16_t unused0;
  uint16_t kind;
  uint32_t flags;
  // Relocation stores here (in bytes the file leaves unread) the number of
  // bytes from the node's start to the end of its block, so every kind can
  // bound its parameter reads; nodes are never trusted to be long enough.
  uint32_t span;
  uint8_t unused1[8];
  Rel32<KY_EFFECT_NODE> child;
  Rel32<KY_EFFECT_NODE> sibling;
  Rel32<uint8_t> data;  // carried, not read by the effect code

  uint32_t nodeClass() const { return kind >> 8; }
  uint32_t kindNumber() const { return kind & 0xFF; }
  // Parameter float at byte offset off from the node start (0 past the span).
  float f(uint32_t off) const;
  int32_t i32(uint32_t off) const;
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); }
};
static_assert(sizeof(KY_EFFECT_NODE) == kKyeNodeHeadBytes);
static_assert(offsetof(KY_EFFECT_NODE, child) == offsetof(KYE_FILE_NODE, childOffset));
static_assert(offsetof(KY_EFFECT_NODE, span) == 8);

// Emitter node parameters (class 1): byte offsets from the node start.
enum : uint32_t {
  KYE_EMIT_OFFSET = 32,    // x, y, z, w
  KYE_EMIT_ROTATION = 48,  // quaternion x, y, z, w
  KYE_EMIT_SPEED_FACTOR = 64,
  KYE_EMIT_LIFE = 68,      // frames; -1 none
  KYE_EMIT_DELAY = 72,
  KYE_EMIT_DIST_MIN = 76,
  KYE_EMIT_DIST_RANGE = 80,
  KYE_EMIT_SPEED_MIN = 84,
  KYE_EMIT_SPEED_RANGE = 88,
  KYE_EMIT_LIMIT = 92,     // float; -1 emits nothing
  KYE_EMIT_RATE = 96,      // per frame, into each child record
  KYE_EMIT_A = 100,        // cone angle / width / spread angle
  KYE_EMIT_A_SPEED = 104,
  KYE_EMIT_B = 108,        // depth / circle radius
  KYE_EMIT_B_SPEED = 112,
  KYE_EMIT_NODE_BYTES = 116,
};
// Modifier node parameters (class 3).
enum : uint32_t {
  KYE_MOD_VECTOR = 32,   // x, y, z, w
  KYE_MOD_STRENGTH = 48, // kind 3: axis x, y, z, w at 48-60
  KYE_MOD_EXPONENT = 52,
  KYE_MOD_NODE_BYTES = 64,
};
// Emitter and modifier node flags.
enum : uint32_t {
  KYE_RECT_EDGES = 1,      // kind 2
  KYE_CIRCLE_RIM = 1,      // kind 3
  KYE_CIRCLE_EVEN = 2,     // kind 3, with KYE_CIRCLE_RIM
  KYE_MOD_RELATIVE = 1,    // point relative to the instance position
  KYE_MOD_TURNED = 2,      // direction turned by the instance rotation
};
