// Placement of objects at the nodes a node table recorded (a part hanging
// from an arm, a hit box on a claw, an effect at a muzzle): position, and
// optionally the node's rotation, from the entry's world matrix. Node
// matrices are in draw space, so a node's game position is (m12, -m13, m14).
// Values are those of the model's last posed frame.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct GM_OBJ_WORK;
struct GM_BOSS_NODE_TABLE;
struct GM_VEC3;

// The game position of entry i; false (out untouched) when i lies outside
// the table or the entry holds no node (outside the model, not posed yet).
// The placements below do nothing for such an entry: what follows the node
// keeps its own place.
bool gmBossNodePos(const GM_BOSS_NODE_TABLE* table, int32_t i, GM_VEC3* out);

// Position from entry i; with rotate the model takes the node's rotation
// through its extra matrix (display bit 0x1000000), without it the extra
// matrix is reset to identity and the bit cleared. With x, the position
// moves by the node's rotation applied to x's translation and the extra
// matrix is multiplied by x's rotation.
void gmBossPlaceAtNodeModel(GM_OBJ_WORK* obj, const GM_BOSS_NODE_TABLE* table, int32_t i, int rotate,
                            const KY_MATRIX* x);
// The same for an object drawn through its effect instance: the rotation
// goes into the instance's quaternion, used while its flag 0x20 is set.
void gmBossPlaceAtNodeEffect(GM_OBJ_WORK* obj, const GM_BOSS_NODE_TABLE* table, int32_t i, int rotate,
                             const KY_MATRIX* x);
// The model form once the model is built, else the effect form once the
// effect's loads are done, else nothing.
void gmBossPlaceAtNode(GM_OBJ_WORK* obj, const GM_BOSS_NODE_TABLE* table, int32_t i, int rotate,
                       const KY_MATRIX* x);
// position = node position - a + b.
void gmBossNodeOffsetPos(GM_OBJ_WORK* obj, const GM_BOSS_NODE_TABLE* table, int32_t i, const GM_VEC3* a,
                         const GM_VEC3* b);
// gmBossPlaceAtNodeModel, then position += b - a.
void gmBossPlaceAtNodeOffset(GM_OBJ_WORK* obj, const GM_BOSS_NODE_TABLE* table, int32_t i, int rotate,
                             const KY_MATRIX* x, const GM_VEC3* a, const GM_VEC3* b);
