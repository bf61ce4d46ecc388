// The player's model node callbacks: once per posed draw of a model they
// copy the node matrices that game code reads later (the cart, the held
// item, the co-op hands, the partner's tail, the rival's nodes) and place
// the feet on sloped ground. They run on the render thread.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct GM_PLY_WORK;
struct QX_OBJECT;

// The per-kind node numbers.
struct GM_PLY_NODE_TABLE {
  uint16_t minNodes;  // the model needs this many nodes for the foot placement
  uint16_t root;
  uint16_t leg[2][4];  // per leg: hip, knee, ankle, foot
  uint16_t hand[2];
};
const GM_PLY_NODE_TABLE& gmPlyNodeTable(int32_t kind);

// arg: the player. The late set's callback (stages 28 and up) copies the
// cart, the held item and the rival's nodes only.
void gmPlyNodeCallback(KY_MATRIX* palette, const QX_OBJECT* obj, void* ply);
void gmPlyNodeCallbackKv1(KY_MATRIX* palette, const QX_OBJECT* obj, void* ply);

// The foot placement step (mode flags 0x30, on ground, a model of at least
// the kind's node count): lowers the root by the larger foot gap / 3.2 and
// bends each leg so that its foot reaches the ground; while returning (mode
// 0x20) only lowers the root by the stored value.
void gmPlyFootPlant(KY_MATRIX* palette, const QX_OBJECT* obj, GM_PLY_WORK* ply);
