// Shared by the files of node motion: a node's animated values, how tracks
// write them, the node steps of the motion and TRS walks, and the IK chains
// both walks (and the single-node matrices) solve.
#pragma once
#include <cstdint>

#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"

// A node's values while a walk poses it. The switches say which node steps
// run: translate and scale on or off; rotate 1 for the three angles, with bit
// 2 for the quaternion (which wins over the angles).
struct QX_NODE_POSE {
  float t[3];
  QX_ANGLE a[3];
  QX_QUATERNION q;
  float s[3];
  uint32_t translate;
  uint32_t rotate;
  uint32_t scale;
  bool hidden;  // a visibility track hides the node
};
enum : uint32_t { kQxPoseAngles = 1, kQxPoseQuat = 2 };

// Nodes of these kinds keep fewer of their rest angles.
constexpr uint32_t kQxNodeIKKinds = QX_NODE_IK_JOINT | QX_NODE_IK_ROOT | QX_NODE_IK_MIDDLE;

// The quaternion of three angles in the node's rotation order.
void qxQuatFromNodeAngles(QX_QUATERNION* q, uint32_t nodeFlags, const QX_ANGLE a[3]);

// Applies one track at its local frame to the pose by its target (see the
// target groups of graphics/qxMotion.h). Visibility tracks are evaluated only
// with hideTracks.
void qxPoseApplyTrack(QX_NODE_POSE* pose, uint32_t nodeFlags, const QX_TRACK& track, float local,
                      bool hideTracks);

// What a motion walk keeps beside the walk context: the motion at its mapped
// frame and the track cursor.
struct QX_MOTION_CURSOR {
  const QX_MOTION* motion;
  float frame;
  bool clampRule;
  int32_t cursor;
};
// Node i's pose for the motion walk: the rest values (angles zero for the IK
// kinds; switches on unless the node turns the step off) and then its
// applying tracks from the cursor on.
void qxMotionNodePose(QX_MOTION_CURSOR* mc, const QX_NODE& node, int i, QX_NODE_POSE* pose);
// The motion walk's node step on m (a copy of the parent's matrix):
// translation (base-space with 0x2000), billboard and unit axes, rotation by
// the switch, scale.
void qxMotionNodeMatrix(QX_MATRIX* m, const QX_MATRIX* base, const QX_NODE& node, const QX_NODE_POSE& pose);
// The TRS walk's node step on m: translate, billboard or unit axes, rotate by
// the quaternion, scale.
void qxTRSNodeMatrix(QX_MATRIX* m, const QX_MATRIX* base, const QX_NODE& node, const QX_NODE_TRS& trs);

// ---- IK chains ----------------------------------------------------------------------

enum QX_IK_KIND { QX_IK_NONE, QX_IK_ONE, QX_IK_TWO, QX_IK_HOLDER_ONE, QX_IK_HOLDER_TWO };

// A chain as the walk meets it at its first node: the joint (one-joint) or
// root (two-joint), the middle (two-joint), the end, and the holder (-1 for
// the plain kinds).
struct QX_IK_CHAIN {
  QX_IK_KIND kind;
  int holder;
  int joint;
  int middle;
  int end;
};
// The chain that starts at node i (QX_IK_NONE for an ordinary node). A chain
// with a member missing is no chain: the node is ordinary.
QX_IK_CHAIN qxIKChainAt(const QX_NODE* nodes, int i);
// Whether node i is one of the solved members of chain c (joint, middle, end).
inline bool qxIKChainHas(const QX_IK_CHAIN& c, int i) {
  return c.kind != QX_IK_NONE && (i == c.joint || i == c.middle || i == c.end);
}

// Where the poses of a chain come from.
struct QX_IK_POSES {
  // Motion walk: poses through the cursor and joint locals by the motion node
  // step from identity. Otherwise trs.
  QX_MOTION_CURSOR* motion;
  const QX_NODE_TRS* trs;
};

// The solved world matrices of a chain's members.
struct QX_IK_RESULT {
  QX_MATRIX joint;  // J or R
  QX_MATRIX middle;
  QX_MATRIX end;
  bool hidden[3];  // joint, middle, end hidden by visibility tracks
};

// Solves chain c on top of start (the parent's matrix, for holders the
// holder's): the joint (and middle) local matrices and the end matrix from
// the poses, one- or two-joint solve, then the holder and billboard rules.
void qxIKChainSolve(QX_IK_RESULT* out, const QX_IK_CHAIN& c, const QX_NODE* nodes, const QX_MATRIX* base,
                    const QX_MATRIX* start, const QX_IK_POSES& poses);

// The IK step of both walks at the chain's first node i, whose level on the
// stack is m (holding the parent's matrix, or for holders the holder's own
// matrix, already finished). Writes the members' palette slots and view
// tests, walks the subtrees below and beside them, then node i's later
// siblings, and leaves the stack as it found it. Always returns 0.
int qxIKWalkStep(QX_WALK_CONTEXT* w, int i, QX_MATRIX* m, const QX_IK_CHAIN& c, const QX_IK_POSES& poses);
