// Node motion: the motion and track records of motion files, the rule that
// maps a frame into a play range, track selection with the track cursor, and
// the walks that turn a node motion into a matrix palette, either directly
// (the motion walk) or through an array of per-node poses (QX_NODE_TRS) that
// can be blended first (the TRS walk). Both walks solve the IK chains of the
// node tree. Also the world matrix of a single node, and the view test of an
// object at a motion frame.
//
// Motion records come from files and are untrusted until qxMotionValidate has
// accepted them. After that nothing here follows a track's target index as an
// index: tracks are matched to nodes by comparing indices, so a track naming
// a node the object does not have never applies.
//
// Everything is single-precision float in a fixed order with the library's
// own trigonometry: motion results feed gameplay (grip points, arm
// positions), and two machines must compute the same bits.
//
// Walks keep their state per thread (graphics/qxObject.h), so motions may be
// evaluated on the game and render threads at once, each on its own stack.
#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/kyRel32.h"
#include "graphics/qxMath.h"
#include "graphics/qxMatrixStack.h"
#include "graphics/qxModelFormat.h"

// ---- Records ---------------------------------------------------------------------

// One track: the keys of one target, 40 bytes.
struct QX_TRACK {
  uint32_t target;  // target bits (below); 0 makes the track inert
  uint32_t kind;    // key kind (& kQxKeyKindMask) and the track's own play bits (0x40, 0x1F0000)
  int32_t index;    // node index; material motions: material index (texture tracks: 16-bit
                    // material index, then 16-bit texture index)
  float windowStart;  // the track applies to motion frames in [windowStart, windowEnd]
  float windowEnd;
  float playStart;  // the track's own play range
  float playEnd;
  uint32_t keyCount;  // 0: the track is inert
  uint32_t reserved32;
  Rel32<uint8_t> keys;  // layout by value type and kind (graphics/qxMotionKey.h)
};
static_assert(sizeof(QX_TRACK) == 40);
static_assert(offsetof(QX_TRACK, keyCount) == 28 && offsetof(QX_TRACK, keys) == 36);

// A motion, 20 bytes: the record a motion chunk's data word points to.
struct QX_MOTION {
  uint32_t flags;  // QX_MOTION_* and the play mode
  float start;     // play range
  float end;
  int32_t trackCount;
  Rel32<QX_TRACK> tracks;  // ordered by target index
};
static_assert(sizeof(QX_MOTION) == 20);

// Motion flags; the play bits (0x40 and the mode) mean the same in a track's
// kind word.
enum : uint32_t {
  QX_MOTION_NODE = 0x1,       // moves nodes
  QX_MOTION_MATERIAL = 0x10,  // animates materials
  QX_PLAY_FRAMES_AS_IS = 0x40,  // the frame is used unchanged
  QX_PLAY_MODE = 0x1F0000,
  QX_PLAY_ONCE = 0x10000,     // applies in [start, end)
  QX_PLAY_CLAMP = 0x20000,    // held at start before and at end after
  QX_PLAY_LOOP = 0x40000,     // wraps into [start, end)
  QX_PLAY_PINGPONG = 0x80000,  // forward on even laps, backward on odd ones
  QX_PLAY_BITS = QX_PLAY_FRAMES_AS_IS | QX_PLAY_MODE,
};

// The key kind of a track's kind word. The kind mask of the keys (0xE77)
// shares bit 0x40 with the play bits; a track's 0x40 is its play bit, so the
// kind leaves it out (else such a track would name no kind and never move).
constexpr uint32_t kQxTrackKindMask = 0xE77 & ~uint32_t{QX_PLAY_FRAMES_AS_IS};
inline uint32_t qxTrackKeyKind(const QX_TRACK* track) { return track->kind & kQxTrackKindMask; }

// Node track targets. A track is handled by the first group in this order
// that it has bits of: translation, rotation angles, quaternion, scale, user,
// visibility. Inside a group all three bits mean the vector form, otherwise
// the first single bit counts.
enum : uint32_t {
  QX_TARGET_TX = 0x100,
  QX_TARGET_TY = 0x200,
  QX_TARGET_TZ = 0x400,
  QX_TARGET_T = 0x700,  // float vector keys
  QX_TARGET_RX = 0x800,
  QX_TARGET_RY = 0x1000,
  QX_TARGET_RZ = 0x2000,
  QX_TARGET_R = 0x3800,  // angle triples, or Euler keys turned into a quaternion
  QX_TARGET_QUAT = 0x4000,
  QX_TARGET_SX = 0x8000,
  QX_TARGET_SY = 0x10000,
  QX_TARGET_SZ = 0x20000,
  QX_TARGET_S = 0x38000,  // float vector keys
  QX_TARGET_USER = 0xC0000,  // skipped
  QX_TARGET_HIDE = 0x100000,  // step keys on whole frames; non-zero hides the node
  // Angle tracks with these bits equal to QX_TARGET_SHORT_ANGLES have keys
  // with 16-bit times and angles.
  QX_TARGET_ANGLE_SIZE = 0x1C,
  QX_TARGET_SHORT_ANGLES = 0x10,
};

// A node's pose, 48 bytes: translation, rotation, scale.
struct QX_NODE_TRS {
  QX_VECTOR translation;
  float spare12;
  QX_QUATERNION rotation;
  QX_VECTOR scale;
  float spare44;
};
static_assert(sizeof(QX_NODE_TRS) == 48);

// ---- Validation --------------------------------------------------------------------

// Checks a relocated motion of a loaded motion file before anything plays it.
// block and blockSize bound the memory the file was loaded into. Refused: a
// negative track count; a track array or a key array that does not lie inside
// the block with room for all its records (key sizes from each track's target
// bits and kind, for node and material motions alike) or is misaligned for
// them. Key counts of 0 are allowed (such tracks are inert). Returns 0, or -1
// with *why (when given) set to a text naming the first fault.
int qxMotionValidate(const QX_MOTION* motion, const void* block, size_t blockSize, const char** why);

// ---- Play ranges and track selection -------------------------------------------------

// Maps frame into the play range [start, end] by the play bits (flags &
// QX_PLAY_BITS); always writes the frame to use. Returns 1 when it applies:
// 0x40 always (unchanged); once when start <= frame < end; clamp, loop and
// ping-pong always; any other mode 0. A loop or ping-pong range of no length
// holds its start frame.
int qxMotionPlayFrame(float* out, uint32_t flags, float start, float end, float frame);

// Whether a node motion's mode asks for the clamp rule of its tracks.
inline bool qxMotionClampRule(const QX_MOTION* motion) {
  return (motion->flags & QX_PLAY_MODE) == QX_PLAY_CLAMP;
}

// Whether track applies at motion frame F (after the motion's own play
// range), and the local frame its keys are evaluated at: the target is not
// 0, F lies in the window and the track's play range maps F. With clampRule
// (qxMotionClampRule) and F on the window end the track plays in clamp mode
// instead of its own, so its last key holds.
int qxTrackFrame(const QX_TRACK* track, float frame, bool clampRule, float* local);

// The track cursor of a walk: tracks are ordered by target index, so one scan
// over them serves a whole walk. For target index `index`, visit(track, pos)
// is called for each track of that index from the cursor on; tracks of
// earlier indices are skipped; the first track of a later index stops the
// scan and becomes the cursor. A scan that runs off the end leaves the cursor
// where it was. indexOf gives a track's index (material texture tracks keep
// the material in the low 16 bits).
template <class Visit, class IndexOf>
void qxTrackScan(const QX_TRACK* tracks, int32_t count, int32_t* cursor, int32_t index, IndexOf indexOf,
                 Visit visit) {
  for (int32_t pos = *cursor; pos < count; ++pos) {
    const int32_t at = indexOf(tracks[pos]);
    if (at > index) {
      *cursor = pos;
      return;
    }
    if (at == index) visit(tracks[pos], pos);
  }
}
template <class Visit>
void qxTrackScan(const QX_TRACK* tracks, int32_t count, int32_t* cursor, int32_t index, Visit visit) {
  qxTrackScan(tracks, count, cursor, index, [](const QX_TRACK& t) { return t.index; }, visit);
}

// ---- The motion walk ---------------------------------------------------------------

// Palette (and, when state is not null, node states) of the object posed by a
// node motion at frame. Without a motion that has QX_MOTION_NODE, or when the
// frame does not map into the motion's play range, the rest walk
// (qxObjectCalcNodeMatrices) runs instead. Visibility tracks that hide a node
// set its state bit 0 before its view test. base null means identity.
void qxObjectCalcMotionMatrices(QX_MATRIX* palette, uint32_t* state, const QX_OBJECT* object,
                                const QX_MOTION* motion, float frame, const QX_MATRIX* base,
                                QX_MATRIX_STACK* stack, uint32_t clipMode);

// Sets state bit 0 of every node of the object whose visibility track (key
// kind 4) is non-zero at frame. Needs QX_MOTION_NODE, at least one track and
// a frame that maps.
void qxMotionCalcNodeHide(uint32_t* state, const QX_OBJECT* object, const QX_MOTION* motion, float frame);

// ---- The TRS path ---------------------------------------------------------------------

// The rest pose of every node.
void qxObjectRestTRS(QX_NODE_TRS* trs, const QX_OBJECT* object);
// The pose of every node at frame: the rest pose when the frame does not map,
// nothing when the motion lacks QX_MOTION_NODE. Visibility tracks are not
// evaluated, and the clamp rule does not apply here.
void qxObjectMotionTRS(QX_NODE_TRS* trs, const QX_OBJECT* object, const QX_MOTION* motion, float frame);
// Per node: translation and scale a + (b - a)·t, rotation qxQuatSlerp(a, b, t).
void qxTRSBlend(QX_NODE_TRS* out, const QX_NODE_TRS* a, const QX_NODE_TRS* b, int count, float t);
// Palette (and node states) from a pose array, one pose per node.
void qxObjectCalcNodeMatricesTRS(QX_MATRIX* palette, uint32_t* state, const QX_OBJECT* object,
                                 const QX_NODE_TRS* trs, const QX_MATRIX* base, QX_MATRIX_STACK* stack,
                                 uint32_t clipMode);

// ---- Single nodes -------------------------------------------------------------------------

// World matrix of one node in the rest pose, on top of base (identity when
// null): the node matrix the rest walk computes, before the inverse bind.
// A node index outside the object leaves out = base.
void qxObjectCalcNodeMatrix(QX_MATRIX* out, const QX_OBJECT* object, int node, const QX_MATRIX* base);
// World matrix of one node from a pose array (IK chains solved as the TRS
// walk solves them); returns out. A node index outside the object gives base.
QX_MATRIX* qxObjectCalcNodeMatrixTRS(QX_MATRIX* out, const QX_OBJECT* object, int node, const QX_NODE_TRS* trs,
                                     const QX_MATRIX* base);

// ---- View test at a frame -----------------------------------------------------------------

// The object's bounding sphere with its root posed by the motion at frame: 1
// outside, 2 wholly inside, 0 partly inside. No motion: qxObjectClipCheck; a
// motion without QX_MOTION_NODE: -1; a frame that does not map: the rest-pose
// test.
int qxObjectClipCheckAt(const QX_OBJECT* object, const QX_MOTION* motion, float frame, const QX_MATRIX* base);
