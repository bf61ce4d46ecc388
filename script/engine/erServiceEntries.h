// What the script services that make objects by handle share: the freeze
// word of an entry, and the table of entries by handle with the steps their
// create, destroy, freeze and select commands and their release repeat. The
// engine's model, effect and texture services and the game's model and
// effect services keep one table each.
//
// An entry type gives `handle`, `references`, `dropped`, `IsReady()`,
// `IsReleased()`, `Release()` and `Failed()` (its object can no longer be
// made ready); the freeze and select steps also need its `freeze` word.
#pragma once
#include <cstdint>
#include <iterator>
#include <map>

#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceFile.h"
#include "script/engine/erVm.h"

namespace er::script {

// Entry flag bits of the freeze word (services add their own from bit 4 on).
enum : uint32_t {
  kModelFrozen = 1u << 0,
  kModelUnfreezeRequest = 1u << 1,
  kModelFreezeRequest = 1u << 2,
};

// The freeze word of an entry. A freeze request takes effect after one more
// update, an unfreeze request at the next update.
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
  // Clears the freeze bits (and only those).
  void Clear() { flags &= ~(kModelFrozen | kModelUnfreezeRequest | kModelFreezeRequest); }

  // One frame of the entry's object: it steps unless released or frozen,
  // then the word settles.
  template <class Object>
  void Step(Object& object) {
    if (!object.IsReleased() && !Frozen()) object.Update();
    Settle();
  }
  // Asks the entry's object to release and clears the freeze bits.
  template <class Object>
  void Release(Object& object) {
    if (!object.IsReleased()) object.Release();
    Clear();
  }
};

template <class Entry>
class CServiceEntries {
 public:
  using Map = std::map<uint32_t, Entry>;

  // The entry of a handle, or null when it names nothing or was dropped.
  Entry* Find(uint32_t handle) {
    auto it = map_.find(handle);
    return it == map_.end() || it->second.dropped ? nullptr : &it->second;
  }
  // The same, dropped or not.
  Entry* FindAny(uint32_t handle) {
    auto it = map_.find(handle);
    return it == map_.end() ? nullptr : &it->second;
  }
  Entry* FindReady(uint32_t handle) {
    Entry* e = Find(handle);
    return e && e->IsReady() ? e : nullptr;
  }
  const Entry* FindReady(uint32_t handle) const { return const_cast<CServiceEntries*>(this)->FindReady(handle); }

  // A new entry under handle (the player's next), or null when it is taken.
  Entry* Add(uint32_t handle) {
    auto [it, inserted] = map_.try_emplace(handle);
    if (!inserted) return nullptr;
    it->second.handle = handle;
    return &it->second;
  }
  void Erase(uint32_t handle) { map_.erase(handle); }
  void Clear() { map_.clear(); }

  size_t Size() const { return map_.size(); }
  bool Empty() const { return map_.empty(); }
  typename Map::iterator begin() { return map_.begin(); }
  typename Map::iterator end() { return map_.end(); }

  // A create command called again with its handle: 0 when the handle names
  // nothing or its entry failed (a script never waits for ever), otherwise
  // wait until the entry is ready.
  ER_VM_RESULT Poll(uint32_t handle) {
    const Entry* e = Find(handle);
    if (!e || e->Failed()) return 0;
    return e->IsReady() ? ER_VM_CONTINUE : ER_VM_RETRY;
  }

  // A create command that makes its entry from the script files named in
  // words 1 to count. Called again with its handle it polls; otherwise a new
  // entry under the player's next handle takes a reference to each file and
  // its data (and its size, where the entry keeps sizes), start(entry) reads
  // the command's other words and starts it, and the command waits with the
  // handle in w0. 0 without the file service or a free handle.
  template <class Start>
  ER_VM_RESULT CreateFromFiles(CScriptPlayer* player, ER_VM_ARGS& args, uint32_t count, Start start) {
    if (args.U(0) != 0) return Poll(args.U(0));
    CServiceFile* files = CServiceFile::Of(player);
    if (!files) return 0;
    Entry* e = Add(player->NewHandle());
    if (!e) return 0;
    uint32_t* sizes = nullptr;
    if constexpr (requires { e->sizes; }) sizes = e->sizes;
    files->AcquireArgs(args, 1, count, e->files, e->data, sizes);
    start(*e);
    args.Set(0, e->handle);
    return ER_VM_RETRY;
  }

  // The destroy command. A ready entry loses a reference; with its last it
  // is dropped (drop(entry)) and the command waits. An entry that is not
  // ready waits until it is released, or failed, when it is erased (a failed
  // one dropped first). A handle naming nothing answers `missing`.
  template <class Drop>
  ER_VM_RESULT Destroy(uint32_t handle, ER_VM_RESULT missing, Drop drop) {
    auto it = map_.find(handle);
    if (it == map_.end() || it->second.dropped) return missing;
    Entry& e = it->second;
    if (!e.IsReady()) {
      if (e.Failed()) {
        drop(e);
      } else if (!e.IsReleased()) {
        return ER_VM_RETRY;
      }
      map_.erase(it);
      return ER_VM_CONTINUE;
    }
    if (e.references > 0) --e.references;
    if (e.references > 0) return ER_VM_CONTINUE;
    drop(e);
    return ER_VM_RETRY;
  }

  // Every entry is dropped and found by no lookup again; each is erased once
  // released (Run).
  template <class Drop>
  void DropAll(Drop drop) {
    for (auto& entry : map_) {
      drop(entry.second);
      entry.second.dropped = true;
    }
  }

  // Released and done with: dropped, or never failed (a failed entry stays
  // until it is destroyed, so its create keeps answering 0).
  static bool IsDone(const Entry& e) { return e.IsReleased() && (!e.Failed() || e.dropped); }

  // The running step: erases the entries for which done(entry) holds
  // (IsDone unless given) and runs step(entry) on the others.
  template <class Done, class Step>
  void Run(Done done, Step step) {
    for (auto it = map_.begin(); it != map_.end();) {
      if (done(it->second)) {
        it = map_.erase(it);
      } else {
        step(it->second);
        ++it;
      }
    }
  }
  template <class Step>
  void Run(Step step) {
    Run(&IsDone, step);
  }

  void EraseReleased() {
    for (auto it = map_.begin(); it != map_.end();) it = it->second.IsReleased() ? map_.erase(it) : std::next(it);
  }
  void ReleaseAll() {
    for (auto& entry : map_) entry.second.Release();
  }

  // The releasing step: settle(entry) runs on each entry first (an object
  // that finishes its release by stepping), the released entries are erased
  // and the others asked to release again; true when none is left.
  template <class Settle>
  bool Sweep(Settle settle) {
    for (auto it = map_.begin(); it != map_.end();) {
      settle(it->second);
      it = it->second.IsReleased() ? map_.erase(it) : std::next(it);
    }
    ReleaseAll();
    return map_.empty();
  }
  bool Sweep() {
    return Sweep([](Entry&) {});
  }

  // The frozen query: w0 handle; w1 out, 1 when the ready entry is frozen or
  // about to be.
  ER_VM_RESULT IsFrozen(ER_VM_ARGS& args) {
    const Entry* e = Find(args.U(0));
    args.Set(1, e && e->IsReady() && e->freeze.ReadsFrozen() ? 1 : 0);
    return ER_VM_CONTINUE;
  }
  // The freeze command: w0 handle, w1 freeze (not 0) or thaw; a ready entry
  // already so asks nothing.
  ER_VM_RESULT Freeze(ER_VM_ARGS& args) {
    Entry* e = FindReady(args.U(0));
    if (!e) return ER_VM_CONTINUE;
    const bool freeze = args.U(1) != 0;
    if (freeze != e->freeze.Frozen()) e->freeze.Request(freeze);
    return ER_VM_CONTINUE;
  }
  // Selects the entry of handle (which the service then drives, so its own
  // steps freeze) into selected; a handle naming nothing ends the selection
  // and thaws the old one.
  void Select(uint32_t handle, uint32_t& selected) {
    if (Entry* e = Find(handle)) {
      selected = e->handle;
      if (e->IsReady() && !e->freeze.Frozen()) e->freeze.Request(true);
    } else {
      if (Entry* old = Find(selected); old && old->IsReady() && old->freeze.Frozen()) old->freeze.Request(false);
      selected = 0;
    }
  }

 private:
  Map map_;
};

}  // namespace er::script
