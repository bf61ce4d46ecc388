// The player's model node callbacks: once per posed draw of a model they
// copy the node matrices that game code reads later (the cart, the held
// item, the co-op hands, the partner's tail, the rival's nodes) and place
// the feet on sloped ground. They run on the game thread, from the model's
// node hook right after the motion step, over the model's palette in world
// space; the draw takes the placed feet from a copy of that palette, so the
// render thread changes nothing the game reads.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct GM_MODEL;
struct GM_PLY_WORK;
struct KY_MOTION;
struct QX_OBJECT;

// The per-kind node numbers.
struct GM_PLY_NODE_TABLE {
  uint16_t minNodes;  // the model needs this many nodes for the foot placement
  uint16_t root;
  uint16_t leg[2][4];  // per leg: hip, knee, ankle, foot
  uint16_t hand[2];
};
const GM_PLY_NODE_TABLE& gmPlyNodeTable(int32_t kind);

// The passes over a palette in world space (node matrices without the
// view); arg: the player. The late set's callback (stages 28 and up) copies
// the cart, the held item and the rival's nodes only.
void gmPlyNodeCallback(KY_MATRIX* palette, const QX_OBJECT* obj, void* ply);
void gmPlyNodeCallbackKv1(KY_MATRIX* palette, const QX_OBJECT* obj, void* ply);
// The model's node hooks (game thread, inside gmModelDraw): the posed
// palette on top of the model's placement, the pass above over it, and the
// drawn model's draw-hook data: a copy of the palette when the feet were
// placed, else none.
void gmPlyNodeHook(KY_MOTION* motion, QX_OBJECT* obj, void* ply);
void gmPlyNodeHookKv1(KY_MOTION* motion, QX_OBJECT* obj, void* ply);
// Installs the node hook of the stage set (the late set's from stage 28) with
// the player as its data, and the palette copy's draw hook.
void gmPlyNodesInstall(GM_MODEL* model, GM_PLY_WORK* p, bool lateSet);

// The foot placement step (mode flags 0x30, on ground, a model of at least
// the kind's node count): lowers the root by the larger foot gap / 3.2 and
// bends each leg so that its foot reaches the ground; while returning (mode
// 0x20) only lowers the root by the stored value. 1 when it changed the
// palette.
int gmPlyFootPlant(KY_MATRIX* palette, const QX_OBJECT* obj, GM_PLY_WORK* ply);
