// The model service: 3D models in cut-scenes, answering ids 0xFF05xxxx.
// Scripts make a model from up to four file handles (model, textures, two
// motions), place, scale and turn it, start and time its motions, freeze and
// hide it and read its nodes; one model can be made the camera, its nodes
// "camera_pos" and "target_pos" then give the view every frame.
//
// Freezing an entry stops its model object's steps (the freeze word,
// erServiceEntries.h).
#pragma once
#include <cstdint>

#include "script/engine/erService.h"
#include "script/engine/erServiceEntries.h"
#include "ui/erModelObject.h"

namespace er::script {

inline constexpr uint32_t kServiceModelNumber = 0x05;
inline constexpr uint32_t kServiceModelCommands = 24;

// The model object's option bit and its override bit, whose word is the draw key.
inline constexpr uint32_t kModelOption = kErModelHoldEnd;
inline constexpr uint32_t kModelOverride = kErModelRecordAtOnce;

// The camera a camera model gives.
inline constexpr int32_t kScriptCameraFov = 0x293E;
inline constexpr float kScriptCameraNear = 1.0f;
inline constexpr float kScriptCameraFar = 1000.0f;

// The node a command names: the name in word nameWord when that word is a
// string, else the index in the next word (-1: the object itself).
template <class Object>
int32_t erNodeOf(const Object& object, const ER_VM_ARGS& args, uint32_t nameWord) {
  if (const char* name = args.String(nameWord)) return object.FindNode(name);
  return args.I(nameWord + 1);
}

class CServiceModel final : public CService {
 public:
  class CEntry {
   public:
    bool IsReady() const { return model.IsReady(); }
    bool IsReleased() const { return model.IsReleased(); }
    bool Failed() const { return failed; }
    void Update() { freeze.Step(model); }
    void Release() { freeze.Release(model); }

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

  CEntry* Find(uint32_t handle) { return entries_.Find(handle); }
  size_t EntryCount() const { return entries_.Size(); }
  uint32_t CameraHandle() const { return camera_; }

  void Draw() override;

 protected:
  void RunningStep() override;
  void ReleaseItems() override;
  bool SweepItems() override;

 private:
  void Start(CEntry& entry);
  void DropEntry(CEntry& entry);
  void UpdateCamera();
  // kind 0 position, 1 scale (w1-w3 out; node name w4, index w5), 2
  // rotation (w1-w4 out; node name w5, index w6).
  ER_VM_RESULT NodeQuery(ER_VM_ARGS& args, int kind);
  ER_VM_RESULT TestState(ER_VM_ARGS& args, uint32_t bit, bool needReady);
  ER_VM_RESULT SetState(ER_VM_ARGS& args, uint32_t bit, bool needReady);

  CServiceEntries<CEntry> entries_;
  uint32_t camera_ = 0;
};

}  // namespace er::script
