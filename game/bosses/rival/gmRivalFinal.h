// The rival in the final zone: its spawn, its draw (shared with the zone-2
// fight), the body's reaction to a player's hit, the sparks of its attack
// and contact boxes, the routines its final-zone states share, the main and
// pad hook of the racing rival, and the scaling of a player's movement
// parameters that the race uses.
#pragma once
#include <cstdint>

struct GM_HIT_BOX;
struct GM_OBJ_WORK;
struct GM_PLY_WORK;
struct GM_PLY_RAW_INPUT;

inline constexpr int32_t kGmRivalSparkEffect = 182;
inline constexpr int32_t kGmRivalShutterEffect = 199;
inline constexpr int32_t kGmRivalShutterType = 793;

// Null when no rival could be made.
GM_PLY_WORK* gmRivalSpawnFinal();
void gmRivalDraw(GM_OBJ_WORK* obj);
// What a player's hit on the rival's body does in one fight: the fight's hit
// count (given whether the attacker is in its super form), the blink, and
// the attacker's rebound speed (x on top of the scroll speed, y) from the
// homing attack and otherwise; `gate`: no rebound while the rival is in
// states 77-97 or 154.
struct GM_RIVAL_HIT {
  void (*count)(int strong);
  float blink;
  float speed[2];
  float homingSpeed[2];
  bool gate;
};
// Nothing while player 1 is carried, unless online below stage 28; else
// the count, effect 41 at the body's middle, the attack box reset, the
// guarded blink, the attacker's pad burst and rebound.
void gmRivalBodyHit(GM_HIT_BOX* own, GM_HIT_BOX* attacker, const GM_RIVAL_HIT& hit);
// The body box's defence callback in the final zone.
void gmRivalOnHitFinal(GM_HIT_BOX* own, GM_HIT_BOX* attacker);
// The short rumble of a hit: slot 0 or 1, both motors 8192 for 30 frames.
void gmRivalPadBurst(int32_t slot);
// Attack box: effect 182 on a player it meets, at the overlap's middle.
void gmRivalHitSpark(GM_HIT_BOX* own, GM_HIT_BOX* other);
// Contact box: effect 199 on a shutter door (layout type 793) it meets.
void gmRivalShutterSpark(GM_HIT_BOX* own, GM_HIT_BOX* other);
// The attack box sized and switched on (its twin gmRivalResetAttackBox
// leaves it off).
void gmRivalArmAttackBox(GM_PLY_WORK* rival);
void gmRivalSetBodyFinal(GM_PLY_WORK* rival, int32_t n);
void gmRivalGrowBodyFinal(GM_PLY_WORK* rival);
// Holds the rival at the race block's screen x (word 29), step word 31,
// margin word 32.
void gmRivalKeepPaceFinal(GM_PLY_WORK* rival);
// The working movement values from the player's table record, speeds by a
// (capped at 15 where the standard load caps), accelerations by b,
// decelerations by c; (1, 1, 1) gives the standard values back.
void gmPlyScaleParams(GM_PLY_WORK* ply, float a, float b, float c);
// The racing rival's object main: pad, landing, then the blink as always.
void gmRivalRaceMain(GM_OBJ_WORK* obj);
// The racing rival's pad hook: the controller's rival pad (nothing without
// a controller).
void gmRivalRacePad(GM_PLY_RAW_INPUT* dest, GM_PLY_WORK* ply, int32_t source);
