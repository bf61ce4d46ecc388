// The routines every rival state calls: guard and vulnerability (which never
// stack with the hurt blink), the attack and contact boxes with the contact's
// lane test, the two body sizes, holding the pace of the auto-scroll, the
// attached effects and the afterimage streak.
#pragma once
#include <cstdint>

#include "game/objects/gmObjHandle.h"

struct GM_HIT_BOX;
struct GM_OBJ_WORK;
struct GM_PLY_WORK;
struct KY_STREAK_DESC;

// The player's second flag word's bit that keeps homing attacks off it.
inline constexpr uint32_t kGmRivalNoHoming = 0x400000;
inline constexpr int16_t kGmRivalGuarded = 255;

// The two body sizes: bounds (x low, y low, x high, y high) and the map
// probe bytes.
struct GM_RIVAL_BODY {
  int16_t box[4];
  uint8_t probe[16];
};
extern const GM_RIVAL_BODY gmRivalBodies[2];

void gmRivalSetVulnerable(GM_PLY_WORK* rival);
void gmRivalSetGuard(GM_PLY_WORK* rival);
void gmRivalResetAttackBox(GM_PLY_WORK* rival);
void gmRivalSetContactBox(GM_PLY_WORK* rival);
void gmRivalSetContactBoxTall(GM_PLY_WORK* rival);
// The contact box's attack callback: boxes whose owners lie in different
// depth lanes do not touch (the hit is cancelled); in the same lane the
// contact box hits once and then stays off until a state turns it on.
void gmRivalLaneTest(GM_HIT_BOX* own, GM_HIT_BOX* other);

// Body n (0 normal, 1 large) at once; n outside 0..1 does nothing.
void gmRivalSetBody(GM_PLY_WORK* rival, int32_t n);
// Each bound one unit toward the large body; its probe bytes only once all
// four bounds have arrived.
void gmRivalGrowBody(GM_PLY_WORK* rival);

// The view's left edge the fights measure screen x from (the scroll origin).
float gmRivalViewLeft();
// Steers the x speed (the air speed while airborne, else the ground speed)
// so the rival holds screen x `x`: within 0.1 the scroll speed; behind, speeds
// up by `step` a frame to at most scroll + margin and never past the place;
// ahead, slows by `step` but not past the place, nor below scroll - margin;
// always within -15..15.
void gmRivalPaceTo(GM_PLY_WORK* rival, float x, float step, float margin);
// The zone-2 fight's pace (its words 45-47) and far pace (words 32-34).
void gmRivalKeepPace(GM_PLY_WORK* rival);
void gmRivalKeepPaceFar(GM_PLY_WORK* rival);

// The effect id of attached effect n (0..6) for the current stage's zone:
// zone 2's 107-113, any other zone's 167-172 (n 6 takes 168); -1 outside.
int32_t gmRivalEffectId(int32_t n);
// Spawns attached effect n with the rival as parent and n as its parameter
// (the effect's first word); 1-4 and 6 become the rival's attached effect,
// 5 drops it. Null when nothing was made.
GM_OBJ_WORK* gmRivalSpawnEffect(GM_PLY_WORK* rival, int32_t n);
// When the rival holds an attached effect: effect 5, and the reference is
// dropped.
void gmRivalEndEffect(GM_PLY_WORK* rival);
// The rival's attached effect (none after the effect ended).
extern GM_OBJ_HANDLE gmRivalAttached;

// Starts a streak that follows `obj`'s position (which must outlive it).
void gmStreakFollowCreate(KY_STREAK_DESC* desc, uint16_t user, GM_OBJ_WORK* obj);
// The descriptor of the rival's afterimage streak, following `obj`.
void gmRivalStreakDesc(KY_STREAK_DESC* desc, GM_OBJ_WORK* obj);
void gmRivalStreakStart(GM_PLY_WORK* rival);
