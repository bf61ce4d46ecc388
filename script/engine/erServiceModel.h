// The model service: 3D models in cut-scenes, answering ids 0xFF05xxxx.
// Scripts make a model from up to four file handles (model, textures, two
// motions), place, scale and turn it, start and time its motions, freeze and
// hide it and read its nodes; one model can be made the camera, its nodes
// "camera_pos" and "target_pos" then give the view every frame.
//
// Freezing an entry stops its model object's steps. A freeze request takes
// effect after one more update, an unfreeze request at the next update.
#pragma once
#include <cstdint>
#include <map>

#include "script/engine/erService.h"
#include "ui/erModelObject.h"

namespace er::script {

inline constexpr uint32_t kServiceModelNumber = 0x05;
inline constexpr uint32_t kServiceModelCommands = 24;

// Entry flag bits of the model services (the game side's too).
enum : uint32_t {
  kModelFrozen = 1u << 0,
  kModelUnfreezeRequest = 1u << 1,
  kModelFreezeRequest = 1u << 2,
};

// The freeze word of an entry, as both model services and the game-side
// effect service keep it.
struct ER_FREEZE {
  uint32_t flags = 0;
  // After the entry's own step: a freeze request freezes, else an unfreeze
  // request thaws.
  void Settle();
  void Request(bool freeze);
  bool Frozen() const { return (flags & kModelFrozen) != 0; }
  // Frozen or about to be, with no unfreeze pending.
  bool ReadsFrozen() const {
    return !(flags & kModelUnfreezeRequest) && (flags & (kModelFrozen | kModelFreezeRequest));
  }
};

// The model object's option bit and its override bit, whose word is the draw key.
inline constexpr uint32_t kModelOption = kErModelHoldEnd;
inline constexpr uint32_t kModelOverride = kErModelRecordAtOnce;

// The camera a camera model gives.
inline constexpr int32_t kScriptCameraFov = 0x293E;
inline constexpr float kScriptCameraNear = 1.0f;
inline constexpr float kScriptCameraFar = 1000.0f;

class CServiceModel final : public CService {
 public:
  class CEntry {
   public:
    bool IsReady() const { return model.IsReady(); }
    bool IsReleased() const { return model.IsReleased(); }
    void Update();
    void Release();

    uint32_t handle = 0;
    uint32_t files[4] = {};   // model, textures, first motion, second motion
    void* data[4] = {};
    uint32_t sizes[4] = {};
    uint32_t buildValue = 0;
    uint32_t buildFlags = 0;
    ER_FREEZE freeze;
    int32_t references = 0;
    bool failed = false;   // the model could not be built
    bool dropped = false;  // destroyed: erased once released, found by no lookup
    CModelObject model;
  };

  CServiceModel();
  ~CServiceModel() override;

  ER_VM_RESULT CreateModel(ER_VM_ARGS& args);       // 0
  ER_VM_RESULT DestroyModel(ER_VM_ARGS& args);      // 1
  ER_VM_RESULT DestroyAllModels(ER_VM_ARGS& args);  // 2
  ER_VM_RESULT SetCameraModel(ER_VM_ARGS& args);    // 3
  ER_VM_RESULT IsModelRunning(ER_VM_ARGS& args);    // 4
  ER_VM_RESULT SetModelRunning(ER_VM_ARGS& args);   // 5
  ER_VM_RESULT IsModelVisible(ER_VM_ARGS& args);    // 6
  ER_VM_RESULT SetModelVisible(ER_VM_ARGS& args);   // 7
  ER_VM_RESULT IsModelFrozen(ER_VM_ARGS& args);     // 8
  ER_VM_RESULT FreezeModel(ER_VM_ARGS& args);       // 9
  ER_VM_RESULT GetNodePos(ER_VM_ARGS& args);        // 10
  ER_VM_RESULT SetModelPos(ER_VM_ARGS& args);       // 11
  ER_VM_RESULT IsModelOptionOff(ER_VM_ARGS& args);  // 12
  ER_VM_RESULT SetModelOptionOff(ER_VM_ARGS& args); // 13
  ER_VM_RESULT IsMotionDone(ER_VM_ARGS& args);      // 14
  ER_VM_RESULT SetModelOverride(ER_VM_ARGS& args);  // 15
  ER_VM_RESULT Nothing(ER_VM_ARGS& args);           // 16, 22
  ER_VM_RESULT PlayMotion(ER_VM_ARGS& args);        // 17
  ER_VM_RESULT GetNodeScale(ER_VM_ARGS& args);      // 18
  ER_VM_RESULT SetModelScale(ER_VM_ARGS& args);     // 19
  ER_VM_RESULT GetNodeRotation(ER_VM_ARGS& args);   // 20
  ER_VM_RESULT SetModelRotation(ER_VM_ARGS& args);  // 21
  ER_VM_RESULT SetMotionTime(ER_VM_ARGS& args);     // 23

  CEntry* Find(uint32_t handle);
  size_t EntryCount() const { return entries_.size(); }
  uint32_t CameraHandle() const { return camera_; }

  void Draw() override;

 protected:
  void RunningStep() override;
  void ReleaseItems() override;
  bool SweepItems() override;

 private:
  CEntry* FindReady(uint32_t handle);
  void Start(CEntry& entry);
  void DropEntry(CEntry& entry);
  void UpdateCamera();
  // The node words w[nameWord] (a name) or w[nameWord + 1] (an index).
  int32_t NodeOf(const CEntry& entry, ER_VM_ARGS& args, uint32_t nameWord) const;
  ER_VM_RESULT TestState(ER_VM_ARGS& args, uint32_t bit, bool needReady);
  ER_VM_RESULT SetState(ER_VM_ARGS& args, uint32_t bit, bool needReady);

  std::map<uint32_t, CEntry> entries_;
  uint32_t camera_ = 0;
};

}  // namespace er::script
