// The player object's callbacks: frame status (input and per-frame checks,
// timers, invincibility), frame control (the state machine, the trail), the
// post, the damage callback of the body box, the lane tests of the
// attack and touch boxes, and the task destroy.
#pragma once
#include "game/player/base/gmPlyWork.h"

void gmPlyFrameStatus(GM_OBJ_WORK* obj);
// The special stage's frame status: input, time limit and landing, and, while
// the lead lets the camera steer, the gravity from the camera's roll.
void gmPlyFrameStatusSpecial(GM_OBJ_WORK* obj);
// The map collision's special-stage rules hold while the camera drives the
// gravity: on the special stage while the slot-0 player's movement is on.
int gmPlySpecialNarrow();
struct GM_MAP_COLL_HOOKS;
void gmPlyMapCollHooksFill(GM_MAP_COLL_HOOKS* hooks);
void gmPlyFrameControl(GM_OBJ_WORK* obj);

// The trail's share of the frame control: the vector back along this
// frame's movement (y up, length capped at 9), the length the motion stretch
// is given, and whether the trail is released for this frame. Keeps the
// slot's last seen motion and stretch flag.
struct GM_PLY_TRAIL_STEP {
  float vec[3];
  float length;
  bool release;
};
GM_PLY_TRAIL_STEP gmPlyTrailStep(GM_PLY_WORK* ply);
// The factor the trail length is passed with; the walk (motion 20) sets it
// to 0.65 and it stays so (1.0 from the lead's creation).
extern float gmPlyTrailFactor;
// A new player of the slot starts with no motion seen (the lead also puts
// the factor back).
void gmPlyTrailSlotReset(int slot);

void gmPlyPost(GM_OBJ_WORK* obj);
// The post of a player that runs a course of its own (the special stage's
// player, the final zone's racing rival): the holder's flag upkeep of
// gmPlyPost without the camera follow.
void ssPlayerPost(GM_OBJ_WORK* obj);
void gmPlyDamage(GM_HIT_BOX* body, GM_HIT_BOX* attacker);
void gmPlyLaneTest(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmPlyLaneTest2(GM_HIT_BOX* own, GM_HIT_BOX* other);
int gmPlyReleaseDone(GM_OBJ_WORK* obj);
