// Zone-boss parts: the placed objects an arena controller moves from state to
// state (the bosses of zones 1 and 3, the rival fights, parts of the first
// set). Every part's work starts with GM_BOSS_WORK: the placed-object work,
// the model buffer its model is attached into, then one common block (part
// state, events, node tables, timed move and turn, box-off and no-damage
// timers, damage flash, cue player). A part's own fields follow:
//
//   struct MY_PART { GM_BOSS_WORK boss; int32_t mine; };
//   gmStageObjCreate(rec, x, y, sizeof(MY_PART), priority);
//
// The controller switches the part's state with gmBossPartSetState and reads
// and clears its event bits; the part's main callback calls gmBossPartUpdate
// first and never changes its own part state. A part reports that its
// current action has finished through the done bit of its status word.
//
// Moves and turns: gmBossPart{Move,Rotate}{To,Step} (gmBossPartMove.h); hits,
// the flash and the knock-back: gmBossPartHit.h; cues, effects and the
// texture animation: gmBossPartFx.h.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"
#include "game/bosses/common/gmBossNodeOverride.h"
#include "game/objects/gmBossNode.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjDamageFlash.h"
#include "game/objects/gmStageObj.h"
#include "graphics/qxMath.h"

struct GS_SND_CUE;
struct GS_TASK_HEAD;
struct GM_BOSS_PIN_CHILD_WORK;

// State bits.
inline constexpr uint32_t kGmBossPartBoxOff = 0x1;     // the box-off timer runs
inline constexpr uint32_t kGmBossPartNoDamage = 0x2;   // the no-damage timer runs
inline constexpr uint32_t kGmBossPartFlashing = 0x4;   // the damage flash runs
inline constexpr uint32_t kGmBossPartPinned = 0x8;     // follows a node of its parent
inline constexpr uint32_t kGmBossPartTexAnim = 0x10;   // steps its own texture animation
inline constexpr uint32_t kGmBossPartMoveEase = 0x40;  // the timed move eases

// Event bits: set by the box callbacks, read and cleared by the controller.
inline constexpr uint32_t kGmBossEventContact = 0x1;  // the part's attack box hit something
inline constexpr uint32_t kGmBossEventDamage = 0x2;   // the part was hit

// The done bit of a part's status word.
inline constexpr uint32_t kGmBossPartDone = 0x80000000u;

inline constexpr int32_t kGmBossHitCountMax = 65535;

// The part-state record: enter and leave tables of count entries (either may
// be null, entries may be null or gmObjNop) and the current state.
struct GM_BOSS_PART_STATES {
  const GM_OBJ_FUNC* enter;
  const GM_OBJ_FUNC* leave;
  int32_t count;
  int32_t current;
};

struct GM_BOSS_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;  // the part's model, attached by its create function
  uint32_t stateBits;  // kGmBossPart...
  uint32_t eventBits;  // kGmBossEvent...
  GM_BOSS_PART_STATES states;
  GM_OBJ_FUNC update;  // the current part state's per-frame routine, or null
  int32_t hitCount;    // hits taken, at most kGmBossHitCountMax
  GM_BOSS_NODE_LIST nodeList;       // hung on the part's model
  GM_BOSS_NODE_TABLE nodeTable;     // the part's one node table, in the list
  GM_BOSS_NODE_OVERRIDE overrides;  // applied by the model's draw hook
  // Pinning (state bit kGmBossPartPinned): the entry of the parent's node
  // table the part follows, whether it takes the node's rotation, and an
  // extra matrix applied on top when extraOn is set.
  int32_t parentNode;
  int32_t parentRotate;
  int32_t parentExtraOn;
  KY_MATRIX parentExtra;
  // The timed move (length 0: none runs).
  QX_VECTOR moveTarget;
  QX_VECTOR moveStart;
  float moveDistance;
  int32_t moveFrame;
  int32_t moveLength;
  // The timed turn of the y angle (length 0: none runs).
  uint16_t turnStart;
  int32_t turnDelta;  // signed, in angle units
  int32_t turnFrame;
  int32_t turnLength;
  int32_t boxOffTimer;    // frames left (kGmBossPartBoxOff)
  int32_t noDamageTimer;  // frames left (kGmBossPartNoDamage)
  GM_OBJ_FLASH flash;
  GS_SND_CUE* cue;  // the part's own cue player, taken on first use
  uint32_t tag;     // kGmBossPartTag from gmBossPartInit to the destroy
};

inline constexpr uint32_t kGmBossPartTag = 0x54524150u;  // "PART"

inline GM_BOSS_WORK* gmBossWork(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_BOSS_WORK*>(obj); }
// The part's block when obj is a live part made with gmBossPartInit; null for
// any other object (a parent that is not a part, an arena group).
GM_BOSS_WORK* gmBossPartOf(GM_OBJ_WORK* obj);
// The status word: the object's first general word.
inline uint32_t& gmBossPartStatus(GM_OBJ_WORK* obj) { return obj->word[0].u; }
// The done word a controller's wait reads for one of its arena children: 1
// when the child's done bit is set, and 1 when there is no child (its spawn
// found the task pool full, or it is gone), since a wait on a part that does
// not exist would never end; else 0.
inline int32_t gmBossPartDoneWord(GM_OBJ_WORK* child) {
  return !child || (gmBossPartStatus(child) & kGmBossPartDone) ? 1 : 0;
}

// --- life ---
// In the part's create function, after the model is attached and before any
// node table is added: suspends and hides the part (object flag 0x80, draw
// flag 0x20, and the flash colour allowed), installs main (second main), draw
// and the task's destroy, hangs a node list on the model and zeroes the block.
void gmBossPartInit(GM_OBJ_FUNC main, GM_OBJ_FUNC draw, GM_OBJ_WORK* obj, void (*destroy)(GS_TASK_HEAD*));
// The common step, first in every part's main: the update hook, the move and
// the turn, the box-off timer (re-activates the first box of both sets), the
// no-damage timer, the flash.
void gmBossPartUpdate(GM_OBJ_WORK* obj);
// The common draw: the override table into the model, the pin, then the
// model (with kGmBossPartTexAnim the part steps its texture animation itself).
void gmBossPartDraw(GM_OBJ_WORK* obj);
// The common destroy: the parent link and the pin gone, the extra matrix
// identity, node tables, overrides and the cue player given back, then the
// placed-object release.
void gmBossPartDestroy(GS_TASK_HEAD* head);
// Callbacks that only forward to the three above.
void gmZoneBossPartUpdateCb(GM_OBJ_WORK* obj);
void gmZoneBossPartDrawCb(GM_OBJ_WORK* obj);
void gmBossPartDestroyCb(GS_TASK_HEAD* head);

// --- part state ---
// The controller's switch: nothing when n is not below the count or is the
// current state; else the current state's leave, current = n, n's enter.
void gmBossPartSetState(GM_OBJ_WORK* obj, int32_t n);

// --- node tables ---
void gmBossPartNodeListInit(GM_OBJ_WORK* obj);
// The part's node table with room for n nodes, linked at the end of its node
// list, holding the ids in order; out[i] (when out is given) receives each
// id's entry index.
void gmBossPartAddNodeTable(GM_OBJ_WORK* obj, int32_t* out, const int32_t* nodes, int32_t n);
// The part's override table of n disabled entries for the ids, applied by
// gmBossNodeHookCopy as the model's draw hook; out as above.
void gmBossPartInitNodeTable(GM_OBJ_WORK* obj, int32_t* out, const int32_t* nodes, int32_t n);
// Override entry i: the matrix on top of the animated node, relative to its
// slot parent, enabled. Nothing for an entry outside the table.
void gmBossPartSetNodeMatrix(GM_OBJ_WORK* obj, int32_t i, const KY_MATRIX* matrix);
// A pinned child (gmBossPinChild.h) that writes override entry i (made a
// plain replace) from node table entry source, one follow step done and
// enabled; null when none could be made. A kind that extends the child asks
// for its own size.
GM_BOSS_PIN_CHILD_WORK* gmBossPartPinChild(GM_OBJ_WORK* obj, int32_t i, int32_t source, uint32_t size = 0);
// The attack box's offset to node table entry i's position, for both
// players' sides; an entry that holds no node (the model lacks it) puts the
// box on the part itself.
void gmBossPartBoxToNode(GM_OBJ_WORK* obj, int32_t i);
// With the pin bit and a live parent part: placed at the parent's node-table
// entry (rotation and extra matrix as the block says).
void gmBossPartFollowNode(GM_OBJ_WORK* obj);
// The draw hook cleared, the override table given back.
void gmBossPartNodeTableRelease(GM_OBJ_WORK* obj);
