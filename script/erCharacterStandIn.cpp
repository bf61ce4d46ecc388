/*
 * Keeps a character's state in plain fields: Build makes it ready, the two display bits gate the
 * frame counter, and Release makes it not ready, hidden and paused again but keeps placement and
 * rotation.
 */
#include "script/erCharacterStandIn.h"

#include <cmath>

#include "game/manager/gmGameHooks.h"

namespace er::script {

void CCharacterObject::Release() {
  ready_ = false;
  model_ = nullptr;
  display_ = kHidden | kPaused;
  frames_ = 0;
}

void CCharacterObject::Update() {
  if (ready_ && display_ == 0) ++frames_;
}

// A null argument leaves the object as it was. textures is only tested, not kept, and the display
// bits stay unchanged.
void CCharacterObject::Build(const void* model, const void* textures) {
  if (!model || !textures) return;
  model_ = model;
  ready_ = true;
}

void CCharacterObject::Place(float x, float y, float z, float scale) {
  x_ = x;
  y_ = y;
  z_ = z;
  scale_ = scale;
}

// 65536 is a full turn, so 16384 about (0, 0, 2) gives half = pi/4 and the quaternion (0, 0,
// 0.707, 0.707). Dividing by len allows an axis of any length; the test avoids dividing by zero.
void CCharacterObject::ApplyRotation(uint16_t angle, float ax, float ay, float az) {
  const float len = std::sqrt(ax * ax + ay * ay + az * az);
  const float half = static_cast<float>(angle) * 3.14159265f / 65536.0f;
  const float s = len > 0.0f ? std::sin(half) / len : 0.0f;
  rotation_[0] = ax * s;
  rotation_[1] = ay * s;
  rotation_[2] = az * s;
  rotation_[3] = std::cos(half);
}

void CCharacterObject::SetShown(bool shown) { display_ = shown ? display_ & ~kHidden : display_ | kHidden; }

void CCharacterObject::SetRunning(bool running) { display_ = running ? display_ & ~kPaused : display_ | kPaused; }

}  // namespace er::script

void erCharacterGameHooksFill(GM_GAME_HOOKS* h) {
  h->characterNew = []() -> gm::CResultCharacter* { return new er::script::CCharacterObject(); };
}
