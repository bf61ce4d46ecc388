/*
 * Drives the bytecode machine on a script image and routes native calls through a circular list of
 * services. Setup must succeed first, since events, frame phases and Release do nothing without
 * the ready bit. StartEvent makes a thread and runs it at once; Update runs the threads and then
 * the services' steps, and the end hook clears the busy bit. Setup, Release and StartEvent are
 * refused while the machine is running a thread.
 */
#include "script/engine/erScriptPlayer.h"

#include <bit>

#include "framework/kyDebug.h"

namespace er::script {

// The sentinel points at itself when the list is empty, so linking and walking need no null tests.
CScriptPlayer::CScriptPlayer() { services_.next = services_.prev = &services_; }

// Each Unlink brings the next service to the front, so the loop ends with an empty list; the
// services themselves are not deleted.
CScriptPlayer::~CScriptPlayer() {
  while (services_.next != &services_) services_.next->service->Unlink();
  erVmClear(&machine_);
}

void CScriptPlayer::SetImage(ER_AYK_HEADER* image, uint32_t size, const char* name) {
  image_ = image;
  imageSize_ = size;
  imageName_ = name ? name : "script image";
}

bool CScriptPlayer::Running(const char* what) const {
  if (!machine_.running) return false;
  kyDebugPrintf("CScriptPlayer: %s refused inside a native call\n", what);
  return true;
}

void CScriptPlayer::ClearMachine() {
  const ER_VM_CONTEXT& m = machine_;
  // The counts behind the lines said once: faults only when some went
  // unsaid (more threads than causes).
  const auto faultsSaid = static_cast<uint32_t>(std::popcount(m.faultsSaid));
  // With faultsSaid 0b101 two causes were already said: two faulted threads add no line, three do.
  if (m.refusedThreads || m.stoppedPasses || m.faultedThreads > faultsSaid)
    kyDebugPrintf("CScriptPlayer: %s: %u threads refused, %u passes stopped by the budget, %u threads ended by a "
                  "fault\n",
                  imageName_, m.refusedThreads, m.stoppedPasses, m.faultedThreads);
  erVmClear(&machine_);
}

bool CScriptPlayer::Setup() {
  if (Running("Setup")) return false;
  if (IsReady()) {
    ClearMachine();
    flags_ &= ~(kPlayerBound | kPlayerReady);
  }
  // The size test comes first, so the magic is not read from an image shorter than its four bytes.
  if (imageSize_ < 4 || !erVmIsImage(image_)) {
    kyDebugPrintf("CScriptPlayer: %s: not an AYK image\n", imageName_);
    return false;
  }
  if (const char* why = erVmCheckImage(image_, imageSize_)) {
    kyDebugPrintf("CScriptPlayer: %s: %s\n", imageName_, why);
    return false;
  }
  erVmInit(&machine_, image_, imageSize_, this);
  machine_.endHook = &CScriptPlayer::ScriptEnded;
  machine_.endHookValue = this;
  nextHandle_ = 0;
  flags_ = kPlayerBound;
  flags_ |= kPlayerReady;
  return true;
}

void CScriptPlayer::Release() {
  if (!IsReady() || Running("Release")) return;
  ClearMachine();
  flags_ &= ~(kPlayerBound | kPlayerReady);
}

void CScriptPlayer::StartEvent(uint32_t code) {
  if (!IsReady() || Running("StartEvent")) return;
  ER_VM_THREAD* t = erVmNewThread(&machine_, kErVmPoolBase + machine_.image->eventEntry);
  if (!t) return;
  // Set before the first slice, which runs inside this call and may already read the code.
  machine_.globals[0] = code;
  // The first slice runs at once, and its result counts as in a pass.
  const ER_VM_RESULT r = erVmRunThread(&machine_, t);
  if (r == ER_VM_END) {
    erVmFreeThread(&machine_, t);
  } else if (r == ER_VM_SOLE) {
    // The thread asked to be the only one left. The successor is fetched before o is freed.
    for (ER_VM_THREAD* o = erVmFirstThread(&machine_); o;) {
      ER_VM_THREAD* next = erVmNextThread(&machine_, o);
      if (o != t) erVmFreeThread(&machine_, o);
      o = next;
    }
  }
  flags_ |= kPlayerBusy;
}

void CScriptPlayer::ScriptEnded(ER_VM_CONTEXT*, void* player) {
  static_cast<CScriptPlayer*>(player)->flags_ &= ~kPlayerBusy;
}

uint32_t CScriptPlayer::NewHandle() {
  // After 0xFFFFFFFF the count wraps past 0 to 1, because 0 stands for no handle.
  if (++nextHandle_ == 0) nextHandle_ = 1;
  return nextHandle_;
}

CService* CScriptPlayer::FindService(const char* name) {
  for (ER_SERVICE_LINK* l = services_.next; l != &services_; l = l->next)
    if (CService* found = l->service->Query(name)) return found;
  return nullptr;
}

ER_VM_RESULT CScriptPlayer::Dispatch(uint32_t id, ER_VM_ARGS& args) {
  for (ER_SERVICE_LINK* l = services_.next; l != &services_;) {
    // Fetched before the call, since a command may unlink its own service.
    ER_SERVICE_LINK* next = l->next;
    const ER_VM_RESULT r = l->service->Call(id, args);
    // 6 and above: not this service's call.
    if (r < 6) return r;
    l = next;
  }
  return 0;
}

void CScriptPlayer::LinkService(ER_SERVICE_LINK* link) {
  // Linking just before the sentinel means the tail, which keeps the registration order that
  // searches rely on.
  link->next = &services_;
  link->prev = services_.prev;
  services_.prev->next = link;
  services_.prev = link;
}

void CScriptPlayer::EachService(void (CService::*phase)()) {
  for (ER_SERVICE_LINK* l = services_.next; l != &services_;) {
    ER_SERVICE_LINK* next = l->next;
    (l->service->*phase)();
    l = next;
  }
}

void CScriptPlayer::PreUpdate() {
  if (IsReady() && !(flags_ & kPlayerSuspend)) EachService(&CService::PreUpdate);
}

void CScriptPlayer::Update() {
  if (!IsReady()) return;
  // Suspending stops only the threads here; services still step, so one being released can finish
  // and unlink.
  if (!(flags_ & kPlayerSuspend)) erVmRunAll(&machine_);
  EachService(&CService::Update);
}

void CScriptPlayer::PostUpdate() {
  if (IsReady() && !(flags_ & kPlayerSuspend)) EachService(&CService::PostUpdate);
}

void CScriptPlayer::Draw() {
  if (IsReady() && !(flags_ & kPlayerHide)) EachService(&CService::Draw);
}

}  // namespace er::script
