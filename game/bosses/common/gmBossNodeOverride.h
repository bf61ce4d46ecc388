// Node overrides: matrices that replace or modify single node matrices of a
// posed model at draw time (a head that aims at the player while the body
// plays its motion). The owner fills a GM_BOSS_NODE_OVERRIDE on the game
// thread; each draw callback copies it into draw memory
// (gmBossNodeTableToModel) and the model's draw hook, gmBossNodeHookCopy,
// applies the copy on the render thread.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct GM_BOSS_NODE_TABLE;
struct GM_GMK_NODE;
struct GM_OBJ_WORK;
struct QX_OBJECT;

// Modes.
inline constexpr int32_t kGmBossOverrideReplace = 0;
inline constexpr int32_t kGmBossOverrideOnTop = 1;      // on top of the animated node
inline constexpr int32_t kGmBossOverrideBindSpace = 2;  // in the node's bind space
// Flags.
inline constexpr int32_t kGmBossOverrideKeepScale = 0x1;  // replace keeps the node's own scale
inline constexpr int32_t kGmBossOverrideRelative = 0x2;   // the matrix is relative to the parent node
inline constexpr int32_t kGmBossOverrideSlotParent = 0x4;  // the parent is the nearest ancestor with a slot

struct GM_BOSS_NODE_OVERRIDE_ENTRY {
  KY_MATRIX matrix;
  int32_t node;
  int32_t enabled;
  int32_t mode;
  int32_t flags;
};

struct GM_BOSS_NODE_OVERRIDE {
  uint16_t count;     // entries applied, from the first
  uint16_t capacity;  // entries allocated
  GM_BOSS_NODE_OVERRIDE_ENTRY* entries;
};

// The draw-memory copy: the count, then all capacity entries.
struct GM_BOSS_NODE_OVERRIDE_COPY {
  uint16_t count;
  uint16_t capacity;
  uint32_t pad[3];
  GM_BOSS_NODE_OVERRIDE_ENTRY entries[1];  // capacity of them
};

// count 0 and capacity zeroed entries from the framework heap (capacity 0
// when the heap has no room). gmBossNodeOverrideRelease frees them.
void gmBossNodeOverrideInit(GM_BOSS_NODE_OVERRIDE* table, uint16_t capacity);
void gmBossNodeOverrideRelease(GM_BOSS_NODE_OVERRIDE* table);

// At an object's release: its model's draw hook is taken off and overrides
// (when given) freed.
void gmBossNodeHookRelease(GM_OBJ_WORK* obj, GM_BOSS_NODE_OVERRIDE* overrides);
// The same, after the model's node tables are unhooked and table's entries
// freed.
void gmBossNodesRelease(GM_OBJ_WORK* obj, GM_BOSS_NODE_TABLE* table, GM_BOSS_NODE_OVERRIDE* overrides);

// Installs gmBossNodeHookCopy as the model's draw hook (its data comes with
// each frame's copy).
void gmBossNodeHookInstall(GM_OBJ_WORK* obj);
// When the model's draw hook is set: copies the table into draw memory and
// makes the copy the hook's data for this frame. The model drawing clears
// that data after every draw, so owners call this in every draw callback.
void gmBossNodeTableToModel(const GM_BOSS_NODE_OVERRIDE* table, GM_OBJ_WORK* obj);
// The draw hook: applies the copy's entries in order to the palette (one
// matrix per slot, under the view matrix). Entries that are disabled, or
// whose node or matrix slot lies outside the model, are skipped; nothing
// happens with null data.
void gmBossNodeHookCopy(KY_MATRIX* palette, const QX_OBJECT* obj, void* copy);
// gmBossNodeTableToModel for a gimmick's node list (each node replaces the
// model's own, as an enabled replace entry). At most 64 nodes are taken.
void gmBossNodeTableFromGmk(GM_OBJ_WORK* obj, const GM_GMK_NODE* nodes, uint16_t count);
