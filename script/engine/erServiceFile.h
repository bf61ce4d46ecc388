// The file service: loads the "#KYB" archives a cut-scene needs and hands
// them out by handle, answering ids 0xFF02xxxx. Scripts open files by path
// and entries of an open archive by index or by name; the other services
// turn file handles into data through the reference-counted lookups below.
//
// Paths and entry names are script strings compared by pointer: two opens of
// the same script constant share an entry, equal text elsewhere does not.
// Loading never hangs a script: an entry whose load cannot finish (no path,
// a path the file loader refuses, a missing or damaged file) is failed, and
// Open and the entry commands then continue with result 0.
#pragma once
#include <cstdint>
#include <list>

#include "script/engine/erService.h"
#include "ui/erFileObject.h"

namespace er::script {

inline constexpr uint32_t kServiceFileNumber = 0x02;
inline constexpr uint32_t kServiceFileCommands = 5;

// Flag bits of a file entry.
enum : uint32_t {
  kFileEntryStarted = 1u << 0,
  kFileEntryReady = 1u << 1,
  kFileEntryNamed = 1u << 3,   // the key is a name inside the parent
  kFileEntryFailed = 1u << 4,  // its load cannot finish (said once)
};

// A relocated "#KYB" archive (as the file service hands loaded files out).
inline bool erIsRelocatedArchive(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return b && b[0] == '!' && b[1] == 'K' && b[2] == 'Y' && b[3] == 'B';
}

class CServiceFile final : public CSimpleService {
 public:
  class CEntry {
   public:
    bool IsReady() const { return (flags & kFileEntryReady) != 0; }
    bool IsReleased() const { return (flags & kFileEntryStarted) == 0; }
    // Failed itself, or below a failed parent.
    bool IsFailed() const;
    // The archive (or member) when ready, else null.
    void* Data() const;

    uint32_t flags = 0;
    uint32_t handle = 0;
    void* data = nullptr;        // loaded or adopted
    const char* path = nullptr;  // script memory; path entries only
    int32_t references = 0;
    CFileObject file;
    CEntry* parent = nullptr;
    uint32_t index = 0;          // key of a sub-entry by index
    const char* name = nullptr;  // key of a named sub-entry (script memory)
  };

  CServiceFile();
  ~CServiceFile() override;

  // Commands, by number.
  ER_VM_RESULT Open(ER_VM_ARGS& args);            // 0
  ER_VM_RESULT Close(ER_VM_ARGS& args);           // 1
  ER_VM_RESULT CloseAll(ER_VM_ARGS& args);        // 2
  ER_VM_RESULT OpenEntry(ER_VM_ARGS& args);       // 3
  ER_VM_RESULT OpenNamedEntry(ER_VM_ARGS& args);  // 4

  // For the other services.
  CEntry* FindByHandle(uint32_t handle);
  // Null without an entry; else one more reference (unless released) and
  // its data (null while not ready).
  void* AcquireData(uint32_t handle);
  void* PeekData(uint32_t handle);
  // Bytes of the data PeekData gives: the loaded file's size, or the
  // archive member's; 0 without an entry, while not ready, and for adopted
  // data.
  uint32_t DataSize(uint32_t handle);
  // Hands a loaded archive over to the caller, who then frees it: null for
  // no entry, a sub-entry, a released entry or one without references.
  // Otherwise the entry goes and its file object keeps the data.
  void* TakeData(uint32_t handle);
  // An entry holding data (ready at once); its handle, 0 for null data or
  // when the service is not registered. The data stays the caller's.
  uint32_t AdoptData(void* data);
  // One reference less; at none the entry goes, and its parent loses the
  // reference the entry held.
  void Unref(CEntry* entry);

  // For the services that make objects from files: the file service of a
  // player (null without one), a reference and the data for each of count
  // file handles in the argument words from firstWord on (and their sizes
  // when sizes is not null), and the references given back, each handle
  // cleared so that a second give-back finds nothing.
  static CServiceFile* Of(CScriptPlayer* player);
  void AcquireArgs(const ER_VM_ARGS& args, uint32_t firstWord, uint32_t count, uint32_t* handles, void** data,
                   uint32_t* sizes);
  void UnrefHandles(uint32_t* handles, uint32_t count);

  size_t EntryCount() const { return entries_.size(); }

 protected:
  // Polls every entry unless suspended.
  void RunningStep() override;
  void ClearItems() override;

 private:
  CEntry* NewEntry();
  CEntry* FindByPath(const char* path);
  void Start(CEntry* entry);
  void Poll(CEntry* entry);
  // Marks the entry failed and says so once.
  static void Fail(CEntry* entry);
  ER_VM_RESULT OpenSubEntry(ER_VM_ARGS& args, bool named);
  // Continue when ready, retry while loading, 0 once failed.
  static ER_VM_RESULT Progress(const CEntry* entry);

  std::list<CEntry> entries_;  // in creation order
};

}  // namespace er::script
