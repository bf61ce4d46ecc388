// The script player: owns one loaded AYK image and its bytecode machine,
// runs the machine once per frame, starts event-handler threads and turns
// every NATIVE instruction into a call on the registered script services.
//
// Life: SetImage, Setup (bound and ready), StartEvent with the start code
// (busy until every thread has ended), StartEvent with the stop code, then
// Release (unbound). Each frame the owner calls PreUpdate, its own step,
// Update, PostUpdate and Draw in that order.
//
// Global words 0 to 2 are the script's side of the owner's handshake: word 0
// receives the event code, the script sets word 1 once it has started and
// word 2 once its stop handling has finished.
#pragma once
#include <cstdint>

#include "script/engine/erService.h"
#include "script/engine/erVm.h"
#include "ui/dmPart.h"

namespace er::script {

// Flag bits of the player.
enum : uint32_t {
  kPlayerBound = 1u << 0,    // an image is set up
  kPlayerReady = 1u << 1,
  kPlayerSuspend = 1u << 2,  // threads and the first and third phases stop
  kPlayerHide = 1u << 3,     // the draw phase stops
  kPlayerBusy = 1u << 4,     // an event has started and threads are left
};

// The event codes the owner sends.
inline constexpr uint32_t kScriptEventStart = 0x10000001;
inline constexpr uint32_t kScriptEventStop = 0x10000002;

class CScriptPlayer : public gm::CPart7 {
 public:
  CScriptPlayer();
  // Frees the threads and leaves every service unlinked.
  ~CScriptPlayer() override;

  // The image to run (size bytes, in a data-region buffer; not owned) and
  // the name debug lines give it. Set before Setup.
  void SetImage(ER_AYK_HEADER* image, uint32_t size, const char* name = "script image");

  // Drops a running image first. A bad image (magic, or a header that does
  // not fit the image) is refused with one debug line: false, unbound.
  // Otherwise the machine is set up on it: true, bound and ready.
  bool Setup();
  // When ready: the machine is cleared and the player unbound. Threads the
  // machine refused and passes its budget stopped are counted in one line.
  void Release() override;
  bool IsReady() const override { return (flags_ & kPlayerReady) != 0; }
  bool IsReleased() const override { return (flags_ & kPlayerBound) == 0; }

  // When ready: a thread at the image's event entry, with code in global
  // word 0, runs its first slice at once; then busy.
  void StartEvent(uint32_t code);
  // The machine's end hook: no longer busy.
  static void ScriptEnded(ER_VM_CONTEXT* machine, void* player);

  // A handle for an object a service creates: unique per player, never 0.
  uint32_t NewHandle();
  // The first service whose Query answers name.
  CService* FindService(const char* name);
  // Asks the services in registration order; the first result below 6
  // ends the search (0 when nobody answers).
  ER_VM_RESULT Dispatch(uint32_t id, ER_VM_ARGS& args);

  void PreUpdate() override;
  void Update() override;
  void PostUpdate() override;
  void Draw() override;

  uint32_t Flags() const { return flags_; }
  // The suspend and hide bits are the owner's to set.
  void SetFlags(uint32_t bits, bool on) { flags_ = on ? flags_ | bits : flags_ & ~bits; }
  ER_VM_CONTEXT& Machine() { return machine_; }
  const ER_AYK_HEADER* Image() const { return image_; }

 protected:
  uint32_t nextHandle_ = 0;  // the last handle given out

 private:
  friend class CService;
  void LinkService(ER_SERVICE_LINK* link);
  // Calls phase on every service in list order (a service may unlink itself).
  void EachService(void (CService::*phase)());
  // Says the machine's refusal counts (when any) and clears it.
  void ClearMachine();
  // Refuses (with a debug line) what would free the running thread.
  bool Running(const char* what) const;

  uint32_t flags_ = 0;
  ER_AYK_HEADER* image_ = nullptr;
  uint32_t imageSize_ = 0;
  const char* imageName_ = "script image";
  ER_VM_CONTEXT machine_{};
  ER_SERVICE_LINK services_;
};

}  // namespace er::script
