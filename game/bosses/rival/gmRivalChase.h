// The rival's boss states of the zone-2 fight (163-187 of its state table)
// and the effect objects they spawn. The controller enters them with
// gmPlyChangeState and watches which state the rival is in:
//   163 arrival on the carrier, 164 chase (the hub every attack returns to),
//   165 leave to the right, 166 launcher arc, 167 come back from the right,
//   168 (no code enters it), 169 charge, 181 last charge, 185 hit reaction,
//   186 defeat, 187 parked (also 199);
//   attacks: 170/171/172 leap A, 173/174/172 leap B, 175/176/177 shooting,
//   178/179/180 homing dashes, 182/183/184 the last phase's bouncing dash.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_PLY_WORK;

// Puts the entries into the rival's state table (table 5).
void gmRivalChaseStatesInstall();

void gmRivalChaseArrive(GM_PLY_WORK* rival);     // 163
void gmRivalChaseRun(GM_PLY_WORK* rival);        // 164
void gmRivalChaseLeave(GM_PLY_WORK* rival);      // 165
void gmRivalChaseLaunched(GM_PLY_WORK* rival);   // 166
void gmRivalChaseReturn(GM_PLY_WORK* rival);     // 167
void gmRivalChaseUnused(GM_PLY_WORK* rival);     // 168
void gmRivalChaseCharge(GM_PLY_WORK* rival);     // 169
void gmRivalChaseLastCharge(GM_PLY_WORK* rival); // 181
void gmRivalChaseHurt(GM_PLY_WORK* rival);       // 185
void gmRivalChaseDefeat(GM_PLY_WORK* rival);     // 186
void gmRivalChaseParked(GM_PLY_WORK* rival);     // 187, 199

void gmRivalChaseLeap(GM_PLY_WORK* rival);       // 170, 173, 182
void gmRivalChaseDashA(GM_PLY_WORK* rival);      // 171
void gmRivalChaseSweep(GM_PLY_WORK* rival);      // 172
void gmRivalChaseDashB(GM_PLY_WORK* rival);      // 174
void gmRivalChaseRise(GM_PLY_WORK* rival);       // 175
void gmRivalChaseThrow(GM_PLY_WORK* rival);      // 176
void gmRivalChaseDescend(GM_PLY_WORK* rival);    // 177
void gmRivalChaseHover(GM_PLY_WORK* rival);      // 178
void gmRivalChaseHoming(GM_PLY_WORK* rival);     // 179
void gmRivalChaseReturnHover(GM_PLY_WORK* rival);// 180
void gmRivalChaseBounce(GM_PLY_WORK* rival);     // 183
void gmRivalChaseBurst(GM_PLY_WORK* rival);      // 184

// The frames to wait before a homing dash so that it meets the course's
// 128-unit rhythm, and (lead given) the extra x speed that makes up for the
// part of a period it cannot wait. Never negative; 0 with a lead of 0 when
// the scroll does not move forward or the dash has no vertical speed.
float gmRivalHomingLead(GM_PLY_WORK* rival, float* lead);

// --- effects ---
// The charge glow (n 0, 1) and the burst (n 2).
GM_OBJ_WORK* gmRivalSpawnChargeEffect(GM_PLY_WORK* rival, int32_t n);
// The spin dash's dust, the landing impact at the rival's feet, the three
// defeat effects, the hit effect (ends after 60 frames).
GM_OBJ_WORK* gmRivalSpawnDust(GM_PLY_WORK* rival);
GM_OBJ_WORK* gmRivalSpawnImpact(GM_PLY_WORK* rival);
void gmRivalDefeatEffects(GM_PLY_WORK* rival);
GM_OBJ_WORK* gmRivalSpawnHurtEffect(GM_PLY_WORK* rival);
// The shot of kind 0..3 held in the rival's hand until motion 177 throws it.
GM_OBJ_WORK* gmRivalSpawnShot(GM_PLY_WORK* rival, int32_t kind);
// A ground fire of pattern 0..3 at (x, y), in the given lane.
GM_OBJ_WORK* gmRivalSpawnFire(GM_PLY_WORK* rival, int32_t pattern, float x, float y, bool front);
// Main callbacks of the attached effects (n 1-4, 6) and the flash (n 0).
void gmRivalAttachedMain(GM_OBJ_WORK* eff);
void gmRivalFlashMain(GM_OBJ_WORK* eff);
// The shot's and fires' boxes: no hit across the depth lanes.
void gmRivalShotLaneTest(struct GM_HIT_BOX* own, struct GM_HIT_BOX* other);
