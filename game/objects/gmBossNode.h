// Node tables hung on a model instance: every time the model is posed for
// drawing, each table records the world matrix of each of its nodes, so game
// code can read node positions and rotations. The bosses call these down;
// model node tracking (GM_SNM_SYS) stands on them.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct GM_OBJ_WORK;
struct KY_MOTION;
struct QX_OBJECT;
struct GM_BOSS_NODE_TABLE;

using GM_BOSS_NODE_UPDATE = void (*)(KY_MOTION* motion, QX_OBJECT* obj, void* data);

// One table entry: the node id and its world matrix as of the last posed
// frame. An id outside the model reads as a zero matrix, as does an entry
// not posed yet.
struct GM_BOSS_NODE_ENTRY {
  int32_t node;
  KY_MATRIX world;
};

// Whether the entry holds a node's matrix (a posed node's last row ends in
// 1; the zero matrix of a node outside the model or not yet posed in 0).
inline bool gmBossNodeEntryKnown(const GM_BOSS_NODE_ENTRY& e) { return e.world.m[15] != 0.0f; }

struct GM_BOSS_NODE_TABLE {
  GM_BOSS_NODE_TABLE* next;
  void* prev;
  GM_BOSS_NODE_UPDATE update;  // null ends every walk (the list's sentinel)
  void* data;
  uint16_t count;
  uint16_t capacity;
  GM_BOSS_NODE_ENTRY* entries;
};

// The list head: its first link, and the sentinel whose null callback ends
// every walk.
struct GM_BOSS_NODE_LIST {
  GM_BOSS_NODE_TABLE* first;
  GM_BOSS_NODE_TABLE sentinel;
};

void gmBossNodeListInit(GM_BOSS_NODE_LIST* list, GM_OBJ_WORK* obj);
// Appends a table before the sentinel.
void gmBossNodeListAdd(GM_BOSS_NODE_LIST* list, GM_BOSS_NODE_TABLE* table);
void gmBossNodeListRelease(GM_OBJ_WORK* obj);
void gmBossNodeTableInit(GM_BOSS_NODE_TABLE* table, uint16_t capacity);
void gmBossNodeListRun(KY_MOTION* motion, QX_OBJECT* obj, void* list);
