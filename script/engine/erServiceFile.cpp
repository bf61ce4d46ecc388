/*
 * Keeps files and archive members as reference-counted entries. Start begins an entry and polls it
 * once; after that the running step polls it until it is ready or failed, while the script repeats
 * its command and reads the outcome through Progress. A sub-entry owns no bytes: it looks its
 * member up in the parent's data on each call and holds one reference on the parent. Unref
 * therefore climbs from an erased entry to its parent.
 */
#include "script/engine/erServiceFile.h"

#include <iterator>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceNames.h"

namespace er::script {

namespace {

const CService::Command kFileCommands[kServiceFileCommands] = {
    CService::Cmd(&CServiceFile::Open),      CService::Cmd(&CServiceFile::Close),
    CService::Cmd(&CServiceFile::CloseAll),  CService::Cmd(&CServiceFile::OpenEntry),
    CService::Cmd(&CServiceFile::OpenNamedEntry),
};

}  // namespace

// Poll never marks a sub-entry failed, only leaves it waiting, so the walk up the parents is what
// ends the wait when the archive itself fails.
bool CServiceFile::CEntry::IsFailed() const {
  for (const CEntry* e = this; e; e = e->parent)
    if (e->flags & kFileEntryFailed) return true;
  return false;
}

void* CServiceFile::CEntry::Data() const {
  if (!IsReady()) return nullptr;
  if (data) return data;
  if (!parent) return nullptr;
  // Asking the parent through Data again lets a member that is itself an archive be opened in
  // turn.
  const auto* archive = static_cast<const KY_ARCHIVE*>(parent->Data());
  if (!archive) return nullptr;
  return (flags & kFileEntryNamed) ? kyArchiveFind(archive, name, nullptr) : kyArchiveEntry(archive, index, nullptr);
}

CServiceFile::CServiceFile()
    : CSimpleService(kNativeFamilyEngine, kServiceFileNumber, kServiceFileName,
                     Table{kFileCommands, kServiceFileCommands}) {}

CServiceFile::~CServiceFile() { entries_.clear(); }

CServiceFile::CEntry* CServiceFile::NewEntry() {
  CEntry& e = entries_.emplace_back();
  e.handle = Player()->NewHandle();
  return &e;
}

CServiceFile::CEntry* CServiceFile::FindByHandle(uint32_t handle) {
  for (CEntry& e : entries_)
    if (e.handle == handle) return &e;
  return nullptr;
}

CServiceFile::CEntry* CServiceFile::FindByPath(const char* path) {
  // Sub-entries and adopted entries have no path, so a null path must not match them.
  if (!path) return nullptr;
  for (CEntry& e : entries_)
    if (e.path == path) return &e;
  return nullptr;
}

void CServiceFile::Start(CEntry* e) {
  // The flags are rewritten below; the named bit, set before the start, has to survive or Data
  // would look up by index.
  const uint32_t named = e->flags & kFileEntryNamed;
  if (!e->IsReleased()) {
    if (e->path) e->file.Release();
    e->flags &= ~(kFileEntryStarted | kFileEntryReady);
  }
  e->flags = kFileEntryStarted | named;
  // A path entry; without a path there is nothing to load.
  if (!e->data && !e->parent && (!e->path || !e->file.Open(e->path, 0))) Fail(e);
  e->references = 1;
  // Adopted data, or a member of a ready parent, turns ready here without waiting for a step.
  Poll(e);
}

void CServiceFile::Poll(CEntry* e) {
  if (e->IsReleased() || e->IsReady() || (e->flags & kFileEntryFailed)) return;
  if (e->parent) {
    if (e->parent->IsReady()) e->flags |= kFileEntryReady;
  } else if (e->data) {
    e->flags |= kFileEntryReady;
  } else if (e->file.IsReady()) {
    e->data = e->file.Data();
    e->flags |= kFileEntryReady;
  } else if (e->file.IsFailed() || e->file.IsReleased()) {
    Fail(e);
  }
}

void CServiceFile::Fail(CEntry* e) {
  e->flags |= kFileEntryFailed;
  kyDebugPrintf("CServiceFile: %s: the file could not be loaded\n", e->path ? e->path : "(no path)");
}

ER_VM_RESULT CServiceFile::Progress(const CEntry* e) {
  if (e->IsReady()) return ER_VM_CONTINUE;
  return e->IsFailed() ? 0 : ER_VM_RETRY;
}

// w0 handle (0 on the first call), w1 path.
ER_VM_RESULT CServiceFile::Open(ER_VM_ARGS& args) {
  const char* path = args.String(1);
  // w0 only tells a first call from a retry; the entry itself is found by path. A second opener
  // shares it: two opens make two references and need two closes.
  if (args.U(0) == 0) {
    CEntry* e = FindByPath(path);
    if (!e) {
      e = NewEntry();
      e->path = path;
      Start(e);
      args.Set(0, e->handle);
      return e->IsFailed() ? 0 : ER_VM_RETRY;
    }
    if (!e->IsReleased()) ++e->references;
    args.Set(0, e->handle);
  }
  // A retry: the entry closed meanwhile gives up.
  const CEntry* e = FindByPath(path);
  return e ? Progress(e) : 0;
}

// w0 handle.
ER_VM_RESULT CServiceFile::Close(ER_VM_ARGS& args) {
  if (CEntry* e = FindByHandle(args.U(0))) Unref(e);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceFile::CloseAll(ER_VM_ARGS&) {
  ClearItems();
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceFile::OpenEntry(ER_VM_ARGS& args) { return OpenSubEntry(args, false); }

ER_VM_RESULT CServiceFile::OpenNamedEntry(ER_VM_ARGS& args) { return OpenSubEntry(args, true); }

// w0 handle (0 on the first call), w1 parent handle, w2 index or name.
ER_VM_RESULT CServiceFile::OpenSubEntry(ER_VM_ARGS& args, bool named) {
  CEntry* parent = FindByHandle(args.U(1));
  // A retry watches the parent, not the new entry, and takes no further reference.
  if (args.U(0) != 0) return parent ? Progress(parent) : 0;
  if (!parent) return 0;
  CEntry* e = NewEntry();
  e->parent = parent;
  if (named) {
    e->flags = kFileEntryNamed;
    e->name = args.String(2);
  } else {
    e->index = args.U(2);
  }
  Start(e);
  if (!parent->IsReleased()) ++parent->references;
  args.Set(0, e->handle);
  return Progress(e);
}

void* CServiceFile::AcquireData(uint32_t handle) {
  CEntry* e = FindByHandle(handle);
  if (!e) return nullptr;
  if (!e->IsReleased()) ++e->references;
  // Null can still mean that a reference was taken, on an entry not ready yet, so the caller gives
  // the handle back either way.
  return e->Data();
}

void* CServiceFile::PeekData(uint32_t handle) {
  const CEntry* e = FindByHandle(handle);
  return e ? e->Data() : nullptr;
}

uint32_t CServiceFile::DataSize(uint32_t handle) {
  const CEntry* e = FindByHandle(handle);
  if (!e || !e->IsReady()) return 0;
  // Data that did not come from the entry's own file was adopted, and its size is not known here.
  if (e->data) return e->data == e->file.Data() ? e->file.Size() : 0;
  const auto* archive = e->parent ? static_cast<const KY_ARCHIVE*>(e->parent->Data()) : nullptr;
  if (!archive) return 0;
  KY_ARCHIVE_ENTRY* member = nullptr;
  if (e->flags & kFileEntryNamed)
    kyArchiveFind(archive, e->name, &member);
  else
    kyArchiveEntry(archive, e->index, &member);
  return member ? member->size : 0;
}

void* CServiceFile::TakeData(uint32_t handle) {
  CEntry* e = FindByHandle(handle);
  if (!e || e->parent || e->IsReleased() || e->references <= 0) return nullptr;
  void* data = e->Data();
  // Set to one so that Unref erases the entry whatever its count was, say 3. Keep has to come
  // first, as erasing destroys the file object.
  e->references = 1;
  e->file.Keep();
  Unref(e);
  return data;
}

uint32_t CServiceFile::AdoptData(void* data) {
  if (!data || !Player()) return 0;
  CEntry* e = NewEntry();
  e->data = data;
  Start(e);
  return e->handle;
}

void CServiceFile::Unref(CEntry* e) {
  if (!e->IsReleased()) {
    if (e->references > 0) --e->references;
    if (!e->IsReleased() && e->references > 0) return;
  }
  // Read before the erase destroys e. An archive opened once with one member open has 2
  // references: closing the archive leaves 1, and closing the member then takes the last and
  // erases both.
  CEntry* parent = e->parent;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (&*it == e) {
      entries_.erase(it);
      break;
    }
  }
  if (parent) Unref(parent);
}

CServiceFile* CServiceFile::Of(CScriptPlayer* player) {
  return player ? static_cast<CServiceFile*>(player->FindService(kServiceFileName)) : nullptr;
}

void CServiceFile::AcquireArgs(const ER_VM_ARGS& args, uint32_t firstWord, uint32_t count, uint32_t* handles,
                               void** data, uint32_t* sizes) {
  for (uint32_t i = 0; i < count; ++i) {
    handles[i] = args.U(firstWord + i);
    data[i] = AcquireData(handles[i]);
    if (sizes) sizes[i] = DataSize(handles[i]);
  }
}

void CServiceFile::UnrefHandles(uint32_t* handles, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (CEntry* f = FindByHandle(handles[i])) Unref(f);
    handles[i] = 0;
  }
}

void CServiceFile::RunningStep() {
  if (flags_ & kServiceSuspend) return;
  // Creation order puts a parent before its sub-entries, so they can turn ready in the same pass.
  for (CEntry& e : entries_) Poll(&e);
}

// Reference counts are ignored: handles kept elsewhere then name nothing, and UnrefHandles skips
// those.
void CServiceFile::ClearItems() {
  // Sub-entries first, so no parent goes before its entries.
  while (!entries_.empty()) entries_.pop_back();
}

}  // namespace er::script
