// The actor of the game-side effect service: one effect object spawned into
// the running stage through the stage's effect spawners (common, zone,
// extended and boss banks), held by handle so that an effect the game ends
// first reads as gone, after which every accessor gives zeros.
//
// An effect spawned without a parent starts on the first player object and
// is then detached into world space. A stop-gently actor stops its effect at
// release and lets it finish; any other removes its object at once.
//
// An effect from a script's own archives (kind 4) loads the textures of the
// texture archive's first bundle first (a waiting task), then makes the
// effect object, which takes the texture list over.
#pragma once
#include <cstdint>

#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjWork.h"
#include "framework/kyRenderRequest.h"
#include "graphics/qxMath.h"
#include "script/game/erActorTask.h"
#include "ui/dmPart.h"

struct GM_EFF_WORK;
struct KY_ARCHIVE;
struct QX_TEXLIST;

namespace er::script {

// Flag bits of the actor.
enum : uint32_t {
  kEffActorStarted = 0x1,
  kEffActorReady = 0x2,
  kEffActorStopped = 0x4,
  kEffActorGently = 0x80,
};

// Kinds of the spawn.
enum : int32_t {
  kEffActorCommon = 0,
  kEffActorZone = 1,
  kEffActorExt = 2,
  kEffActorBoss = 3,
  kEffActorFiles = 4,
};

class CGameEffectObject final : public gm::CPart5 {
 public:
  CGameEffectObject() = default;
  ~CGameEffectObject() override;

  // Spawns by kind (0-3) with the id (the zone's column for kind 1). A spawn
  // that makes nothing (an id outside its bank, a bank not loaded, a stage
  // outside the stage table) leaves the actor not ready; false then.
  bool Spawn(int32_t kind, int32_t value, GM_OBJ_WORK* parent = nullptr);
  // An effect from script archives: entry 0 of the model archive is the
  // effect, the textures come from the texture archive's first bundle (none
  // without one). False, not ready, when there is no effect data or the
  // bundle cannot be loaded; the effect itself is made once the textures are
  // in (IsReady).
  bool BuildFromArchives(const void* model, const void* textures, int32_t motion, int32_t further);

  // --- parts ---
  void Release() override;
  bool IsReady() const override { return (flags_ & kEffActorReady) != 0; }
  bool IsReleased() const override { return (flags_ & kEffActorStarted) == 0; }
  void Update() override;
  void Draw() override {}

  uint32_t Flags() const { return flags_; }
  void SetGently(bool on) { flags_ = on ? flags_ | kEffActorGently : flags_ & ~kEffActorGently; }
  // The effect object while the actor is ready and the object lives.
  GM_EFF_WORK* Effect() const;
  GM_OBJ_WORK* Object() const;

  // Accessors: zeros (or nothing) without a ready actor and object.
  GM_VEC3 Position() const;
  GM_VEC3 Scale() const;
  GM_VEC3 Speed() const;
  GM_VEC3 Accel() const;
  QX_QUATERNION Rotation() const;
  void SetPosition(const GM_VEC3& v);
  void SetScale(const GM_VEC3& v);
  void SetSpeed(const GM_VEC3& v);
  // The identity turns the quaternion override off.
  void SetRotation(const QX_QUATERNION& q);

 private:
  void Bind(GM_OBJ_WORK* obj);
  // Makes the kind-4 effect object; false (and not started) when it cannot.
  bool CreateFromArchives();
  void WaitTextures();
  void WaitTexturesGone();
  void WaitLoadThenDrop();
  // Frees the texture list the actor still holds (none once an effect took it).
  void DropTextures();

  uint32_t flags_ = 0;
  int32_t kind_ = 0;
  int32_t value_ = 0;
  GM_OBJ_HANDLE object_{};
  // Kind 4.
  KY_ARCHIVE* model_ = nullptr;
  int32_t motion_ = 0;
  int32_t further_ = 0;
  QX_TEXLIST* texList_ = nullptr;
  void* texBuffer_ = nullptr;
  KY_REQUEST_TICKET ticket_ = -1;
  CActorTask task_;
};

}  // namespace er::script
