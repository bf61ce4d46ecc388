// A character model placed in the running stage as a game object, so that it
// moves, draws and is paused with the rest of the stage: the game-side model
// service's characters and the result screen's retry figures.
//
// Set-up starts the model's build; a waiting task then makes the object
// (priority 0x1500), binds the model, starts motion 0 and texture animation
// 0 and makes the actor ready; on the next frame it shows the object. Release
// marks the object for removal and a task waits until it is gone and the
// model has been given back. The object is held by handle: when the game ends
// it first, the actor reads it as gone and every accessor gives zeros.
#pragma once
#include <cstdint>

#include "game/manager/screens/gmResultServices.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageObj.h"
#include "graphics/qxMath.h"
#include "script/game/erActorTask.h"

struct KY_ARCHIVE;
struct GM_GAME_HOOKS;

// The character's work: the placed object and the words scripts read and
// write, kept for the character's own code.
struct ER_CHARACTER_WORK {
  GM_STAGE_OBJ_WORK stage;
  GM_VEC3 vec[2];
  int32_t words[4];
  GM_OBJ_WORD value;  // stored as given
  int16_t shorts[4];
};

namespace er::script {

// Flag bits of the character.
enum : uint32_t {
  kCharBuilt = 0x1,
  kCharReady = 0x2,
  kCharKeepHeld = 0x4,    // the object keeps display bit 0x10 after the first frame
  kCharKeepHidden = 0x8,  // and 0x20
  kCharHidden = 0x10,     // mirrors the hold state
  kCharOption = 0x40,     // the model's build option
  kCharOutline = 0x80,    // the model makes its outline request at build
};

inline constexpr uint16_t kCharPriority = 0x1500;
// The outline request's option words.
inline constexpr uint32_t kCharOutlineA = 2208;
inline constexpr uint32_t kCharOutlineB = 22;

class CCharacterObject final : public gm::CResultCharacter {
 public:
  // What the model is built from; the data stays the caller's.
  struct Source {
    const void* model = nullptr;  // a model file, or an archive whose entry 0 is one
    uint32_t modelSize = 0;
    KY_ARCHIVE* textures = nullptr;
    const void* motion = nullptr;  // motion file or archive; null: none
    uint32_t motionSize = 0;
    const void* texAnim = nullptr;  // texture-animation file or archive; null: none
    uint32_t texAnimSize = 0;
    uint32_t flagsA = 0;  // the model's two build words
    uint32_t flagsB = 0;
  };

  CCharacterObject();
  ~CCharacterObject() override;

  // Keeps the source, the outline and option bits (kCharOutline,
  // kCharOption) and builds.
  void Setup(const Source& source, uint32_t bits);
  // Starts the model's build. Nothing without model data; a model that
  // cannot be built leaves the actor failed (never ready).
  void Build();
  bool IsFailed() const { return failed_; }

  // --- parts ---
  void Release() override;
  bool IsReady() const override { return (flags_ & kCharReady) != 0; }
  bool IsReleased() const override { return (flags_ & kCharBuilt) == 0; }
  void Update() override {}
  void Draw() override {}

  // --- the result screen's character ---
  // model: a member of the textures archive (its size is taken from there).
  void Build(const void* model, const void* textures) override;
  void Place(float x, float y, float z, float scale) override;
  void ApplyRotation(uint16_t angle, float ax, float ay, float az) override;
  void SetShown(bool shown) override;
  void SetRunning(bool running) override;
  bool Shown() const override;
  bool Running() const override;

  // --- nodes ---
  int32_t FindNode(const char* name) const;
  // The posed node values, or the model file's; zeros (identity rotation)
  // outside the model.
  QX_VECTOR NodePos(int32_t node) const;
  QX_VECTOR NodeScale(int32_t node) const;
  QX_QUATERNION NodeRotation(int32_t node) const;
  bool HasPose() const;

  // Motion n on slot 0 (blended when the model blends) and texture animation n.
  void PlayMotion(int32_t n);
  // On: the object's display bit 0x4 (held frame) set and kCharHidden cleared.
  void SetHold(bool on);

  // The rotation (x, y, z, w); Apply loads it into the object's extra matrix
  // (the identity turns that matrix off).
  const QX_QUATERNION& Rotation() const { return rotation_; }
  void SetRotation(const QX_QUATERNION& q);

  GM_OBJ_WORK* Object() const;
  ER_CHARACTER_WORK* Work() const;
  GM_MODEL* Model() { return &model_; }
  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t bits, bool on) { flags_ = on ? flags_ | bits : flags_ & ~bits; }
  bool HasMotion() const { return source_.motion != nullptr; }
  bool HasTexAnim() const { return source_.texAnim != nullptr; }

 private:
  using Wait = void (CCharacterObject::*)();
  void StartTask(Wait wait);
  void RunWait();
  void EndTask();
  void WaitBuilt();
  void WaitShown();
  void WaitGone();
  void ApplyRotationNow();

  Source source_{};
  uint32_t flags_ = 0;
  bool failed_ = false;
  GM_MODEL model_{};
  GM_RES_SLOT modelSlot_{};
  GM_RES_SLOT motionSlot_{};
  GM_RES_SLOT texAnimSlot_{};
  QX_QUATERNION rotation_{0.0f, 0.0f, 0.0f, 1.0f};
  GM_OBJ_HANDLE object_{};
  CActorTask task_;
  Wait wait_ = nullptr;
};

}  // namespace er::script

// Fills the character maker's slot of the game manager's hooks.
void erCharacterGameHooksFill(GM_GAME_HOOKS* hooks);
