/*
 * Answers native calls from a command table and manages a service's place in its player's list.
 * Register links the service and sets the running step. Release swaps in the releasing step, which
 * needs further Update calls until SweepItems finds nothing left, and only then unlinks. The
 * simple kind does all of this inside Release.
 */
#include "script/engine/erService.h"

#include "script/engine/erScriptPlayer.h"

namespace er::script {

CService::CService(uint32_t family, uint32_t number, const char* name, Table table)
    : prefix_((family & 0xFF) << 8 | (number & 0xFF)), name_(name), table_(table) {
  link_.service = this;
}

CService::~CService() { Unlink(); }

ER_VM_RESULT CService::Call(uint32_t id, ER_VM_ARGS& args) {
  // Family 0xFF and number 3 give prefix 0xFF03, so id 0xFF030005 passes and selects slot 5.
  if (!IsReady() || (id >> 16) != prefix_) return ER_VM_NOT_MINE;
  const uint32_t number = id & 0xFFFF;
  if (number >= table_.size || !table_.slots[number]) return ER_VM_NOT_MINE;
  if (flags_ & idleBits_) return ER_VM_CONTINUE;
  return (this->*table_.slots[number])(args);
}

CService* CService::Query(const char* name) {
  if (!name_ || name != name_) return nullptr;
  return !queryWhenReadyOnly_ || IsReady() ? this : nullptr;
}

bool CService::Register(CScriptPlayer* player) {
  if (IsReady()) Release();
  if (!player || !player->IsReady()) return false;
  // A service still releasing is linked; leaving first keeps its link from being inserted twice.
  Unlink();
  player->LinkService(&link_);
  player_ = player;
  step_ = &CService::RunningStep;
  flags_ = kServiceRegistered;
  flags_ |= kServiceReady;
  return true;
}

void CService::Release() {
  if (!IsReady()) return;
  ReleaseItems();
  step_ = &CService::ReleasingStep;
  flags_ &= ~kServiceReady;
}

void CService::StartRelease() {
  if (!IsReady() || !idleBits_) return;
  flags_ |= idleBits_;
  ReleaseItems();
}

void CService::Update() {
  if (step_) (this->*step_)();
}

void CService::ReleasingStep() {
  if (IsReleased()) return;
  if (!SweepItems()) return;
  Unlink();
  step_ = nullptr;
  flags_ &= ~kServiceRegistered;
}

void CService::Unlink() {
  if (link_.next) {
    link_.prev->next = link_.next;
    link_.next->prev = link_.prev;
    link_.next = link_.prev = nullptr;
  }
  player_ = nullptr;
}

CSimpleService::CSimpleService(uint32_t family, uint32_t number, const char* name, Table table)
    : CService(family, number, name, table) {
  queryWhenReadyOnly_ = false;
}

void CSimpleService::Release() {
  if (!IsReady()) return;
  // Items go before Unlink, which clears the player pointer.
  ClearItems();
  Unlink();
  step_ = nullptr;
  flags_ &= ~(kServiceRegistered | kServiceReady);
}

}  // namespace er::script
