// The model object of scenes and scripts: one model file with an optional
// node motion and an optional material motion, loaded through render-thread
// requests and polled by its owner (Release, IsReady, IsReleased, Update,
// Draw).
//
// Update runs the current step, a member function switched by storing the
// next one: the loading step waits for the device record and starts the
// motions, the running step composes the world matrix and advances the
// motions, the release-waiting step waits for the device objects to be given
// back and frees the memory.
//
// Draw runs on either thread. On the render thread the model is drawn at
// once; on the game thread it either records the draw commands itself under
// the object's draw key (kErModelRecordAtOnce) or queues one DRAW task that
// draws it at once on the render thread with a copy of the world matrix made
// now, so the game thread may move the object on for the next frame.
//
// Every draw hands the library the material callback dispatcher: the device
// record's node 0 keeps (in the word the library does not read) the anchor of
// the list of model objects drawn with it, so the dispatcher finds the object
// and runs its own material callback.
#pragma once
#include <cstdint>

#include "framework/kyRenderRequest.h"
#include "graphics/qxMath.h"
#include "ui/dmPart.h"
#include "ui/erSceneObject.h"

struct QX_OBJECT;
struct QX_TEXLIST;
struct QX_DRAW_CONTEXT;
struct KY_ARCHIVE;
struct KY_MOTION;
struct KY_TCB;

namespace er::script {

// State word bits of the model object beside kErHeld, kErReady, kErPaused
// and kErHidden (ui/erSceneObject.h).
inline constexpr uint32_t kErModelHoldEnd = 0x10;  // frames stop at the end instead of looping
// Draw on the game thread records the commands itself; the running step evaluates poses.
inline constexpr uint32_t kErModelRecordAtOnce = 0x20;

// Play state of one motion slot.
struct ErMotionPlay {
  float frame = 0.0f;
  float loopStart = 0.0f;
  float end = 0.0f;
  float loopShift = 0.0f;
  float speed = 1.0f;
};

// A node's world transform split into its parts.
struct ErNodeTransform {
  float translation[4];  // x, y, z, 1
  QX_QUATERNION rotation;
  float scale[4];        // x, y, z, 1
};

// What Build reads; set by the owner while the object is released.
struct ErModelSource {
  void* image = nullptr;  // "QZIF" model file (relocated by Build if it is not yet)
  uint32_t imageSize = 0;
  const KY_ARCHIVE* texArchive = nullptr;  // relocated "#KYB" with the textures; null: no textures
  void* nodeMotion = nullptr;  // motion file, or a relocated "#KYB" archive of motion files; may be null
  uint32_t nodeMotionSize = 0;
  void* materialMotion = nullptr;  // the same for the material motion
  uint32_t materialMotionSize = 0;
  uint32_t flagsA = 0;  // draw flags of the library (and the first shader option word)
  uint32_t flagsB = 0;  // the library's user value (and the second shader option word)
};

class CModelObject : public CSceneObject {
 public:
  CModelObject();
  ~CModelObject() override;

  // Inputs of Build.
  ErModelSource source;
  // Placement, composed into the world matrix by Build and every running
  // step: scale first, then the rotation, then the translation.
  QX_VECTOR translation{0.0f, 0.0f, 0.0f};
  QX_VECTOR scale{1.0f, 1.0f, 1.0f};
  QX_QUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
  // Draw-list key of recorded commands, and the DRAW task priority (0 after Build).
  uint32_t drawKey = 0;
  uint16_t drawPriority = 0;

  // Starts the load: the device record (and, with a texture archive and a
  // texture-name list in the file, the textures). False, with nothing
  // changed, while the object still holds a load (its device record would be
  // lost), without a model image, or for a file the model reader refuses.
  bool Build();

  // --- parts ---
  void Release() override;
  void Update() override;
  void Draw() override;
  // Called for every mesh while the object is drawn (render thread); false
  // skips the mesh. The default is the library's own material set-up.
  virtual bool MaterialCallback(QX_DRAW_CONTEXT* context);

  // --- motions ---
  // Binds motion index to play slot 0 and restarts both slots from their
  // motions' first frames. Nothing without a motion object.
  void SetMotion(int32_t index);
  // Every slot with a motion jumps to frame f, brought below its end by
  // steps of end − loop shift.
  void SetFrame(float f);
  // True when not ready, without a motion object, or when no slot runs any
  // more (a slot runs while it has a motion and its end is past its frame).
  bool IsMotionDone() const;
  const ErMotionPlay& NodePlay() const { return m_nodePlay; }
  const ErMotionPlay& MaterialPlay() const { return m_matPlay; }
  ErMotionPlay& NodePlay() { return m_nodePlay; }
  ErMotionPlay& MaterialPlay() { return m_matPlay; }

  // --- nodes ---
  // The node's world matrix (from the current pose with a node motion, else
  // the rest pose) split into translation, rotation and scale. Zeros, the
  // identity and ones when not ready or the node is not in the model.
  ErNodeTransform NodeTransform(int32_t node) const;
  // The node's pose values (the motion's current pose, else the rest
  // values); zeros, or the identity rotation, when absent.
  QX_VECTOR NodeTranslation(int32_t node) const;
  QX_VECTOR NodeScale(int32_t node) const;
  QX_QUATERNION NodeRotation(int32_t node) const;
  // Index of the node named exactly name (byte compare) in the model's node
  // names; -1 when not ready, not found, or naming no node of the model.
  int32_t FindNode(const char* name) const;

  // --- inspection ---
  QX_OBJECT* DeviceRecord() const { return m_record; }
  KY_MOTION* Motion() const { return m_motion; }
  const QX_MATRIX& WorldMatrix() const { return m_world; }

  // The material callback every draw of a model object is given: runs the
  // material callback of the first object of the drawn record's list, taken
  // off the list for the call (a draw started inside the callback finds the
  // list empty and gets the default 1).
  static int32_t MaterialDispatch(QX_DRAW_CONTEXT* context);

  // What the DRAW task of a game-thread Draw carries to the render thread.
  struct RenderCopy {
    CModelObject* object;
    QX_MATRIX world;
    uint8_t extra[64];  // the subclass's own copy (FillRenderCopy)
  };

 protected:
  // Game thread: a subclass copies what its render-thread drawing reads.
  virtual void FillRenderCopy(RenderCopy* copy) const { (void)copy; }
  // Render thread, before the model is drawn from a copy.
  virtual void BeginRenderCopy(const RenderCopy* copy) { (void)copy; }
  // Draws at once (render thread) with the world matrix given.
  void DrawNow(const QX_MATRIX* world);
  // Records the deferred draw commands under the draw key (game thread).
  void DrawRecord();
  // Queues the DRAW task (game thread).
  void DrawQueue();
  bool OnRenderThread() const;

 private:
  using Step = void (CModelObject::*)();
  void StepLoading();
  void StepRunning();
  void StepReleasing();
  void ComposeWorld();
  void ListPush();
  void ListRemove();

  Step m_step = nullptr;
  QX_OBJECT* m_record = nullptr;      // device record from kyModelCreate
  void* m_anchorCell = nullptr;       // this object's cell in the record's object list
  KY_MOTION* m_motion = nullptr;
  bool m_hasNodeMotion = false;
  bool m_hasMatMotion = false;
  ErMotionPlay m_nodePlay;
  ErMotionPlay m_matPlay;
  QX_MATRIX m_world{};
};

// The node named exactly name in a parsed model file of size bytes (its
// node-name chunk), -1 when there is none or it is not below nodeCount.
int32_t erModelFindNode(const void* image, uint32_t size, int32_t nodeCount, const char* name);

}  // namespace er::script
