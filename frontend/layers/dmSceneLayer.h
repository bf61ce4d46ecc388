// The scene-layer family: the one shape of every object the world map, the
// lobby windows and the ranking screens are built from.
//
// A layer is a multi-part object of the part kit (ui/dmPart.h): one-operation
// parts over one shared gm::CBase root, in a fixed slot order per family:
//
//   dmSceneLayer3  Release, IsReady, IsReleased
//   dmSceneLayer5  Release, IsReady, IsReleased, Update, Draw
//   dmSceneLayer6  Release, IsReady, IsReleased, IsShown, Update, Draw
//
// After the parts every layer has the same common fields: a state record
// (DM_STATE: a member function of the layer and a frame counter that is -1
// on entry and counted before each run, so a state sees 0 on its first run),
// a flags word (bits below), and the members it owns or holds.
//
// Life, driven by the owner:
//   released (flags 0) -> build: flags = alive, members start loading, the
//   build state waits -> ready (alive | ready) -> Release: ready cleared, the
//   release state calls every member's Release on its first run and waits
//   until every member reports IsReleased, then clears the state record and
//   alive -> released.
// Owners never delete a layer that is not released. Release on a layer that
// is not ready does nothing. A hidden layer (bit 2) or one with drawing off
// (bit 3) is still updated.
//
// Construction is the root first, then the parts in slot order, then the
// members in declaration order; destruction runs the other way. Members made
// on the heap are adopted one by one by the layer's member list: a member
// that cannot be made destroys the members made before it, last first.
//
// Game thread only; a layer's render-thread work goes through the deferred
// calls of frontend/layers/dmLayerDeferred.h.
#pragma once
#include <cstdint>
#include <type_traits>

#include "ui/dmPart.h"
#include "ui/dmProgram.h"

namespace gm {

// The six-part family's fourth part.
class CIsShownPart : public virtual CBase {
 public:
  // Whether the layer is shown; the family's shared part answers IsReady.
  virtual bool IsShown() const = 0;
};

}  // namespace gm

// Bits of a layer's flags word (further bits belong to each class).
inline constexpr uint32_t kDmLayerAlive = 0x1;    // set when a build starts, cleared when the release has finished
inline constexpr uint32_t kDmLayerReady = 0x2;    // every member is ready
inline constexpr uint32_t kDmLayerHidden = 0x4;   // no 3D scene drawing (a window: no texts)
inline constexpr uint32_t kDmLayerDrawOff = 0x8;  // no drawing at all
inline constexpr uint32_t kDmLayerBusy = 0x10;    // a cursor or window is running a choice

// A layer's cursor: lower bound, upper bound (exclusive), current index.
struct DM_CURSOR_RANGE {
  int32_t lower = 0;
  int32_t upper = 0;
  int32_t current = 0;
};

// Results a layer leaves in its result word.
inline constexpr int32_t kDmLayerResultCancel = -1;

// The parts of the six-part family, in slot order.
class dmSceneLayer6Parts : public gm::CReleasePart,
                           public gm::CIsReadyPart,
                           public gm::CIsReleasedPart,
                           public gm::CIsShownPart,
                           public gm::CUpdatePart,
                           public gm::CDrawPart {};

// The members of a layer, each reached through its parts: members held by
// value (not owned) and members made on the heap (owned, destroyed last
// first). At most kDmLayerMemberMax.
inline constexpr int kDmLayerMemberMax = 64;

class dmLayerMembers {
 public:
  dmLayerMembers() = default;
  // Destroys the owned members, last first.
  ~dmLayerMembers();

  dmLayerMembers(const dmLayerMembers&) = delete;
  dmLayerMembers& operator=(const dmLayerMembers&) = delete;

  // Takes a member the layer holds by value. false when the list is full.
  template <class M>
  bool Hold(M* member) {
    return member && Add(Entry::Of(member, nullptr));
  }
  // Takes ownership of a member just made with new (std::nothrow): null, a build
  // that failed, or a full list destroys that member and every owned member
  // made before it, last first, and answers false.
  template <class M>
  bool Adopt(M* member) {
    if (member && Add(Entry::Of(member, static_cast<gm::CBase*>(member)))) return true;
    delete member;
    DestroyOwned();
    return false;
  }

  // Release on each member, in order.
  void ReleaseAll();
  // Every member reports IsReleased (true for an empty list).
  bool AllReleased() const;
  // Every member reports IsReady.
  bool AllReady() const;
  // Update and Draw on each member that has the part.
  void UpdateAll();
  void DrawAll();
  // Destroys the owned members, last first, and forgets every member.
  void Clear();

  int Count() const { return count_; }
  int OwnedCount() const;

 private:
  struct Entry {
    gm::CBase* owned;
    gm::CReleasePart* release;
    gm::CIsReadyPart* ready;
    gm::CIsReleasedPart* released;
    gm::CUpdatePart* update;
    gm::CDrawPart* draw;

    template <class M>
    static Entry Of(M* m, gm::CBase* owned) {
      Entry e{owned, nullptr, nullptr, nullptr, nullptr, nullptr};
      if constexpr (std::is_base_of_v<gm::CReleasePart, M>) e.release = m;
      if constexpr (std::is_base_of_v<gm::CIsReadyPart, M>) e.ready = m;
      if constexpr (std::is_base_of_v<gm::CIsReleasedPart, M>) e.released = m;
      if constexpr (std::is_base_of_v<gm::CUpdatePart, M>) e.update = m;
      if constexpr (std::is_base_of_v<gm::CDrawPart, M>) e.draw = m;
      return e;
    }
  };

  bool Add(const Entry& entry);
  void DestroyOwned();

  Entry entries_[kDmLayerMemberMax] = {};
  int count_ = 0;
};

// The common fields and the family's shared parts over a part family. T is
// the layer's class: its states are members of T.
template <class T, class Parts>
class dmSceneLayer : public Parts {
 public:
  using State = typename DM_STATE<T>::Fn;

  // Flags bit 1.
  bool IsReady() const override { return (flags & kDmLayerReady) != 0; }
  // Flags bit 0 clear.
  bool IsReleased() const override { return (flags & kDmLayerAlive) == 0; }
  // When ready: clears ready and enters the release state; nothing otherwise.
  void Release() override {
    if (!IsReady()) return;
    flags &= ~kDmLayerReady;
    state.Set(&dmSceneLayer::StateRelease);
  }

  DM_STATE<T> state;
  uint32_t flags = 0;
  dmLayerMembers members;

 protected:
  dmSceneLayer() = default;

  // One run of the state record: the counter first, then the state.
  void StepState() {
    if (!state.object) state.object = static_cast<T*>(this);
    dmStateDispatch(&state);
  }
  // Starts a build: false while the layer is still alive from an earlier
  // one; else flags = alive and the build state is entered.
  bool BeginBuild(State buildState) {
    if (!IsReleased()) return false;
    flags = kDmLayerAlive;
    state.Set(buildState);
    return true;
  }
  // Ends a build: ready, and the state that follows.
  void EndBuild(State next) {
    flags |= kDmLayerReady;
    state.Set(next);
  }

  // What a class adds to the release: called on the release state's first
  // run before the members' Release, and polled with them until true.
  virtual void ReleaseExtra() {}
  virtual bool ExtraReleased() const { return true; }

  // The shared release state (see the file comment).
  void StateRelease() {
    if (state.frame == 0) {
      ReleaseExtra();
      members.ReleaseAll();
    }
    if (!members.AllReleased() || !ExtraReleased()) return;
    state.Set(nullptr);
    flags &= ~kDmLayerAlive;
  }
};

template <class T>
using dmSceneLayer3 = dmSceneLayer<T, gm::CPart3>;
template <class T>
using dmSceneLayer5 = dmSceneLayer<T, gm::CPart5>;

template <class T>
class dmSceneLayer6 : public dmSceneLayer<T, dmSceneLayer6Parts> {
 public:
  // The shared fourth part: shown equals ready.
  bool IsShown() const override { return this->IsReady(); }

 protected:
  dmSceneLayer6() = default;
};
