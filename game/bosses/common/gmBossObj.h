// Small object routines that several bosses share: the smoke of a damaged
// part, the destroy callback of a boss child, the touch callback that
// reports a part's contact to its parent, and the defeat white flash as an
// object of its own.
//
// The first-set bosses keep three words these routines read in the object's
// free words: the event word (bit 0x2 smoke on), the body's status word
// (bit 0x10000000 a part touched a player) and the stage object's count of
// live children.
#pragma once
#include <cstdint>

#include "game/objects/gmObjWork.h"

struct GS_TASK_HEAD;
struct GM_HIT_BOX;
struct GM_EFF_WORK;
struct GM_PLY_WORK;

inline constexpr uint32_t kGmBossEventSmoke = 0x2;
inline constexpr uint32_t kGmBossStatusTouched = 0x10000000;
inline constexpr int32_t kGmBossSmokeEffect = 99;
inline constexpr float kGmBossSmokeRise = 32.0f;

inline uint32_t& gmBossEvents(GM_OBJ_WORK* obj) { return obj->word[0].u; }
inline uint32_t& gmBossStatus(GM_OBJ_WORK* obj) { return obj->word[1].u; }
inline int32_t& gmBossChildCount(GM_OBJ_WORK* obj) { return obj->word[2].i; }

// The other player as the bosses ask for it: the player's own rule (slot 1's
// is slot 0; slot 0's is slot 1, none from stage 28 on), null for none.
GM_PLY_WORK* gmBossGetOtherPlayer(const GM_PLY_WORK* player);

// Spawns common effect 99 on the object, 32 higher, and sets its smoke bit;
// the smoke runs gmBossPartSmokeMain. Returns the smoke (null when none).
GM_EFF_WORK* gmBossPartSmoke(GM_OBJ_WORK* obj);
// The smoke's main: stops the emission once the part's smoke bit is clear
// (or the part is gone); deletes the smoke when its motion has ended.
void gmBossPartSmokeMain(GM_OBJ_WORK* eff);
// Destroy callback of a boss child: the owner's child count - 1, the owner
// link cleared, then the placed-object release.
void gmBossChildRelease(GS_TASK_HEAD* head);
// The knock-back of a player who touched a boss body: the rebound into the
// fall (the fall callback by the player's co-op and cart bits), x speed
// -across when its last x movement was 0 or more (else +across), y speed
// +up when it lies below the body (else -up), the spring bit for `frames`.
void gmBossKnockBack(const GM_OBJ_WORK* body, GM_PLY_WORK* p, float across, float up, float frames);
// Its two halves: the rebound into the fall, then the push (for a boss whose
// push depends on the state the rebound left).
void gmBossKnockBackStart(GM_PLY_WORK* p);
void gmBossKnockBackPush(const GM_OBJ_WORK* body, GM_PLY_WORK* p, float across, float up, float frames);
// Attack callback of a part: sets the touched bit in the status word of the
// parent of the box's owner.
void gmBossPartOnTouch(GM_HIT_BOX* box, GM_HIT_BOX* other);
// An object that runs the defeat whiteout and deletes itself, with its last
// fade, once the whiteout is done. Null when none could be made.
GM_OBJ_WORK* gmBossWhiteFlash();

// A numbered boss body's state switch: the leave routine of the current
// state (when it is one of the count), then state n (ignored outside 0 to
// count - 1) with the old one kept in *prev, its enter routine, and a trace
// line naming the boss and both states.
struct GM_BOSS_STATE_TABLES {
  const char* boss;  // for the trace line
  int32_t count;
  const GM_OBJ_FUNC* enter;
  const GM_OBJ_FUNC* leave;
};
void gmBossStateSwitch(GM_OBJ_WORK* body, int32_t* state, int32_t* prev, int32_t n, const GM_BOSS_STATE_TABLES& t);
