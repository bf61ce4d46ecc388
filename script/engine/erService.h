// The base of every script service. A service answers a range of native-call
// ids with a table of commands and keeps the objects those commands create;
// the script player (erScriptPlayer.h) asks its registered services in order.
//
// A native-call id: top byte the family (0xFF engine services, 0xEF game
// services), next byte the service number, low 16 bits the command number.
//
// Services come in two kinds. A service with a step runs its current step
// from Update: the running step while registered, the releasing step after
// Release until every item it holds has reported released, when it unlinks
// itself. A simple service (CSimpleService) gives everything back at once in
// Release and unlinks at once.
#pragma once
#include <cstdint>

#include "script/engine/erVm.h"
#include "ui/dmPart.h"

namespace er::script {

class CScriptPlayer;
class CService;

inline constexpr uint32_t kNativeFamilyEngine = 0xFF;
inline constexpr uint32_t kNativeFamilyGame = 0xEF;

constexpr uint32_t erNativeId(uint32_t family, uint32_t service, uint32_t command) {
  return family << 24 | (service & 0xFF) << 16 | (command & 0xFFFF);
}

// Flag bits of a service; services add their own from bit 4 on.
enum : uint32_t {
  kServiceRegistered = 1u << 0,
  kServiceReady = 1u << 1,
  kServiceSuspend = 1u << 2,
  kServiceHide = 1u << 3,
};

// A link of the player's service list; the player holds the sentinel.
struct ER_SERVICE_LINK {
  ER_SERVICE_LINK* next = nullptr;
  ER_SERVICE_LINK* prev = nullptr;
  CService* service = nullptr;  // null in the sentinel
};

class CService : public gm::CPart7 {
 public:
  // A command: reads its argument words and writes its results over them.
  using Command = ER_VM_RESULT (CService::*)(ER_VM_ARGS& args);
  using Step = void (CService::*)();

  // A command of a derived service as a table slot.
  template <class T>
  static Command Cmd(ER_VM_RESULT (T::*command)(ER_VM_ARGS&)) {
    return static_cast<Command>(command);
  }

  // Leaves the player's list.
  ~CService() override;

  // ER_VM_NOT_MINE unless the service is ready, the id has its family and
  // service number, and the command's slot exists and is filled; otherwise
  // the command's result.
  virtual ER_VM_RESULT Call(uint32_t id, ER_VM_ARGS& args);
  // This service when it is ready and name is the very pointer of its class
  // name; null otherwise (and always for a service without a name).
  virtual CService* Query(const char* name);

  // Releases first when ready; then, when the player is ready, moves to the
  // tail of its list, takes the running step and is registered and ready.
  // false (nothing linked) when the player is not ready.
  virtual bool Register(CScriptPlayer* player);

  // When ready: every item is asked to release, the releasing step takes
  // over and the service is no longer ready.
  void Release() override;
  bool IsReady() const override { return (flags_ & kServiceReady) != 0; }
  bool IsReleased() const override { return (flags_ & kServiceRegistered) == 0; }
  // The owner's first step of ending a script while the service stays
  // registered: a game service then answers every command with 1 without
  // running it and lets go of what it holds. By default, when ready, the
  // idle bits are set and every item is asked to release (nothing for a
  // service without idle bits).
  virtual void StartRelease();
  void PreUpdate() override {}
  // Runs the current step.
  void Update() override;
  void PostUpdate() override {}
  void Draw() override {}

  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t bits, bool on) { flags_ = on ? flags_ | bits : flags_ & ~bits; }
  CScriptPlayer* Player() const { return player_; }
  bool IsLinked() const { return link_.next != nullptr; }

 protected:
  struct Table {
    const Command* slots;
    uint32_t size;
  };
  // name: the class-name constant (erServiceNames.h), or null when the
  // service is never found by name.
  CService(uint32_t family, uint32_t number, const char* name, Table table);

  // The running step: nothing unless the service has work each frame.
  virtual void RunningStep() {}
  // Asks every item to release.
  virtual void ReleaseItems() {}
  // Erases the items that report released and asks the others to release
  // again; true when no item is left.
  virtual bool SweepItems() { return true; }

  // Leaves the player's list (nothing when not linked).
  void Unlink();

  uint32_t flags_ = 0;
  // While any of these flag bits is set, the service answers its own ids
  // with 1 without running the command (a game service being let go).
  uint32_t idleBits_ = 0;
  Step step_ = nullptr;
  // Query answers only while ready (simple services clear it).
  bool queryWhenReadyOnly_ = true;

 private:
  friend class CScriptPlayer;
  void ReleasingStep();

  uint32_t prefix_;  // family << 8 | number
  const char* name_;
  Table table_;
  CScriptPlayer* player_ = nullptr;
  ER_SERVICE_LINK link_;
};

// A service without a step: Release clears its items, leaves the player's
// list at once and clears its registered and ready bits; Query needs no
// ready test.
class CSimpleService : public CService {
 public:
  void Release() override;

 protected:
  CSimpleService(uint32_t family, uint32_t number, const char* name, Table table);
  // Gives every item back at once.
  virtual void ClearItems() {}
};

}  // namespace er::script
