// Model node tracking: an object asks for the world matrix of a node of its
// model by node number; the first request registers the node, and the matrix
// is captured every time the model is posed for drawing.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"
#include "game/objects/gmBossNode.h"

struct GM_OBJ_WORK;

struct GM_SNM_SYS {
  char tag[8];  // "SNM SYS" while set up
  int32_t capacity;
  int32_t second;
  GM_BOSS_NODE_LIST list;
  GM_BOSS_NODE_TABLE table;
  GM_OBJ_WORK* owner;
};

void gmSnmInit(GM_SNM_SYS* rec, GM_OBJ_WORK* owner, int32_t capacity);
// The node's world matrix, registering the node on first use. Any node
// number of the model may be asked for (a node the model lacks reads as a
// zero matrix once posed); a negative one, or one more than the capacity
// holds, is refused: it reads as a zero matrix.
const KY_MATRIX* gmSnmNode(GM_SNM_SYS* rec, int32_t node);
// The table entry of the node, registering it on first use; -1 when refused.
int32_t gmSnmEntry(GM_SNM_SYS* rec, int32_t node);
void gmSnmRelease(GM_SNM_SYS* rec);
