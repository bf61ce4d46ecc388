// What the game-side script services share when they read and write a game
// object's fields through argument words.
#pragma once
#include <cstdint>

#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"
#include "script/engine/erVm.h"
#include "script/engine/erArgFloat.h"

namespace gm::script {

// The render bit pair of the stage environment a script switches: 0x80 on
// its own, or 0x100 and 0x200 together.
inline constexpr uint32_t kGmScriptEnv80 = 0x80;
inline constexpr uint32_t kGmScriptEnv300 = 0x300;

inline void gmScriptSetEnv80(GM_OBJ_WORK* obj, bool on) {
  obj->envFlags = (obj->envFlags & ~(kGmScriptEnv80 | kGmScriptEnv300)) | (on ? kGmScriptEnv80 : kGmScriptEnv300);
}

inline bool gmScriptIsIdentity(const QX_QUATERNION& q) {
  return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
}

// Words i..i+2 from a vector; zeros for null.
inline void gmScriptPutVec(const ER_VM_ARGS& args, uint32_t i, const GM_VEC3* v) {
  args.SetF(i, v ? v->x : 0.0f);
  args.SetF(i + 1, v ? v->y : 0.0f);
  args.SetF(i + 2, v ? v->z : 0.0f);
}

// Words i..i+2 into a vector, checked (erArgFloats): false, the vector
// untouched, when one is no finite number; clamped to range.
inline bool gmScriptTakeVec(const ER_VM_ARGS& args, uint32_t i, ER_FLOAT_RANGE range, const char* command,
                            GM_VEC3* v) {
  float f[3];
  if (!erArgFloats(args, i, 3, range, command, f)) return false;
  *v = GM_VEC3{f[0], f[1], f[2]};
  return true;
}

// Words i..i+3 as a rotation quaternion, checked as gmScriptTakeVec.
inline bool gmScriptTakeQuat(const ER_VM_ARGS& args, uint32_t i, const char* command, QX_QUATERNION* q) {
  float f[4];
  if (!erArgFloats(args, i, 4, kErFloatUnit, command, f)) return false;
  *q = QX_QUATERNION{f[0], f[1], f[2], f[3]};
  return true;
}

}  // namespace gm::script
