// Particle effects played from "KYE" data: instances, their emitter and
// particle-group records, the fixed pools they come from, the per-frame step
// and the draw entry points.
//
// Every record comes from one of four fixed pools that live for the whole
// run (128 instances, 1024 links, 1024 emitter records, 2560 particle
// blocks), so nothing is allocated while effects play. Times count frames
// (they advance by the time scale each step); speeds are per second (they
// move by the frame step). Everything runs on the game thread except
// kyEffectDrawNow, which draws a capture made on the game thread.
#pragma once
#include <cstdint>

#include "framework/kyEffectFormat.h"
#include "framework/kyMatrix.h"

struct QX_TEXLIST;
struct QX_OBJECT;
struct KY_EFFECT;
struct KY_EFFECT_EMITTER;

constexpr int kKyEffectInstances = 128;
constexpr int kKyEffectLinks = 1024;
constexpr int kKyEffectEmitters = 1024;
constexpr int kKyEffectParticles = 2560;

// Words of a particle block after the common head, for the particle kinds'
// fields (the largest kind needs 19).
constexpr int kKyEffectParticleWords = 24;

// A particle, or the state record of an emitter (one block kind serves both).
struct KY_EFFECT_PARTICLE {
  KY_EFFECT_PARTICLE* next;
  KY_EFFECT_PARTICLE* prev;
  float time;      // frames; negative while the start delay runs
  uint32_t flags;  // KY_PARTICLE_* below
  float pos[4];
  float vel[4];    // units per second
  // Particle kinds: their own fields. Emitter states: rotation quaternion
  // (0-3) and the four kind values G1-G4 (4-7).
  union {
    float f[kKyEffectParticleWords];
    uint32_t u[kKyEffectParticleWords];
  } k;
};

enum : uint32_t {
  KY_PARTICLE_ANIM_HELD = 2,
  KY_PARTICLE_SPIN_REVERSED = 4,
  KY_PARTICLE_FLIP_H = 8,
  KY_PARTICLE_FLIP_V = 0x10,
};

// A sentinel pair: head.next is the first element (or &tail), tail.prev the
// last (or &head); elements are appended before the tail.
struct KY_EFFECT_PLIST {
  KY_EFFECT_PARTICLE* headNext;
  KY_EFFECT_PARTICLE* headPrev;  // always null
  KY_EFFECT_PARTICLE* tailNext;  // always null
  KY_EFFECT_PARTICLE* tailPrev;
  KY_EFFECT_PARTICLE* head() { return reinterpret_cast<KY_EFFECT_PARTICLE*>(&headNext); }
  KY_EFFECT_PARTICLE* tail() { return reinterpret_cast<KY_EFFECT_PARTICLE*>(&tailNext); }
};
struct KY_EFFECT_ELIST {
  KY_EFFECT_EMITTER* headNext;
  KY_EFFECT_EMITTER* headPrev;
  KY_EFFECT_EMITTER* tailNext;
  KY_EFFECT_EMITTER* tailPrev;
  KY_EFFECT_EMITTER* head() { return reinterpret_cast<KY_EFFECT_EMITTER*>(&headNext); }
  KY_EFFECT_EMITTER* tail() { return reinterpret_cast<KY_EFFECT_EMITTER*>(&tailNext); }
};

enum : uint32_t {
  KY_EMITTER_TOP = 0x2000,       // made for a root node (or its follow-up group)
  KY_EMITTER_STOPPING = 0x4000,  // dies once it holds no particles
  KY_EMITTER_DEAD = 0x8000,      // freed at the end of the step
};

// One record per node taking part in an instance: an emitter or a particle
// group. next/prev come first so the record can sit in a sentinel list.
struct KY_EFFECT_EMITTER {
  KY_EFFECT_EMITTER* next;  // in the parent record's child list
  KY_EFFECT_EMITTER* prev;
  uint32_t flags;
  float accumulator;        // emission, kept per child record by its parent
  int32_t count;            // emissions due so far (also when the limit blocked)
  KY_EFFECT* instance;
  const KY_EFFECT_NODE* node;
  KY_EFFECT_EMITTER* parent;
  KY_EFFECT_EMITTER* followUp;  // group given a particle when one of ours dies
  KY_EFFECT_PARTICLE* state;    // class-1 records only
  KY_EFFECT_ELIST children;
  int32_t childCount;
  KY_EFFECT_PLIST pending;      // time still below 0
  KY_EFFECT_PLIST live;
  int16_t pendingCount;
  int16_t liveCount;
  QX_TEXLIST* texList;          // written by the draw entry points
  int32_t immediate;            // 1 inside kyEffectDrawNow
  uint32_t immediateA, immediateB;
};

struct KY_EFFECT_LINK {
  KY_EFFECT_LINK* next;
  KY_EFFECT_LINK* prev;
  KY_EFFECT_EMITTER* record;
};

struct KY_EFFECT {
  KY_EFFECT* next;  // global instance list, ascending order key
  KY_EFFECT* prev;
  uint32_t user;
  int32_t order;
  float pos[4];
  float rot[4];     // quaternion x, y, z, w
  uint8_t defaults[32];  // from the data
  int32_t fade;     // 256: colour alpha × fade >> 8
  float scale;
  QX_OBJECT* model;      // drawn by model particles
  KY_EFFECT_LINK* firstLink;
  KY_EFFECT_LINK* lastLink;
  int32_t recordCount;   // linked records; -1 released
  uint32_t quadKey;
  uint32_t modelKey;
  int32_t isNew;         // 1 until the first kyEffectUpdate
};

// Handed to every emitter and particle initialiser.
struct KY_EFFECT_SPAWN {
  KY_EFFECT* instance;
  KY_EFFECT_EMITTER* parent;   // receives the new record; null at the top
  const KY_EFFECT_NODE* node;
  void* record;                // the new record, set by the maker
  const float* origin;         // 4 floats each
  const float* baseVel;
  const float* position;
  const float* direction;
};

// One row per particle kind (node kinds 0x200 + n). Rows whose init is null
// are unknown kinds: creation skips their groups.
struct KY_EFFECT_PARTICLE_KIND {
  // Fills the new particle (spawn->record). Must not read past node->span.
  void (*init)(KY_EFFECT_SPAWN* spawn);
  // One step over the live list; frees the particles whose life ended with
  // kyEffectParticleKill.
  void (*update)(KY_EFFECT_EMITTER* group);
  // Draws the live particles (called only when there are some). Reads
  // group->immediate to record (0) or draw at once (1).
  void (*draw)(KY_EFFECT_EMITTER* group);
  // Smallest node size in bytes the kind reads; relocation refuses shorter.
  uint32_t nodeBytes;
};
constexpr int kKyEffectParticleKindMax = 8;
// Installs the particle kind rows (copied; count at most
// kKyEffectParticleKindMax). Called once at start-up by the particle code.
void kyEffectParticleKindsSet(const KY_EFFECT_PARTICLE_KIND* rows, int count);

// --- life cycle ---------------------------------------------------------
void kyEffectInit();
void kyEffectReset();
// Null when the instance pool is empty, when the data is not relocated
// "KYE", or when the records of the root nodes do not fit the pools (then
// nothing is left taken).
KY_EFFECT* kyEffectCreate(const KY_EFFECT_DATA* data, uint32_t user, int32_t order);
void kyEffectUpdate(KY_EFFECT* effect);
void kyEffectStop(KY_EFFECT* effect);
void kyEffectRelease(KY_EFFECT* effect);
void kyEffectCollect();

void kyEffectSetPosition(KY_EFFECT* effect, float x, float y, float z, float w);
void kyEffectSetRotation(KY_EFFECT* effect, const float* q, int combine);
void kyEffectSetRotationXYZ(KY_EFFECT* effect, int16_t ax, int16_t ay, int16_t az);
void kyEffectRotate(KY_EFFECT* effect, const float* q);

KY_EFFECT* kyEffectSetDraw(KY_EFFECT* effect, QX_OBJECT* model, uint32_t modelKey);
// Records draw commands for every particle group with live particles.
void kyEffectDraw(KY_EFFECT* effect, QX_TEXLIST* texList, uint32_t key);

// A copy of an instance's drawable records, made on the game thread in frame
// draw memory, that the render thread can draw while the game thread steps
// the instance on. Null when the switch is off, nothing is live or draw
// memory is short.
struct KY_EFFECT_CAPTURE;
KY_EFFECT_CAPTURE* kyEffectCapture(const KY_EFFECT* effect);
// Draws a capture at once (render thread, from a draw callback).
void kyEffectDrawNow(KY_EFFECT_CAPTURE* capture, QX_TEXLIST* texList, uint32_t a, uint32_t b);

// View record of the calling thread (render thread or game thread).
struct KY_EFFECT_VIEW {
  KY_MATRIX view;
  float eye[4];
};
void kyEffectSetView(const KY_MATRIX* view);
void kyEffectSetEye(const float* eye);
const KY_EFFECT_VIEW* kyEffectView();

void kyEffectSetTimeStep(float scale, int divisor);
float kyEffectTimeScale();
float kyEffectFrameStep();
void kyEffectEnable(int on);

// --- for the particle kinds ---------------------------------------------
// A new particle for group (from its node), as a dying particle's follow-up
// or an emission; null when the particle pool is empty (the particle is
// dropped).
KY_EFFECT_PARTICLE* kyEffectParticleNew(KY_EFFECT_SPAWN* spawn);
// Unlinks p from group's live list and gives it back.
void kyEffectParticleKill(KY_EFFECT_EMITTER* group, KY_EFFECT_PARTICLE* p);
// r = rand() / 32768 in [0, 1).
float kyEffectRand();
// 16-bit-angle sine and cosine as the effect code uses them.
void kyEffectSinCos(int32_t angle, float* s, float* c);

// --- relocation and inspection -----------------------------------------
// The "KYE" relocation function: 1 relocated, 0 not "KYE" or already done,
// -1 refused (a block not 4-byte aligned, an offset outside the block, a
// node shared, a cycle, nesting beyond kKyeMaxDepth, or a known kind's node
// shorter than it reads); a refused block is left unchanged.
int kyEffectRelocate(void* block, uint32_t size);

struct KY_EFFECT_POOL_STATS {
  int instances, links, emitters, particles;  // blocks in use
};
KY_EFFECT_POOL_STATS kyEffectPoolStats();
// Head of the instance list (null when empty), for walks in tests and tools.
KY_EFFECT* kyEffectFirst();
