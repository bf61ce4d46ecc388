// Class-based boss parts: the zone 4 boss, the rival fights and the final
// boss are made of parts with virtual operations. One part owns one placed
// object; the object's callbacks find the part through the object's work and
// forward to its operations:
//
//   main (second main)  Update, DeliverEvents, StepFlash, ApplyColour
//   draw                PreDraw, local matrix into the model, the model,
//                       world matrix (keepWorld), PostDraw
//   collide             Collide
//   the task's end      Release, the part deleted, the placed object released
//
// A subclass's Init registers the part (CPartList), links its nodes and
// takes events; its Release unregisters and releases the nodes. The part is
// made by its type's create function and lives as long as its object.
#pragma once
#include <cstdint>

#include "game/bosses/common/parts/gmBossIdMap.h"
#include "game/objects/gmBossNode.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmStageObj.h"
#include "graphics/qxMath.h"

struct GM_EVT_REC;
struct GS_TASK_HEAD;

namespace gm::boss {
class CPart;
}

// The work of a part's object: the placed-object work, the owning part, the
// node list hung on the model and the part's node table, the model buffer.
struct GM_BOSS_CLASS_WORK {
  GM_STAGE_OBJ_WORK so;
  gm::boss::CPart* part;  // null once the part is gone
  GM_BOSS_NODE_LIST nodeList;
  GM_BOSS_NODE_TABLE nodeTable;
  GM_MODEL modelBuf;
  uint32_t tag;  // kGmBossClassTag while the object is a part's
};
inline constexpr uint32_t kGmBossClassTag = 0x53414c43u;  // "CLAS"
inline constexpr uint16_t kGmBossClassPriority = 0x1500;

// The class work of a part's object; null for any other object.
GM_BOSS_CLASS_WORK* gmBossClassWork(GM_OBJ_WORK* obj);
// The part that owns obj, or null.
gm::boss::CPart* gmBossClassPartOf(GM_OBJ_WORK* obj);

void gmBossClassPartMain(GM_OBJ_WORK* obj);
void gmBossClassPartDestroy(GS_TASK_HEAD* head);
void gmBossClassPartDraw(GM_OBJ_WORK* obj);
void gmBossClassPartCollide(GM_OBJ_WORK* obj);

namespace gm::boss {

inline constexpr int32_t kPartEventRing = 16;
inline constexpr int32_t kPartFlashPulses = 5;
inline constexpr int32_t kPartFlashStep = 8191;
inline constexpr float kPartFarLimit = 10000.0f;

// The part's colour record: a base tint and a pulse over it (the flash).
struct CPartColour {
  bool on;
  bool keepBase;
  float base[3];
  float baseNear, baseFar;
  float pulse[3];
  float strength;  // 0: no pulse
  float farLimit;
  float offset;
};

struct CPartFlash {
  bool active;
  int32_t pulses;  // left
  int32_t delay;   // frames
  int32_t phase;   // 16-bit angle units
};

class CPart {
 public:
  // id -1: never registered.
  explicit CPart(int32_t id);
  virtual ~CPart();
  CPart(const CPart&) = delete;
  CPart& operator=(const CPart&) = delete;

  // Makes the placed object (priority 0x1500) holding this part, installs
  // the callbacks, runs Init and returns the object; null (nothing run) when
  // no object could be made: the caller deletes the part then.
  virtual GM_OBJ_WORK* Create(GM_EVT_REC* rec, float x, float y, uint8_t param);
  virtual void Init() = 0;
  virtual void Update() = 0;
  virtual void Release() = 0;
  virtual void PreDraw() {}
  virtual void PostDraw() {}
  virtual void Collide() {}
  // translation x rotation x scale x translation(-pivot).
  virtual void GetLocalMatrix(QX_MATRIX* out) const;
  // The object's placement (as the drawing builds it) x the local matrix.
  virtual void GetWorldMatrix(QX_MATRIX* out) const;
  virtual void OnEvent(int32_t /*id*/) {}

  // --- nodes ---
  // The node-table world matrix of key; null when the key is not linked or
  // the node has not been posed yet.
  const QX_MATRIX* NodeMatrix(int32_t key) const;
  // The node's world (draw space) position, rotation and scale now: the
  // matrix of the last draw carried along the part's movement since. A key
  // the part did not link (its model missing), or one not posed yet, gives
  // the part's own position, identity rotation and unit scale. Any output
  // may be null.
  void GetNodeWorld(int32_t key, QX_VECTOR* outPos, QX_QUATERNION* outRot, QX_VECTOR* outScale) const;
  // The node list released, the map cleared, the table's entries freed,
  // nodesEnabled off.
  void ReleaseNodes();

  // --- colour and flash ---
  void ResetColour();
  // Five pulses of white over the colour record, offset `offset`.
  void StartFlash(float offset);
  void StepFlash();
  void StopFlash();
  // The colour record into the model's flash values (see the .cpp).
  void ApplyColour();

  // --- events ---
  // false without events on or with 16 queued; a queued id is not queued
  // twice (true).
  bool PostEvent(int32_t id);
  // OnEvent for each queued id, oldest first; ids posted meanwhile are
  // delivered in the same pass.
  void DeliverEvents();

  int32_t id;
  GM_OBJ_WORK* object = nullptr;  // the part's own object (it dies with it)
  uint8_t param = 0;
  CIdMap nodes;
  bool nodesEnabled = false;
  QX_VECTOR pivot{0, 0, 0};
  QX_VECTOR translation{0, 0, 0};
  QX_QUATERNION rotation{0, 0, 0, 1};
  QX_VECTOR scale{1, 1, 1};
  QX_MATRIX world;
  bool keepWorld = false;
  CPartColour colour{};
  CPartFlash flash{};
  bool eventsOn = false;
  int32_t events[kPartEventRing]{};
  uint32_t eventHead = 0;
  uint32_t eventCount = 0;
};

}  // namespace gm::boss

// Links the part's node table: only with nodesEnabled and a model; a table
// of n entries after the list's others, pairs {key, model node} entered in
// order.
struct GM_BOSS_NODE_PAIR {
  int32_t key;
  int32_t node;
};
void gmBossPartNodeLink(gm::boss::CPart* part, const GM_BOSS_NODE_PAIR* pairs, int32_t n);
// The node list hung on the part's model (after its model is attached) and
// nodesEnabled set; nothing without a model.
void gmBossPartNodesStart(gm::boss::CPart* part);

// A type's create function: a new part of class T and its Create; the part
// is deleted again when no object could be made.
template <typename T>
GM_OBJ_WORK* gmBossClassPartNew(GM_EVT_REC* rec, float x, float y, int32_t param) {
  auto* part = new T();
  GM_OBJ_WORK* obj = part->Create(rec, x, y, uint8_t(param));
  if (!obj) delete part;
  return obj;
}

// A motion record {motion, loop, blend} played on the part's object.
struct GM_BOSS_MOTION_REC {
  int32_t motion;
  uint8_t loop;
  uint8_t blend;
};
void gmBossPartPlayMotion(const GM_BOSS_MOTION_REC* rec, gm::boss::CPart* part);
