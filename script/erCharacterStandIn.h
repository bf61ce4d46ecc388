// Stand-in for the cut-scene scripting's character model object as far as
// the result screens use it: build from a model entry and a texture archive,
// release, placement, the rotation and the display and pause bits. Nothing
// is drawn yet; the object records what it was given so that its owners can
// be checked. Cut-scene scripting built later replaces this file.
#pragma once
#include <cstdint>

#include "game/manager/gmResultServices.h"

struct GM_GAME_HOOKS;

namespace er::script {

class CCharacterObject final : public gm::CResultCharacter {
 public:
  // Display bits of the model.
  enum : uint32_t { kHidden = 0x1, kPaused = 0x2 };

  void Release() override;
  bool IsReady() const override { return ready_; }
  bool IsReleased() const override { return !ready_; }
  void Update() override;
  void Draw() override {}

  void Build(const void* model, const void* textures) override;
  void Place(float x, float y, float z, float scale) override;
  void ApplyRotation(uint16_t angle, float ax, float ay, float az) override;
  void SetShown(bool shown) override;
  void SetRunning(bool running) override;
  bool Shown() const override { return (display_ & kHidden) == 0; }
  bool Running() const override { return (display_ & kPaused) == 0; }

  const void* Model() const { return model_; }
  float X() const { return x_; }
  float Y() const { return y_; }
  float Z() const { return z_; }
  float Scale() const { return scale_; }
  // The rotation as a quaternion (x, y, z, w).
  const float* Rotation() const { return rotation_; }
  int32_t Frames() const { return frames_; }

 private:
  bool ready_ = false;
  const void* model_ = nullptr;
  uint32_t display_ = kHidden | kPaused;
  float x_ = 0, y_ = 0, z_ = 0, scale_ = 1;
  float rotation_[4] = {0, 0, 0, 1};
  int32_t frames_ = 0;  // frames run while shown and running
};

}  // namespace er::script

// Fills the character maker's slot of the game manager's hooks.
void erCharacterGameHooksFill(GM_GAME_HOOKS* hooks);
