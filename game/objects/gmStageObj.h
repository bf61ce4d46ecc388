// Placed objects: the work of every object the placement manager creates,
// and of most objects the enemies, gimmicks and bosses make at run time. The
// base adds three hit boxes (body, attack, third) with a copy of them for the
// second player's side, a solid, the link back to the placement record and
// the standard reaction of the body box to an attack.
#pragma once
#include <cstdint>

#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjWork.h"
#include "game/objects/gmSolid.h"

struct GM_EVT_REC;
struct GS_TASK_HEAD;

// stageFlags
inline constexpr uint32_t kGmStageObjGone = 0x10000;  // destroyed for good: the record is not given back

// moveFlags bit of enemies that are placed again after a defeat (the bit the
// map probes read as "solids only").
inline constexpr uint32_t kGmMoveRespawn = 0x1000;

inline constexpr uint16_t kGmObjKindEnemy = 2;
inline constexpr uint16_t kGmObjKindOther = 3;
inline constexpr uint16_t kGmObjKindPlayer = 1;

// What a holder tells the player it carries (read by gmPlyFollowHolder).
struct GM_CARRY {
  uint32_t release;    // low four bits not 0: the holder lets go (0x2, 0x4, 0x8 hand over a velocity)
  uint16_t angle[3];   // x, y, z: the rotation of follow mode 0x4, the angles of 0x8
  float offset[3];     // added to the holder's position in follow mode 0x2
  float radius;        // distance along the rotated up axis in follow mode 0x4
};

// A shake the placed-object step applies while `frames` runs: each frame the
// target's draw offset moves by the object layer's shake pattern, scaled on
// each axis by `offset` x `strength` / 65536 (strength 256 and an offset of
// 256 give the plain pattern of one unit). The pattern runs on the shake's
// own frame count, so a shake renewed every frame keeps swinging.
struct GM_STAGE_SHAKE {
  float frames;
  int32_t strength;
  GM_OBJ_HANDLE target;
  int16_t offset[2];
  int32_t count;
};

struct GM_STAGE_OBJ_WORK {
  GM_OBJ_WORK obj;
  GM_HIT_BOX box[3];   // body, attack, third: the object's box array
  GM_HIT_BOX box2[3];  // the second player's side (side mode 0)
  GM_SOLID solid;
  GM_EVT_REC* rec;  // placement record, null without one
  uint8_t savedX;   // the record's x byte before it was marked spawned
  uint8_t hitPoints;
  float initX, initY;
  float hitTimer;
  uint32_t stageFlags;
  GM_OBJ_WORD derived;
  GM_OBJ_HANDLE linked;  // dropped by the default main once it is being killed
  GM_CARRY carry;
  GM_STAGE_SHAKE shake;
};

inline GM_STAGE_OBJ_WORK* gmStageObj(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_STAGE_OBJ_WORK*>(obj); }

GM_STAGE_OBJ_WORK* gmStageObjCreate(GM_EVT_REC* rec, float x, float y, uint32_t size, uint16_t priority);
// The destroy callback of placed objects: gives the record back (a run-time
// record to its pool, a layer entry its x byte unless destroyed for good),
// then the object's own destroy.
void gmStageObjRelease(GS_TASK_HEAD* head);
void gmStageObjHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
// 0 both players, 1 player slot 0 only, 2 player slot 1 only.
void gmStageObjSetHitSide(GM_STAGE_OBJ_WORK* obj, int32_t mode);
void gmStageObjRegSecondBoxes(GM_OBJ_WORK* obj);
void gmStageObjMain(GM_OBJ_WORK* obj);
int gmStageObjIsEnemyType(uint32_t type);
// The attack box's callback that does nothing.
void gmNop(GM_HIT_BOX* self, GM_HIT_BOX* other);
// The object callback that does nothing, for kinds that install an empty
// main, draw or state.
void gmObjNop(GM_OBJ_WORK* obj);
