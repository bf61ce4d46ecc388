// What the final boss's steps share (the controller's own files only): the
// players, the orders to the parts that several steps give, the camera hold
// and the body's cue player.
#pragma once
#include <cstdint>

#include "game/bosses/final/gmBossFinal.h"

struct GM_PLY_WORK;

namespace gm::boss::final_steps {

// Camera 0's flag: a boss scene holds the camera.
inline constexpr uint32_t kCameraHeld = 0x40;
// The ring manager's flag words.
inline constexpr uint32_t kRingMgrFrozen = 0x1;
inline constexpr uint32_t kRingMgrNoCollect = 0x80;
// Player flag word 1 (status): held by a boss scene; carried.
inline constexpr uint32_t kPlyHeld = 0x400000;
inline constexpr uint32_t kPlyCarried = 0x400;
inline constexpr uint32_t kPlySuper = 0x4000;
inline constexpr uint32_t kPlyBounced = 0x20;
// Player flag word 2 (mode): paired with the other player; the pair's
// partner side; the ring bit.
inline constexpr uint32_t kPlyPaired = 0x400;
inline constexpr uint32_t kPlyPairPartner = 0x40000;
inline constexpr uint32_t kPlyRingBit = 0x4;
// Player flag word 4 (extra): in the boss scene.
inline constexpr uint32_t kPlyInScene = 0x800;
inline constexpr uint32_t kPlyPartnerResume = 0x400000;
// The movement bits a boss scene clears.
inline constexpr uint32_t kPlyMoveSceneBits = 0x4000u | 0x20000u | 0x20000000u;

// The player of slot 0 or 1, or null.
GM_PLY_WORK* player(int32_t slot);
// Online co-op below stage 28: both players take part in the waits and the
// trigger.
bool bothTakePart();
// Object kind of the lane flag and of the movement: helpers on a player.
void setLane(GM_PLY_WORK* p, bool front);

void cameraHold(bool on);
// The body's move target (x, y, z) in `frames`, then event 6.
void bodyMoveTo(const CFinalBoss& boss, float x, float y, float z, int32_t frames);
// Each ring's gather time, then event e (5 gather, 6 spread).
void ringsGather(const CFinalBoss& boss, int32_t frames, int32_t e);
// Spread directions for rings 4, 5, 6, gather time 30, event 6.
void ringsSpread(const CFinalBoss& boss, const QX_VECTOR dirs[3]);
// The sequences' spread: (0, 1, 0), (0, -1, 0), (0, 1, 0) turned by the
// body's z angle.
void ringsSpreadFromBody(const CFinalBoss& boss);
// Event 4 to rings 4 and 5, e to ring 6.
void ringsSettle(const CFinalBoss& boss, int32_t e6);
// The ring manager's depth triple := (0, 0, body z + 120).
void ringDepthToBody(const CFinalBoss& boss);
// A cue on the body's cue player (the default one without a body).
void bodyCue(const CFinalBoss& boss, const char* name);
// Stops the body's cue player, its volume back to 1.
void bodyCueStop(const CFinalBoss& boss);

// The grab, the throw and the wait of the core-hit, time-out and special
// sequences.
enum class Variant { CoreHit, Timeout, Special };
void takeControl();
// false while a player cannot be grabbed yet (paired, or in state 73, 32,
// 57 or 24): the caller tries again next frame.
bool grabBoth(const CFinalBoss& boss, Variant v);
void throwBack(const CFinalBoss& boss, Variant v);
// true once the throws have landed (player 1 out of state 201, and player 2
// when both take part).
bool throwsDone();
// Every player: the boss scene's bit cleared and the computer player resumed.
void releaseControl();

}  // namespace gm::boss::final_steps
