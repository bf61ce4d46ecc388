// The pinned child: an invisible effect object on a boss that feeds one entry
// of the boss's node-override table every frame, from a matrix it builds
// itself (for instance from a node the boss's node table recorded). The
// tables live in the parent's work; the child touches them only while its
// parent lives.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"
#include "game/objects/gmEff.h"
#include "graphics/qxMath.h"

struct GM_BOSS_NODE_OVERRIDE;
struct GM_BOSS_NODE_TABLE;

struct GM_BOSS_PIN_CHILD_WORK {
  GM_EFF_WORK eff;
  GM_BOSS_NODE_OVERRIDE* target;
  int32_t targetIndex;
  GM_BOSS_NODE_TABLE* source;
  int32_t sourceIndex;
  QX_QUATERNION rotation;
  QX_VECTOR pivot;
  KY_MATRIX matrix;
  int32_t enabled;      // nonzero: the target entry is applied
  GM_OBJ_FUNC matrixCb;  // builds the matrix each frame; null: identity
};

// Creates the child on the parent: hidden, no draw, disabled, identity
// matrix, main gmBossPinChildMain. A work larger than the child's (a kind
// that extends it) is asked for by size. Null when none could be made.
GM_BOSS_PIN_CHILD_WORK* gmBossPinChildCreate(GM_OBJ_WORK* parent, GM_BOSS_NODE_OVERRIDE* target, int32_t targetIndex,
                                             GM_BOSS_NODE_TABLE* source, int32_t sourceIndex,
                                             uint32_t size = sizeof(GM_BOSS_PIN_CHILD_WORK));
// Each frame: the matrix callback (or identity), then the matrix into the
// target entry, whose enabled field follows the child's (disabled or not,
// the matrix is written).
void gmBossPinChildMain(GM_OBJ_WORK* obj);
// Rotation and position from the source node: the rotation of its matrix
// (axes normalised) as the quaternion, the position its translation moved
// back by the rotated pivot (y negated); the target entry keeps its node's
// scale.
void gmBossPinChildFollowNode(GM_OBJ_WORK* obj);
// matrix = translation(x, -y, z of the position) · rotation · translation(pivot).
void gmBossPinChildBuildMatrix(GM_OBJ_WORK* obj);

// A loose piece that flies off spinning (Boss1's chain links, row 4's
// parts): a pinned child with its frame counter, spin and last-piece flag.
struct GM_BOSS_LINK_WORK {
  GM_BOSS_PIN_CHILD_WORK pin;
  int32_t frames;
  QX_QUATERNION spin;
  int32_t last;
};
// The piece's flight, as its matrix callback: rotation = spin · rotation,
// then the matrix; the piece ends when its frames run out.
void gmBossLinkFly(GM_OBJ_WORK* link);
