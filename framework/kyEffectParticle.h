// Particle kinds of effect groups: birth, one step and the drawing of the
// five kinds (node kinds 0x200-0x204). The effect system owns the pools,
// the lists and the group records; it hands each kind the particle record,
// the group's node and the instance values the kind reads.
//
// Kinds 0-3 draw quads into one 3D primitive batch per group; kind 4 draws
// the instance's model once per particle.
#pragma once
#include <cstdint>

#include "framework/kyEffect.h"
#include "framework/kyMatrix.h"


constexpr int kKyParticleKindCount = 5;

// Node flags of particle groups.
enum : uint32_t {
  kKyPnBlend = 0x1,
  kKyPnAlphaTest = 0x2,
  kKyPnRandomSpin = 0x4,      // kind 1: random spin direction; 3, 4: random rotation
  kKyPnRandomAxis = 0x8,      // kinds 3, 4
  kKyPnTextured = 0x1000,
  kKyPnFixedRect = 0x2000,
  kKyPnScroll = 0x4000,
  kKyPnAnimate = 0x8000,
  kKyPnLoop = 0x10000,
  kKyPnRandomFlipH = 0x20000,
  kKyPnRandomFlipV = 0x40000,
  kKyPnRandomFrame = 0x80000,
  kKyPnFlipH = 0x100000,
  kKyPnFlipV = 0x200000,
  kKyPnDepthTest = 0x1000000,
  kKyPnNoDepthWrite = 0x2000000,
};

// The kind fields in the words behind a particle's common head
// (KY_EFFECT_PARTICLE::k). `lead` is the four words right after the velocity:
// the texture rectangle (left, top, right, bottom) of kinds 0-2 and the
// rotation quaternion (x, y, z, w) of kinds 3 and 4; the effect system's
// rotation calls write these words whatever the kind, as the game does.
struct KY_PARTICLE_BODY {
  float lead[4];
  float axis[4];  // kinds 3, 4: spin axis x, y, z and spin speed
  union {
    float rect[4];   // kind 3's texture rectangle
    float scale[4];  // kind 4: x, y, z and the fourth value
  };
  union {
    float width;
    float nearWidth;  // kind 2
  };
  union {
    float height;
    float farWidth;  // kind 2
  };
  union {
    float size;
    float length;  // kind 2
  };
  uint32_t zero;
  uint8_t color[4];   // red, green, blue, alpha (kind 2: near colour)
  uint8_t color2[4];  // kind 2: far colour
  union {
    float spin;  // kind 1, radians
    float texU;  // kind 4: texture offset
  };
  union {
    float spinSpeed;
    float texV;
  };
  float frameTime;
  int32_t frameIndex;
};
static_assert(sizeof(KY_PARTICLE_BODY) <= sizeof(KY_EFFECT_PARTICLE::k), "kind fields fit the particle block");

inline KY_PARTICLE_BODY* kyParticleBody(KY_EFFECT_PARTICLE* p) {
  return reinterpret_cast<KY_PARTICLE_BODY*>(p->k.f);
}
inline const KY_PARTICLE_BODY* kyParticleBody(const KY_EFFECT_PARTICLE* p) {
  return reinterpret_cast<const KY_PARTICLE_BODY*>(p->k.f);
}

// The group's node: its bytes from the node start to the end of the effect
// data block, so every read can be bounded.
struct KY_PARTICLE_NODE {
  const uint8_t* bytes;
  uint32_t size;
};
inline KY_PARTICLE_NODE kyParticleNodeOf(const KY_EFFECT_NODE* node) { return {node->bytes(), node->span}; }
// Smallest node each kind reads, frames not counted.
extern const uint32_t kKyParticleNodeBytes[kKyParticleKindCount];
// Flags of the head.
uint32_t kyParticleNodeFlags(const KY_PARTICLE_NODE& n);
// Frames of the node's animation that may be read: the frame count when it
// is above 0 and all its frames lie inside the node's bytes, else the number
// that do; 0 means no animation.
int32_t kyParticleFrameCount(int kind, const KY_PARTICLE_NODE& n);

// Birth context: origin offset O, base velocity V, position P, direction D
// (four floats each) and the instance's fade.
struct KY_PARTICLE_BIRTH {
  const float* origin;
  const float* velocity;
  const float* position;
  const float* direction;
  int32_t fade;
};
// Step values: time scale k, frame step h, instance scale s and fade a.
struct KY_PARTICLE_STEP {
  float timeScale;
  float frameStep;
  float scale;
  int32_t fade;
};

// The axis-angle quaternion of kinds 3 and 4 comes from the matrix stacks'
// quaternion helper, which takes its sine from the graphics library's table
// (start-up installs it). Until that helper is installed here the kinds use
// the effect system's own 16-bit-angle sine (kyEffectSinCos), which may
// differ from the table's in the last bits.
struct KY_PARTICLE_QUAT_HOOKS {
  // out = (axis × sin(angle / 2), cos(angle / 2)), angle in radians.
  void (*quatFromAxisAngle)(float* out, const float* axis, float angle);
};
void kyParticleQuatHooksSet(const KY_PARTICLE_QUAT_HOOKS& hooks);
const KY_PARTICLE_QUAT_HOOKS& kyParticleQuatHooks();

// Fills a zeroed particle. Unknown kinds leave it untouched and return 0.
int kyParticleBirth(int kind, KY_EFFECT_PARTICLE* p, const KY_PARTICLE_NODE& n, const KY_PARTICLE_BIRTH& b);
// One step of a live particle. Returns 1 when it dies in this step (the
// caller runs the death follow-up, then frees it), 0 otherwise and for
// unknown kinds.
int kyParticleStep(int kind, KY_EFFECT_PARTICLE* p, const KY_PARTICLE_NODE& n, const KY_PARTICLE_STEP& s);
// A particle born in the follow-up group takes over the dying one's looks
// when both nodes are of the same quad kind.
void kyParticleTakeOver(KY_EFFECT_PARTICLE* born, const KY_PARTICLE_NODE& bornNode, const KY_EFFECT_PARTICLE* dying,
                        const KY_PARTICLE_NODE& dyingNode);

// Per-colour lerp in integers: (a × 256 + (b - a) × (int)(t × 256)) >> 8.
void kyEffectLerpColor(uint8_t* out, const uint8_t* a, const uint8_t* b, float t);

// What drawing a group needs.
struct KY_PARTICLE_DRAW {
  const KY_MATRIX* view;  // the calling thread's view matrix
  const float* eye;       // its eye position
  QX_TEXLIST* texList;
  uint32_t quadKey;
  int32_t immediate;  // 1: draw now (render thread), words a and b
  uint32_t a, b;
  QX_OBJECT* model;   // kind 4
  uint32_t modelKey;
};
// Draws the `count` live particles of a group, `first` the first of them in
// list order. Returns 1 when something was drawn or recorded.
int kyParticleDraw(int kind, KY_EFFECT_PARTICLE* first, int32_t count, const KY_PARTICLE_NODE& n,
                   const KY_PARTICLE_DRAW& d);

// Installs the five kinds in the effect system's dispatch table.
void kyEffectParticleKindsInstall();
