// What the game-side script services share when they read and write a game
// object's fields through argument words.
#pragma once
#include <cstdint>

#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"
#include "script/engine/erVm.h"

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

inline void gmScriptTakeVec(const ER_VM_ARGS& args, uint32_t i, GM_VEC3* v) {
  *v = GM_VEC3{args.F(i), args.F(i + 1), args.F(i + 2)};
}

}  // namespace gm::script
