// Motion objects: the framework's per-model animation object.
//
// A KY_MOTION binds motion files into four banks, plays up to two motions at
// once in two slots, evaluates them into node poses and blends the two poses
// into the final pose that is drawn. It can also drive one material
// animation on a private copy of the model's materials.
//
// Motion id: bank × 65536 + index into that bank's entries (bank 0 to 3).
//
// Node poses are arrays of QX_NODE_TRS (48 bytes per node: translation, a
// spare float, rotation quaternion, scale, a spare float). The framework
// treats model objects, motions and poses as opaque: everything that reads
// them goes through KY_MOTION_HOOKS, which the graphics library installs.
//
// Motion files come from disk: kyMotionParseChunks has the library validate
// every motion record (its tracks and keys inside the file) before it is
// used. Tables hold at most the capacities given at creation; a bind that
// does not fit is refused whole and leaves the tables as they were.
//
// Threads: motion objects are changed on the game thread. Drawing records a
// copy of the final pose and of the current matrix, so the render thread
// draws the frame as it was recorded while the game goes on changing the
// object. kyMatAnimEvaluate does its work only on the render thread; the
// material copy it writes is read by immediate draws there, so material
// animations are set or selected only while no immediate draw of the object
// runs.
#pragma once
#include <cstdint>

#include "framework/kyDraw.h"
#include "framework/kyRender.h"

struct QX_OBJECT;
struct QX_MOTION;
struct QX_NODE_TRS;
struct QX_TEXLIST;
struct KY_ARCHIVE;

inline constexpr uint32_t kKyNodePoseBytes = 48;  // one QX_NODE_TRS
inline constexpr int kKyMotionBanks = 4;
inline constexpr int32_t kKyMotionBankShift = 16;
// Creation flag bit 0: slot 1 gets a pose buffer and a blend pose is made.
inline constexpr uint32_t kKyMotionTwoSlots = 0x1;
// Capacities of kyMotionCreateDefault.
inline constexpr int32_t kKyMotionDefaultChunks = 64;
inline constexpr int32_t kKyMotionDefaultMaterials = 16;

constexpr int32_t kyMotionId(int32_t bank, int32_t index) { return bank * 65536 + index; }

struct KY_MOTION_BANK {
  const void* file;  // the last file bound into the bank; null when empty
  int32_t count;     // entries of the bank
  int32_t first;     // index of its first entry in the chunk table
};

struct KY_MOTION_SLOT {
  int32_t id;         // motion id; -1 until set
  float frame;
  QX_NODE_TRS* pose;  // null for slot 1 without kKyMotionTwoSlots
};

struct KY_MOTION {
  const QX_OBJECT* model;
  int32_t nodeCount;
  KY_MOTION_BANK banks[kKyMotionBanks];
  int32_t chunkCapacity;       // a multiple of 4
  const QX_MOTION** chunks;    // motion records of every bank
  QX_NODE_TRS* finalPose;      // the pose that is drawn
  QX_NODE_TRS* blendPose;      // null without kKyMotionTwoSlots
  KY_MOTION_SLOT slots[2];
  QX_OBJECT* materialCopy;     // null while no material animation is set
  uint32_t materialCopySize;   // bytes of the copy
  int32_t materialCapacity;    // a multiple of 4
  const QX_MOTION** materials; // material-animation records; null entries are empty
  int32_t materialSelected;    // index into the material table, -1 none
  float materialFrame;
};

// The graphics library's side. Missing slots make the operations that need
// them do nothing (a missing validation slot refuses every motion file).
struct KY_MOTION_HOOKS {
  // Nodes of a model object.
  int32_t (*nodeCount)(const QX_OBJECT* object);
  // The rest pose of every node.
  void (*restPose)(QX_NODE_TRS* pose, const QX_OBJECT* object);
  // The pose of a node motion at a frame (the rest pose where it does not
  // apply; nothing for a motion that is not a node motion).
  void (*motionPose)(QX_NODE_TRS* pose, const QX_OBJECT* object, const QX_MOTION* motion, float frame);
  // Node-wise interpolation out = a + (b − a)·t (rotations by slerp); out may
  // be a or b.
  void (*blendPose)(QX_NODE_TRS* out, const QX_NODE_TRS* a, const QX_NODE_TRS* b, int32_t count, float t);
  // 0 when the relocated motion record and its tracks and keys lie inside the
  // file (file, size bytes) and are sound; -1 refuses the file.
  int (*motionValidate)(const QX_MOTION* motion, const void* file, uint32_t size);
  // Bytes of a material clone of the object for the material motion.
  uint32_t (*cloneSize)(const QX_OBJECT* object, const QX_MOTION* materialMotion);
  // Lays the clone out in a buffer of cloneSize bytes in the data region.
  QX_OBJECT* (*cloneMaterials)(void* clone, const QX_OBJECT* object, const QX_MOTION* materialMotion);
  // Applies the material motion at the frame to the clone.
  void (*applyMaterialMotion)(QX_OBJECT* clone, const QX_OBJECT* object, const QX_MOTION* materialMotion,
                              float frame);
  // Sine and cosine of a 16-bit angle (0x10000 a full turn) from the
  // library's table.
  void (*sinCos)(int32_t angle, float* sinOut, float* cosOut);
};
// Copies the table (a zeroed table removes it).
void kyMotionHooksSet(const KY_MOTION_HOOKS& hooks);
const KY_MOTION_HOOKS& kyMotionHooks();

// --- motion files ---

// Relocates the motion file of size bytes (once) and writes the addresses of
// its motion records ("QZMA", "QZMC" and "QZMO" chunks) into table in file
// order, at most capacity of them (table may be null with capacity 0).
// Returns the number of records the file holds, or -1 when the file is
// refused (nothing written).
int32_t kyMotionParseChunks(const QX_MOTION** table, int32_t capacity, void* file, uint32_t size);

// --- creation ---

// One framework-heap block (mode 0) holding the record, the chunk table, the
// material table and the pose buffers (final, slot 0, and with
// kKyMotionTwoSlots slot 1 and the blend pose), which start as the model's
// rest pose. Capacities below 0 count as 0 and are raised to a multiple of 4.
// Null for a null model or no room.
KY_MOTION* kyMotionCreate(const QX_OBJECT* model, int32_t chunkCapacity, int32_t materialCapacity, uint32_t flags);
// Capacities 64 and 16.
KY_MOTION* kyMotionCreateDefault(const QX_OBJECT* model, uint32_t flags);
// Frees the material copy and the record; null is ignored.
void kyMotionDestroy(KY_MOTION* motion);

// --- banks ---

// Places the file's motion records in the chunk table behind the last entry
// any bank uses, so banks bound later always follow and binding a bank again
// appends instead of reusing its old entries; the bank records the file, its
// first entry and its count. Returns the count, or -1 when refused (bank
// outside 0 to 3, a refused file, or more records than the table has room
// for: nothing changes then).
int32_t kyMotionBindFile(KY_MOTION* motion, int32_t bank, void* file, uint32_t size);
// The same for every member of an archive in entry order, all into one
// bank. Members that are not sound motion files are passed over; binding
// stops at the first member that does not fit. Returns the records bound.
int32_t kyMotionBindFiles(KY_MOTION* motion, int32_t bank, const KY_ARCHIVE* archive);
// The record of a motion id; null when the id names no bound entry.
const QX_MOTION* kyMotionRecord(const KY_MOTION* motion, int32_t id);
// Motions bound into all banks (the chunk table's entries in use).
int32_t kyMotionCount(const KY_MOTION* motion);
// A motion record's start and end frame (both 0 for null).
void kyMotionRecordFrames(const QX_MOTION* record, float* first, float* last);

// --- play slots ---

// Slot 0 or 1 gets the id and the frame = the record's start frame. Returns
// the record, or null (nothing changes) for another slot or an unbound id.
const QX_MOTION* kyMotionSet(KY_MOTION* motion, int32_t slot, int32_t id);
void kyMotionSetFrame(KY_MOTION* motion, int32_t slot, float frame);
// The record's start and end frame; 0 for an unbound id.
float kyMotionFirstFrame(const KY_MOTION* motion, int32_t id);
float kyMotionLastFrame(const KY_MOTION* motion, int32_t id);
// For slot 0 (mask bit 0) and slot 1 (bit 1), when the slot has a pose
// buffer and a bound motion: its motion at its frame into that buffer.
void kyMotionEvaluate(KY_MOTION* motion, uint32_t slotMask);
// Blends the slots into the final pose. w ≤ 0 changes nothing. The source is
// slot 0's pose when slot 1 has no buffer or ratio ≤ 0, slot 1's when ratio ≥
// 1, else the two interpolated by ratio; w ≥ 1 makes the final pose the
// source, a smaller w moves the final pose towards it by w.
void kyMotionBlend(KY_MOTION* motion, float ratio, float weight);
// Evaluates both slots, then blends.
void kyMotionUpdate(KY_MOTION* motion, float ratio, float weight);

// --- material animation ---

// For each member i of the archive, the file's motion records go into the
// material table from entry first + i on (entries past the table's end are
// refused and reported). The material copy is then made anew, large enough
// for every animation in the table; the selected animation becomes first,
// the frame 0, and the copy is rebuilt from the model for it. Returns the
// records written, or -1 (nothing changes) when first is outside the table
// or no copy could be made.
int32_t kyMatAnimSetList(KY_MOTION* motion, int32_t first, const KY_ARCHIVE* archive);
// The same for one motion file at index.
int32_t kyMatAnimSet(KY_MOTION* motion, int32_t index, void* file, uint32_t size);
// Frame 0, selects the index and rebuilds the copy in the existing buffer.
// Returns 1, or 0 (nothing changes) for an empty entry or without a copy.
int kyMatAnimSelect(KY_MOTION* motion, int32_t index);
void kyMatAnimSetFrame(KY_MOTION* motion, float frame);
// The selected record's start and end frame; 0 without one.
float kyMatAnimFirstFrame(const KY_MOTION* motion);
float kyMatAnimLastFrame(const KY_MOTION* motion);
// The selected record, null without one.
const QX_MOTION* kyMatAnimRecord(const KY_MOTION* motion);
// The record of a material-table entry, null when empty or outside.
const QX_MOTION* kyMatAnimRecordAt(const KY_MOTION* motion, int32_t index);
// Entries of the material table up to its last filled one.
int32_t kyMatAnimCount(const KY_MOTION* motion);
// Applies the selected animation at its frame to the copy. Only on the
// render thread; elsewhere it does nothing.
void kyMatAnimEvaluate(KY_MOTION* motion);

// --- drawing ---

// Records executor -11 under the key: the draw data carry a copy of the
// calling thread's current matrix and of the final pose, and slot 0's record
// and frame for node hiding. Returns the command, or null when the draw list
// or its data is full.
KY_DRAW_CMD* kyDrawMotionModel(uint32_t key, const KY_MOTION* motion, QX_TEXLIST* texList, uint32_t flagsA,
                               uint32_t flagsB, KY_MATERIAL_CALLBACK callback);
// Without a material copy the same as kyDrawMotionModel; otherwise executor
// -12 with the selected material animation and its frame (slot 0's record
// null and its frame 0 when slot 0 names no bound motion).
KY_DRAW_CMD* kyDrawMotionModelMat(uint32_t key, const KY_MOTION* motion, QX_TEXLIST* texList, uint32_t flagsA,
                                  uint32_t flagsB, KY_MATERIAL_CALLBACK callback);
// Render thread: the same draws at once, their data in the render scratch
// memory, the pose read from the motion object itself and the current
// matrix from the render thread's stack. Nothing on another thread.
void kyDrawMotionModelNow(const KY_MOTION* motion, QX_TEXLIST* texList, uint32_t flagsA, uint32_t flagsB,
                          KY_MATERIAL_CALLBACK callback);
void kyDrawMotionModelMatNow(const KY_MOTION* motion, QX_TEXLIST* texList, uint32_t flagsA, uint32_t flagsB,
                             KY_MATERIAL_CALLBACK callback);
