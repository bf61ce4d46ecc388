// The part kit: how scene and resource objects (files, texture lists, render
// textures, shaders, layouts, models, effects) show themselves to their owners.
//
// An object is made of small one-operation interfaces, its parts, joined over
// one shared root (gm::CBase, a virtual base of every part): an owner may keep
// a pointer to any part, and deleting through any of them runs the object's one
// destructor. Resource objects load and release asynchronously; the owner never
// blocks:
//   construct -> load -> each frame: Update (five-part objects) and IsReady
//   before use -> Release -> Update until IsReleased -> delete.
//
// Most objects keep a state word: bit 0 held (a load was started and the
// resources are not given back yet), bit 1 ready. Loading and releasing both
// show as held and not ready; owners know which one they asked for.
//
// Loads and releases that wait for the render thread or the file loader are
// polled once per frame by an unnamed task of the default pool (gm::CPollTask),
// or, in five-part objects, by a waiting step that Update runs (a DM_STATE
// record of ui/dmProgram.h).
#pragma once
#include <cstdint>

#include "framework/kyTask.h"

namespace gm {

// The root of the program's polymorphic objects: one virtual destructor.
class CBase {
 public:
  CBase() = default;
  virtual ~CBase();

  CBase(const CBase&) = delete;
  CBase& operator=(const CBase&) = delete;
};

// --- the five parts: one pure operation each, all over the shared root ---

class CReleasePart : public virtual CBase {
 public:
  // Starts giving the object's resources back; harmless when nothing is held.
  virtual void Release() = 0;
};

class CIsReadyPart : public virtual CBase {
 public:
  // The object's resources are usable.
  virtual bool IsReady() const = 0;
};

class CIsReleasedPart : public virtual CBase {
 public:
  // Nothing is held any more (also true before the first load).
  virtual bool IsReleased() const = 0;
};

class CUpdatePart : public virtual CBase {
 public:
  // One frame of the object's own work; the owner calls it every frame until
  // the object is released (waiting steps run from here too).
  virtual void Update() = 0;
};

class CDrawPart : public virtual CBase {
 public:
  // Queues or performs the object's drawing (the owner calls it only when the
  // object is ready and not hidden).
  virtual void Draw() = 0;
};

// Phases before and after the frame's Update, for objects that a frame
// steps in three phases (the script player and its services).
class CPreUpdatePart : public virtual CBase {
 public:
  virtual void PreUpdate() = 0;
};

class CPostUpdatePart : public virtual CBase {
 public:
  virtual void PostUpdate() = 0;
};

// The three-part base of the file, texture-list, render-texture and shader
// objects: Release, IsReady, IsReleased.
class CPart3 : public CReleasePart, public CIsReadyPart, public CIsReleasedPart {};

// The five-part base of the layout, model and effect objects.
class CPart5 : public CReleasePart, public CIsReadyPart, public CIsReleasedPart, public CUpdatePart, public CDrawPart {};

// The seven-part base of the script player and the script services:
// Release, IsReady, IsReleased, PreUpdate, Update, PostUpdate, Draw.
class CPart7 : public CReleasePart,
               public CIsReadyPart,
               public CIsReleasedPart,
               public CPreUpdatePart,
               public CUpdatePart,
               public CPostUpdatePart,
               public CDrawPart {};

}  // namespace gm

// --- the state word ---

inline constexpr uint32_t kGmStateHeld = 1u << 0;
inline constexpr uint32_t kGmStateReady = 1u << 1;

inline bool gmStateIsReady(uint32_t state) { return (state & kGmStateReady) != 0; }
inline bool gmStateIsReleased(uint32_t state) { return (state & kGmStateHeld) == 0; }

// --- polling tasks ---

// User word B of a polling task: 2, and 12 for the render-texture object.
inline constexpr uint32_t kGmPollTaskWord = 2;
inline constexpr uint32_t kGmPollTaskWordRenderTex = 12;

namespace gm {

// One polling task: a task of the default pool with an empty name, priority
// 0, user words 0 and `word`, whose work holds a pointer back here. Each pass
// it calls Poll; ending it (End, or kyTaskEnd from anywhere) clears the task
// pointer. Destroying the poller ends its task, so a task never outlives the
// object it polls.
class CPollTaskBase {
 public:
  CPollTaskBase() = default;
  virtual ~CPollTaskBase();

  CPollTaskBase(const CPollTaskBase&) = delete;
  CPollTaskBase& operator=(const CPollTaskBase&) = delete;

  // Ends a running task first, then creates the new one. false when the pool
  // is full (nothing polls then).
  bool StartTask(uint32_t word = kGmPollTaskWord);
  // Ends the task; nothing when none runs. Safe from inside Poll.
  void End();

  KY_TCB* Task() const { return task_; }
  bool IsRunning() const { return task_ != nullptr; }

 protected:
  // One pass of the task.
  virtual void Poll() = 0;

 private:
  static int TaskMain(KY_TCB* task);
  static int TaskEnd(KY_TCB* task);

  KY_TCB* task_ = nullptr;
};

// A poller that calls a member function of its object: keep one as a member
// and start it with the poll of the phase, e.g.
//   poll_.Start(this, &CTexListObject::PollLoad);   ... poll_.End();
template <class T>
class CPollTask final : public CPollTaskBase {
 public:
  using Fn = void (T::*)();

  bool Start(T* object, Fn fn, uint32_t word = kGmPollTaskWord) {
    object_ = object;
    fn_ = fn;
    return StartTask(word);
  }

 protected:
  void Poll() override {
    if (object_ && fn_) (object_->*fn_)();
  }

 private:
  T* object_ = nullptr;
  Fn fn_ = nullptr;
};

}  // namespace gm
