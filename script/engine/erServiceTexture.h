// The texture service: builds texture lists from archives the file service
// loaded and lends them to the action service, answering ids 0xFF03xxxx.
// A service with a step: its running step erases the entries that have
// given their textures back.
#pragma once
#include <cstdint>

#include "script/engine/erService.h"
#include "script/engine/erServiceEntries.h"
#include "ui/erFileObject.h"

struct QX_TEXLIST;

namespace er::script {

inline constexpr uint32_t kServiceTextureNumber = 0x03;
inline constexpr uint32_t kServiceTextureCommands = 3;

class CServiceTexture final : public CService {
 public:
  class CEntry {
   public:
    bool IsReady() const { return texList.IsReady(); }
    bool IsReleased() const { return texList.IsReleased(); }
    void Release() { texList.Release(); }
    // A list waits for its textures; it is never failed or dropped.
    bool Failed() const { return false; }

    uint32_t handle = 0;
    uint32_t fileHandle = 0;
    const KY_ARCHIVE* archive = nullptr;  // from the file service
    int32_t references = 0;
    bool dropped = false;
    CTexListObject texList;
  };

  CServiceTexture();
  ~CServiceTexture() override;

  // Commands, by number.
  ER_VM_RESULT LoadTexList(ER_VM_ARGS& args);         // 0
  ER_VM_RESULT ReleaseTexList(ER_VM_ARGS& args);      // 1
  ER_VM_RESULT ReleaseAllTexLists(ER_VM_ARGS& args);  // 2

  // For the action service: the entry's list with one more reference
  // (unless released); null without an entry or while it is not ready (the
  // reference is still added).
  QX_TEXLIST* Acquire(uint32_t handle);
  // One reference less; at none (or once released) DropEntry.
  void Drop(uint32_t handle);
  // The entry's list while it is ready; null once it is being given back
  // (a layout then no longer draws from it).
  const QX_TEXLIST* Current(uint32_t handle) const;

  CEntry* Find(uint32_t handle) { return entries_.Find(handle); }
  size_t EntryCount() const { return entries_.Size(); }

 protected:
  // Erases the entries that report released, unless suspended.
  void RunningStep() override;
  void ReleaseItems() override;
  bool SweepItems() override;

 private:
  // The file service gives the entry's file reference back; the list
  // starts giving its textures back. The entry stays until released.
  void DropEntry(CEntry& entry);
  void EraseReleased();

  CServiceEntries<CEntry> entries_;
};

}  // namespace er::script
