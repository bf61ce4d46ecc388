// The special stage's effect pool: at most 64 effect nodes on top of the
// framework's effects, each tying one effect instance to a position, an end
// test the caller may give and a user pointer. Effects start by kind (0..13),
// which names an entry of the effect file (file slot 31); entry 1 of that
// file is an archive whose texture bundle the pool loads for drawing.
//
// The pool is one block (header, ring of free node pointers, nodes), made by
// the build list's shared step and freed by its take-down, so nothing is
// allocated per effect. The loop steps it from its world step and draws it
// from its draw state. Game thread only.
#pragma once
#include <cstdint>

#include "shell/aoTexList.h"

struct KY_EFFECT;
struct KY_EFFECT_DATA;

inline constexpr int32_t kSsEffectCapacity = 64;
inline constexpr int32_t kSsEffectKinds = 14;
// The file slot of the effect file and its texture archive entry.
inline constexpr int32_t kSsFileEffect = 31;
inline constexpr int32_t kSsEffectTexEntry = 1;
// Draw key of the nodes drawn with the camera's own view.
inline constexpr uint32_t kSsEffectKey = 24;
// The effect key counter: first key of a frame and the key it stops at.
inline constexpr uint32_t kSsEffectKeyFirst = 64;
inline constexpr uint32_t kSsEffectKeyLast = 128;

// Non-zero when the effect is to end; may move the position.
using SS_EFFECT_END_TEST = int32_t (*)(float* position, void* user);

struct SS_EFFECT_NODE {
  KY_EFFECT* instance;  // null once released
  SS_EFFECT_END_TEST endTest;
  void* user;
  float pos[3];
  int32_t spare;  // 0 on spawn
  // 0: the instance follows the node's position; 1: the instance stays at
  // the origin and is drawn through a view placed relative to the node.
  int32_t local;
  SS_EFFECT_NODE* prev;
  SS_EFFECT_NODE* next;
};

struct SS_EFFECT_POOL {
  int32_t capacity;
  int32_t live;
  int32_t highWater;
  SS_EFFECT_NODE* first;  // live list, spawn order
  SS_EFFECT_NODE* last;
  SS_EFFECT_NODE** ring;  // free node pointers
  SS_EFFECT_NODE* nodes;
  int32_t readPos;   // next node handed out
  int32_t writePos;  // where a freed node goes back
  const KY_EFFECT_DATA* data[kSsEffectKinds];
  AO_TEX_LIST tex;
};

// The pool while the special stage is built; null otherwise.
extern SS_EFFECT_POOL* ssEffectPoolInst;

// Resets the framework's effects, makes the pool (one heap block; without
// room it stays null) and fills the free ring.
void ssEffectPoolCreate();
// Frees the pool's block (ssEffectPoolRelease has ended the nodes).
void ssEffectPoolDelete();
// Frees every live node, first to last, and refills the free ring in node
// order.
void ssEffectPoolReset();

// The module's operations: the build reads the kinds' effect data from the
// effect file (a missing entry leaves its kind without data) and starts
// loading the textures of entry 1; built once that load has settled (loaded,
// or given up for want of a bundle). The release frees every node and
// queues the release of a loaded texture list; released once that has run.
void ssEffectPoolBuild();
int ssEffectPoolIsBuilt();
void ssEffectPoolRelease();
int ssEffectPoolIsReleased();

// The effect data of each kind's entry of the effect file.
int32_t ssEffectKindEntry(int32_t kind);
// The relocated effect data of an entry of the effect file; null without the
// file, the entry or its data.
const KY_EFFECT_DATA* ssEffectFileEntry(int32_t entry);

// Starts an effect of a kind at a copy of position: nothing when every node
// is live, for a kind outside 0..13 or one without data, or when the
// framework has no instance to give. The local variant draws through a view
// relative to the node.
void ssEffectSpawn(const float* position, int32_t kind, SS_EFFECT_END_TEST endTest, void* user);
void ssEffectSpawnLocal(const float* position, int32_t kind, SS_EFFECT_END_TEST endTest, void* user);

// One frame: end tests, moves and steps the instances, frees the nodes whose
// effect ended, then collects the released instances.
void ssEffectPoolUpdate();
// Records the live nodes' draws: normal nodes on key 24 with the camera's
// view; a local node on a key of the effect key counter, after a camera
// record (kind 1) of the camera moved by minus the node's position.
void ssEffectPoolDraw();

// The effect key counter shared by the pool, the ring effects and the
// course's effect drawing: restarted at 64 once per frame by the loop's draw
// state; each call hands out the next key, up to 128, which it keeps.
void ssEffectKeyReset();
uint32_t ssEffectKeyNext();

// The node and ring handling (internal; tests read the ring through the
// pool).
SS_EFFECT_NODE* ssEffectNodeAlloc(SS_EFFECT_POOL* pool);
void ssEffectNodeFree(SS_EFFECT_POOL* pool, SS_EFFECT_NODE* node);
