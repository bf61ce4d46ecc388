// The effect object of scenes and scripts: one particle effect played from
// effect data, polled by its owner like the model object (Release, IsReady,
// IsReleased, Update, Draw) and run by steps.
//
// Build creates the effect instance and, with a texture archive, queues the
// textures of its bundle; the texture-waiting step then makes the object
// ready. The running step places the instance and advances it each frame and
// notices when it has died out; the stopped and finished steps wait for the
// owner: setting kErEffectStop stops emission, clearing it after the instance
// died out starts a fresh instance.
//
// The instance belongs to the game thread. Draw on the game thread either
// records the draw commands itself (kErEffectRecordAtOnce) or captures the
// instance into the frame's draw data and queues a DRAW task that draws the
// capture on the render thread; the render thread never reads the live
// instance.
//
// Once the instance has died out the effect system may hand its record to
// another effect, so the object forgets it at once (keeping only its fade
// value for the next instance) and never touches it again.
#pragma once
#include <cstdint>

#include "framework/kyRenderRequest.h"
#include "graphics/qxMath.h"
#include "ui/dmPart.h"
#include "ui/erModelObject.h"
#include "ui/erSceneObject.h"

struct QX_TEXLIST;
struct KY_ARCHIVE;
struct KY_EFFECT;
struct KY_EFFECT_DATA;
struct KY_TXB;
struct KY_TCB;

namespace er::script {

// State word bits of the effect object beside kErHeld, kErReady, kErPaused
// and kErHidden.
inline constexpr uint32_t kErEffectRecordAtOnce = 0x10;   // Draw on the game thread records the commands itself
inline constexpr uint32_t kErEffectStop = 0x20;           // set by the owner: stop; set by the object: died out
inline constexpr uint32_t kErEffectFullTransform = 0x40;  // the matrix carries position, rotation and scale

// What Build reads; set by the owner while the object is released.
struct ErEffectSource {
  // Relocated "#KYB" archive whose first "KYE" member is the effect (or the
  // relocated "KYE" block itself).
  const void* effect = nullptr;
  // Relocated "#KYB" with the textures; null: texList is used as it is.
  const KY_ARCHIVE* texArchive = nullptr;
  const KY_TXB* bundle = nullptr;  // with texArchive: its bundle (null: the archive's first member)
  QX_TEXLIST* texList = nullptr;   // without texArchive: the textures to draw with (may be null)
  uint32_t user = 0;   // creation values of the instance
  int32_t order = 0;
  uint32_t drawA = 0;  // the two words handed to the effect drawing
  uint32_t drawB = 0;
};

class CEffectObject : public CSceneObject {
 public:
  CEffectObject();
  ~CEffectObject() override;

  ErEffectSource source;
  // Placement (Build resets it): without kErEffectFullTransform the instance
  // itself is moved (by position / scale) and turned, and the matrix only
  // scales; with it the matrix carries all three.
  QX_VECTOR position{0.0f, 0.0f, 0.0f};
  QX_VECTOR scale{1.0f, 1.0f, 1.0f};
  QX_QUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
  uint32_t drawKey = 0;      // draw-list key of recorded commands
  uint16_t drawPriority = 0; // DRAW task priority (0 after Build)

  // Creates the instance and its textures. False without effect data, when
  // the instance cannot be created or the object still holds a load.
  bool Build();

  // --- parts ---
  void Release() override;
  // Runs the current step while the object is held.
  void Update() override;
  // When ready and not hidden, on the game thread: records the commands
  // under the draw key (kErEffectRecordAtOnce) or queues the DRAW task with a
  // capture. Called on the render thread it draws nothing: the capture it
  // would need is made on the game thread.
  void Draw() override;
  // Own operation: an empty hook.
  virtual void Hook() {}

  // --- inspection ---
  KY_EFFECT* Instance() const { return m_instance; }  // null once it has died out
  const QX_MATRIX& TransformMatrix() const { return m_transform; }
  uint32_t DrawA() const { return m_drawA; }
  uint32_t DrawB() const { return m_drawB; }

 protected:
  // Steps of the object; the combined object runs them from its own Update.
  void RunStep();

 private:
  using Step = void (CEffectObject::*)();
  void StepTextures();
  void StepRunning();
  void StepStopped();
  void StepFinished();
  void StepReleasing();
  void StoppedWork();
  void ApplyTransform();
  void NoteReleased();

  Step m_step = nullptr;
  const KY_EFFECT_DATA* m_data = nullptr;
  KY_EFFECT* m_instance = nullptr;
  int32_t m_fade = 256;
  uint32_t m_drawA = 0;
  uint32_t m_drawB = 0;
  QX_QUATERNION m_lastRotation{0.0f, 0.0f, 0.0f, 1.0f};
  QX_MATRIX m_transform{};
};

// An effect object whose model particles draw a model: its own embedded
// model object, or a model device record given by the owner.
class CEffectModelObject : public CEffectObject {
 public:
  CEffectModelObject();
  ~CEffectModelObject() override;

  // A device record to bind instead of the embedded model (null: the
  // embedded model once it is ready). Cleared by Build.
  QX_OBJECT* givenModel = nullptr;

  // Builds the effect (no texture archive, the given texture list, creation
  // values and draw words 0) and the embedded model (flag words 0x10300000
  // and 0, no textures, no motions). False when either fails, or while the
  // object is not released. The model is bound to the instance by a later
  // Update once both are ready (and again to every restarted instance).
  bool Build(const void* effect, QX_TEXLIST* texList, void* modelImage, uint32_t modelSize);

  // Releases the model (once it is ready, if it is still loading) and the
  // effect; released when both are.
  void Release() override;
  bool IsReleased() const override;
  // The binding step, the effect's step, then the model's Update.
  void Update() override;

  CModelObject& Model() { return m_model; }

 private:
  void StepBind();

  CModelObject m_model;
  QX_OBJECT* m_bound = nullptr;  // the model the instance draws, once bound
  bool m_binding = false;        // the binding step is current
  bool m_releaseModel = false;   // Release was asked while the model was loading
};

}  // namespace er::script
