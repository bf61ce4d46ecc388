// The "KYA" layout animation file as it lies in memory.
//
// Every offset field counts bytes from the start of the file, 0 meaning
// absent. Relocation (dmLayoutRelocate) turns each non-zero offset in place
// into the 32-bit position of its target in the data region (Rel32), so the
// records below describe the stored file and the relocated one alike.
//
// A file holds objects (trees of records linked by first child and next
// sibling) and tracks (chains of segments). A segment carries the quad's
// rectangle and up to five blocks of key-frame channels.
#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/kyRel32.h"

inline constexpr char kDmLayoutTag[3] = {'K', 'Y', 'A'};
inline constexpr uint8_t kDmLayoutRelocatedMark = '!';

struct DM_LAYOUT_OBJECT;
struct DM_LAYOUT_SEGMENT;

struct DM_LAYOUT_FILE {
  uint8_t mark;  // '!' once relocated; a stored file holds anything else
  char tag[3];   // "KYA"
  // Not used by the authoring side. Relocation writes the file's seal here
  // (framework/kyDataSeal.h), and the player trusts only a file that
  // carries it, so a file that arrives already marked "!" is never read as a
  // relocated one.
  uint32_t seal;
  uint32_t objectCount;
  uint32_t trackCount;
  Rel32<Rel32<DM_LAYOUT_OBJECT>> objects;  // objectCount entries
  Rel32<Rel32<DM_LAYOUT_SEGMENT>> tracks;  // trackCount entries: every segment, continuations too
  Rel32<Rel32<uint8_t>> objectExtra;       // optional, objectCount entries; relocated, not read
  Rel32<Rel32<uint8_t>> trackExtra;        // optional, trackCount entries; relocated, not read
};
static_assert(sizeof(DM_LAYOUT_FILE) == 32);

struct DM_LAYOUT_OBJECT {
  uint32_t word0;  // not read
  uint32_t id;     // its own index in the object table
  Rel32<DM_LAYOUT_OBJECT> child;
  Rel32<DM_LAYOUT_OBJECT> sibling;
  Rel32<uint8_t> extra;             // relocated, not read
  Rel32<DM_LAYOUT_SEGMENT> track;   // first segment of the track it shows; none: draws nothing
};
static_assert(sizeof(DM_LAYOUT_OBJECT) == 24);

// Interpolation kinds of a key; any other value holds the key's value.
enum : uint32_t { kDmKeyLinear = 1, kDmKeySpline = 2 };

struct DM_LAYOUT_KEY {
  uint32_t frame;
  uint32_t kind;
};
static_assert(sizeof(DM_LAYOUT_KEY) == 8);

struct DM_LAYOUT_CHANNEL {
  uint32_t keyCount;
  uint32_t length;  // frames
  Rel32<DM_LAYOUT_KEY> keys;
  Rel32<uint8_t> values;  // keyCount values of the channel's value size
};
static_assert(sizeof(DM_LAYOUT_CHANNEL) == 16);

// Blocks: a flag word (bit k: channel k loops) and their channels.
template <int N>
struct DM_LAYOUT_BLOCK {
  uint32_t flags;
  DM_LAYOUT_CHANNEL channel[N];
};
using DM_LAYOUT_BLOCK1 = DM_LAYOUT_BLOCK<1>;
using DM_LAYOUT_BLOCK2 = DM_LAYOUT_BLOCK<2>;
using DM_LAYOUT_BLOCK3 = DM_LAYOUT_BLOCK<3>;
static_assert(sizeof(DM_LAYOUT_BLOCK1) == 20 && sizeof(DM_LAYOUT_BLOCK2) == 36 && sizeof(DM_LAYOUT_BLOCK3) == 52);

// Flag bits of the child-transform block beyond the loop bits: a channel
// replaced by the quad's own values.
enum : uint32_t {
  kDmChildOwnScale = 0x8,    // first channel: the quad's scale and rotation
  kDmChildOwnPos = 0x10,     // second channel: the quad's pivot
  kDmChildOwnColour = 0x20,  // third channel: the quad's colour and tint
};

// Anchor word of a segment: bits 0-1 the horizontal mode, bit 4 the margin.
enum : uint32_t {
  kDmAnchorStretch = 0,
  kDmAnchorCentre = 1,
  kDmAnchorLeft = 2,
  kDmAnchorRight = 3,
  kDmAnchorModeMask = 0x3,
  kDmAnchorMargin = 0x10,
};

struct DM_LAYOUT_SEGMENT {
  uint32_t anchor;
  uint32_t trackId;  // its own index in the track table
  uint32_t length;   // frames
  uint32_t word12;   // not read
  float left, top, right, bottom;  // quad rectangle around the pivot
  Rel32<DM_LAYOUT_BLOCK2> transform;       // scale and rotation, position
  Rel32<DM_LAYOUT_BLOCK2> appearance;      // texture, colour
  Rel32<DM_LAYOUT_BLOCK3> childTransform;  // child scale and rotation, translation, colours
  Rel32<DM_LAYOUT_BLOCK1> extraA;          // values not read
  Rel32<DM_LAYOUT_BLOCK1> extraB;          // values nothing draws
  Rel32<DM_LAYOUT_SEGMENT> next;           // next segment of the track
};
static_assert(sizeof(DM_LAYOUT_SEGMENT) == 56);
static_assert(offsetof(DM_LAYOUT_SEGMENT, transform) == 32 && offsetof(DM_LAYOUT_SEGMENT, next) == 52);

// --- channel values ---------------------------------------------------------

struct DM_LAYOUT_VAL_SCALE {  // transform, first channel
  float scaleX, scaleY;
  float rotation;  // degrees
  float easeScale, easeRotation;
  uint32_t unused[3];
};
struct DM_LAYOUT_VAL_POS {  // transform, second channel; child translation
  float x, y, z;
  float ease;
};
struct DM_LAYOUT_VAL_TEX {  // appearance, first channel
  int32_t index;     // -1 untextured
  uint32_t address;  // bit 0 clamp in v, bit 1 clamp in u
  uint32_t unused;
  float ease;
  float u0, v0, u1, v1;
};
struct DM_LAYOUT_VAL_COLOUR {  // appearance, second channel; child colours
  uint32_t colour;  // 0xRRGGBBAA
  uint32_t tint;    // 0xRRGGBBAA, alpha the strength
  float easeColour, easeTint;
  int32_t blend;  // 2 multiplies with the target; not used by child colours
  uint32_t unused[3];
};
struct DM_LAYOUT_VAL_CHILD_SCALE {  // child transform, first channel
  float posScaleX, posScaleY;
  float sizeScaleX, sizeScaleY;
  float rotation;  // degrees
  float easePos, easeSize, easeRotation;
};
struct DM_LAYOUT_VAL_EXTRA {  // the one-channel blocks
  uint32_t flags, kind;
  float ease;
  uint32_t unused;
  float value[4];
};
static_assert(sizeof(DM_LAYOUT_VAL_SCALE) == 32 && sizeof(DM_LAYOUT_VAL_POS) == 16 &&
              sizeof(DM_LAYOUT_VAL_TEX) == 32 && sizeof(DM_LAYOUT_VAL_COLOUR) == 32 &&
              sizeof(DM_LAYOUT_VAL_CHILD_SCALE) == 32 && sizeof(DM_LAYOUT_VAL_EXTRA) == 32);
