// The in-game special stage's player: a full player of the player subsystem
// (GM_PLY_WORK, the character models and motions, movement parameters, state
// switch and shared state entries) that runs on the inside of the course's
// half-pipe. It reads its own pad, steers by a heading relative to the
// course path, finds itself on the course paths every frame and stands on
// the pipe's surface, and installs its own entries for states 0 (stand),
// 16 (fall), 17 (jump) and 21 (air dash) in the special-stage state table.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"
#include "special_stage/course/ssCourse.h"

struct GM_GAME_HOOKS;

// The special-stage fields of the player.
struct SS_PLAYER_WORK {
  GM_VEC3 forward;  // unit: the orientation applied to (0, 0, 1)
  int32_t heading;  // QX_ANGLE about the down vector, relative to the path; within +-8191
  int32_t pointIndex;
  GM_VEC3 coursePoint;  // the position projected onto the current path
  GM_VEC3 tangent;
  GM_VEC3 down;  // side angle 0 lies this way
  const SS_COURSE_PATH* path;  // null: off the course
  int32_t sideAngle;  // QX_ANGLE about the tangent from the down vector
  GM_VEC3 normal;  // the pipe surface's normal at the side angle
  GM_VEC3 airVelocity;
  GM_VEC3 prevCoursePoint;
  GM_VEC3 prevTangent;
  GM_OBJ_HANDLE markedTarget;  // the homing target the lock-on marker was made for
};

// The player object: the player's record, then its special-stage fields.
struct SS_PLAYER {
  GM_PLY_WORK ply;
  SS_PLAYER_WORK ss;
};

inline constexpr uint16_t kSsPlayerPriority = 0x1100;
inline constexpr int32_t kSsPlayerHeadingMax = 8191;
inline constexpr int32_t kSsPlayerHeadingStep = 455;
inline constexpr int32_t kSsPlayerRimAngle = 10558;
inline constexpr int32_t kSsPlayerSideMax = 10922;
inline constexpr float kSsPlayerGravity = 0.18f;
inline constexpr float kSsPlayerGravityReleased = 0.48f;
inline constexpr int32_t kSsPlayerAirDashFrames = 20;

inline SS_PLAYER* ssPlayerOf(GM_OBJ_WORK* obj) { return reinterpret_cast<SS_PLAYER*>(obj); }

// Kind 0 lead, 1 partner, 2 rival (3 and more: 0), pad number, slot 0 or 1.
// Placed on the course's first node, in state 0; null when no object could
// be made.
GM_OBJ_WORK* ssPlayerCreate(int32_t kind, int32_t pad, int32_t slot);
// Installs the special-stage state entries (0, 16, 17, 21) in the
// special-stage state table; creation does it too.
void ssPlayerStatesInstall();

// The object's callbacks.
void ssPlayerMain(GM_OBJ_WORK* obj);
void ssPlayerControl(GM_OBJ_WORK* obj);
void ssPlayerMove(GM_OBJ_WORK* obj);
void ssPlayerLocate(GM_OBJ_WORK* obj);
void ssPlayerDraw(GM_OBJ_WORK* obj);

// The steps, one by one.
void ssPlayerReadPad(SS_PLAYER* ply);
void ssPlayerActionCheck(SS_PLAYER* ply);
void ssPlayerGroundSpeed(SS_PLAYER* ply);
void ssPlayerAirControl(SS_PLAYER* ply);

// The state entries and their frame callbacks.
void ssPlayerStand(GM_PLY_WORK* ply);
void ssPlayerStandFrame(GM_PLY_WORK* ply);
void ssPlayerFall(GM_PLY_WORK* ply);
void ssPlayerJump(GM_PLY_WORK* ply);
void ssPlayerJumpFrame(GM_PLY_WORK* ply);
void ssPlayerAirDash(GM_PLY_WORK* ply);
void ssPlayerAirDashFrame(GM_PLY_WORK* ply);

// The player's current course path, null when none (or not a special-stage
// player).
const SS_COURSE_PATH* ssPlayerPath(GM_OBJ_WORK* obj);
// The game camera's slot: the path, forward direction and surface normal.
void ssPlayerGameHooksFill(GM_GAME_HOOKS* hooks);
