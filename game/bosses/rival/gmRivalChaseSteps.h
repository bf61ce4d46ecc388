// What the zone-2 rival's states share (internal to game/bosses/rival/): the
// fight's words, the rival's three work words (work value, step, timer),
// screen x and top-line y, air mode, motions and facing, cues.
#pragma once
#include <cmath>
#include <cstdint>
#include <numbers>

#include "framework/gsSnd.h"
#include "game/bosses/rival/gmBossChase.h"
#include "game/bosses/rival/gmBossChaseParam.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmModel.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

inline float rz2F(int i) { return gmBossChaseParam.w[i].f; }
inline int32_t rz2I(int i) { return gmBossChaseParam.w[i].i; }

inline GM_OBJ_WORD& rz2Work(GM_PLY_WORK* r) { return r->obj.word[0]; }
inline int32_t& rz2Step(GM_PLY_WORK* r) { return r->obj.word[1].i; }
inline GM_OBJ_WORD& rz2Timer(GM_PLY_WORK* r) { return r->obj.word[2]; }

inline float rz2Scroll() { return gmGmkScroll.speed; }
inline float rz2ScreenX(const GM_PLY_WORK* r) { return r->obj.pos.x - gmRivalViewLeft(); }
inline float rz2TopY(const GM_PLY_WORK* r) { return r->obj.pos.y - gmBossChaseTopLine(); }

// Movement flag bits the states set and clear.
inline constexpr uint32_t kRz2AirX = 0x8000;  // horizontal motion from the air speed
inline constexpr uint32_t kRz2Air = kRz2AirX | kGmMoveFree;
inline constexpr uint32_t kRz2KeepSpeed = 0x4000;
inline constexpr uint32_t kRz2Ceiling = 0x2;
inline constexpr uint32_t kRz2Walls = 0x4 | 0x8;
// The draw-matrix bit of the rival (the pose matrix replaces its pitch).
inline constexpr uint32_t kRz2DrawMatrix = kGmPlyAcPose;

inline bool rz2Airborne(const GM_PLY_WORK* r) { return (r->obj.moveFlags & kRz2AirX) != 0; }
inline bool rz2Grounded(const GM_PLY_WORK* r) { return (r->obj.moveFlags & kGmMoveGround) != 0; }

inline void rz2AirMode(GM_PLY_WORK* r, bool gravity) {
  uint32_t& f = r->obj.moveFlags;
  f = (f | kRz2Air) & ~(kGmMoveGround | kGmMoveWasGround);
  if (gravity)
    f |= kGmMoveGravity;
  else
    f &= ~kGmMoveGravity;
}

inline void rz2Speeds0(GM_PLY_WORK* r) {
  r->obj.speed = GM_VEC3{};
  r->obj.groundSpeed = 0.0f;
}
inline bool rz2Lane(const GM_PLY_WORK* r) { return (r->obj.flags & kGmObjLayer1) != 0; }
inline void rz2SetLane(GM_PLY_WORK* r, bool front) {
  if (front)
    r->obj.flags |= kGmObjLayer1;
  else
    r->obj.flags &= ~kGmObjLayer1;
}

inline void rz2Motion(GM_PLY_WORK* r, int32_t m, bool loop = false) {
  gmPlySetMotion(r, m);
  if (loop) r->obj.dispFlags |= kGmDispLoop;
}
inline bool rz2Ended(const GM_PLY_WORK* r) { return (r->obj.dispFlags & kGmDispEnded) != 0; }
inline float rz2Frame(const GM_PLY_WORK* r) { return r->obj.model ? r->obj.model->motionFrame[0] : 0.0f; }
inline void rz2EndBlend(GM_PLY_WORK* r) {
  if (r->obj.model) r->obj.model->flags &= ~kGmModelBlending;
}
inline void rz2PlaybackSpeed(GM_PLY_WORK* r, float s) {
  if (GM_MODEL* m = r->obj.model) m->motionSpeed[0] = m->motionSpeed[1] = s;
}

inline void rz2FaceLeft(GM_PLY_WORK* r) {
  if (!gmPlyFacingLeft(r)) gmPlyToggleFacing(r);
}
inline void rz2FaceRight(GM_PLY_WORK* r) {
  if (gmPlyFacingLeft(r)) gmPlyToggleFacing(r);
}

inline void rz2Cue(const char* name) { gsSndPlayCue(nullptr, name, 0); }

// An angle in 16-bit units from a direction (cut toward zero).
inline uint16_t rz2Angle(float y, float x) {
  return uint16_t(int32_t(std::atan2(y, x) * float(kQxAngleHalf) / std::numbers::pi_v<float>));
}

// The depth of the front (1) or back (0) lane.
float rz2LaneZ(int front);
// The controller's target is in the front lane.
bool rz2TargetFront();
// The controller's record of the rival fight, null without one.
inline GM_BOSS_CHASE_WORK* rz2Ctrl() { return gmBossChaseWork(); }
// Cue player A stopped at once.
void rz2StopCueA();
// The burner flame renewed: mode, with or without its cue.
void rz2Burner(GM_PLY_WORK* r, int32_t mode, bool cue);
// The attack box armed for a dash: strength 4, x -16..16, y -19..13.
void rz2ArmDash(GM_PLY_WORK* r);
// Vibration on both pads for `frames` at `strength`.
void rz2Rumble(uint16_t strength, float frames);
// Guarded at once whatever the blink (homing off, body resistance 255; the
// blink gives 1 back).
void rz2GuardNow(GM_PLY_WORK* r);
// The burst of a charge at frame 24 of motion 168 (leaving attached effect
// `trail`) and the streak at frame 30, once each (work value bits 0x1, 0x2).
void rz2BurstFrames(GM_PLY_WORK* r, int32_t trail);
inline constexpr int32_t kRz2BurstDone = 0x1;
inline constexpr int32_t kRz2StreakDone = 0x2;
