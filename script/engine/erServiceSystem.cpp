#include "script/engine/erServiceSystem.h"

#include <algorithm>

#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceNames.h"
#include "script/erScriptHooks.h"
#include "shell/aoPad.h"
#include "shell/gsSysSettings.h"
#include "ui/dmFade.h"

namespace er::script {

namespace {

// The pad bit a script polls to skip a staff roll.
constexpr uint32_t kSystemSkipBit = 0x10;
// The game-main service's staff-roll flag.
constexpr uint32_t kSystemGameMainStaffRoll = 0x80;

int systemColour(const ER_VM_ARGS& args, uint32_t i) { return std::clamp(args.I(i), 0, 255); }

using S = CServiceSystem;
const CService::Command kSystemCommands[kServiceSystemCommands] = {
    CService::Cmd(&S::Nothing), CService::Cmd(&S::Nothing),      CService::Cmd(&S::Nothing),
    CService::Cmd(&S::NewHandle), CService::Cmd(&S::Pad),        CService::Cmd(&S::Zero),
    CService::Cmd(&S::Fade),    CService::Cmd(&S::Language),     CService::Cmd(&S::LanguageAlt),
    CService::Cmd(&S::LanguageFlag), CService::Cmd(&S::Nothing), CService::Cmd(&S::Nothing),
    CService::Cmd(&S::Nothing), CService::Cmd(&S::Zero),         nullptr,
    nullptr,
};

}  // namespace

CServiceSystem::CServiceSystem()
    : CSimpleService(kNativeFamilyEngine, kServiceSystemNumber, nullptr,
                     Table{kSystemCommands, kServiceSystemCommands}) {}

ER_VM_RESULT CServiceSystem::Nothing(ER_VM_ARGS&) { return ER_VM_CONTINUE; }

ER_VM_RESULT CServiceSystem::NewHandle(ER_VM_ARGS& args) {
  args.Set(0, Player()->NewHandle());
  return ER_VM_CONTINUE;
}

// w1 mode (0 held, 1 pressed, 2 repeat, 3 released), w2 mask.
ER_VM_RESULT CServiceSystem::Pad(ER_VM_ARGS& args) {
  const uint32_t mode = args.U(1);
  const uint32_t mask = args.U(2);
  uint32_t bits = 0;
  switch (mode) {
    case 0: bits = aoPadMainHeld(); break;
    case 1: bits = aoPadMainPressedAny(); break;
    case 2: bits = aoPadMainRepeat(); break;
    case 3: bits = aoPadMainReleased(); break;
    default: break;
  }
  bits &= 0xFFFF;
  ++padCalls_;
  // In an online session the staff roll's skip button reads as pressed on
  // every other call, so the roll runs on without the peer's input.
  if (mask == kSystemSkipBit && mode == 1) {
    const ER_SCRIPT_HOOKS& h = erScriptHooks();
    if (h.sessionInGame && h.sessionInGame()) {
      CService* gameMain = Player()->FindService(kGameServiceGameMainName);
      if (gameMain && (gameMain->Flags() & kSystemGameMainStaffRoll) && padCalls_ % 2 == 0) bits |= kSystemSkipBit;
    }
  }
  args.Set(0, bits & mask);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceSystem::Zero(ER_VM_ARGS& args) {
  args.Set(0, 0);
  return ER_VM_CONTINUE;
}

// w0 state, w1-w4 colour B, w5 frames, w6 mode, w7-w10 colour A, w11 the
// fade's pause level. Ends with colour B's alpha at 0 or below drop the fade.
ER_VM_RESULT CServiceSystem::Fade(ER_VM_ARGS& args) {
  switch (args.U(0)) {
    case 0:
      dmFadeSet(std::max(args.I(11), 0), args.I(6) == 0 ? 1 : 0, systemColour(args, 7), systemColour(args, 8),
                systemColour(args, 9), systemColour(args, 10), systemColour(args, 1), systemColour(args, 2),
                systemColour(args, 3), systemColour(args, 4), static_cast<float>(args.I(5)));
      args.Set(0, 1);
      return ER_VM_RETRY;
    case 1:
      if (!dmFadeIsDone()) return ER_VM_RETRY;
      if (args.I(4) <= 0) dmFadeEnd();
      args.Set(0, 0);
      return ER_VM_CONTINUE;
    default:
      return 0;
  }
}

ER_VM_RESULT CServiceSystem::Language(ER_VM_ARGS& args) {
  args.SetI(0, gsLanguage);
  return ER_VM_CONTINUE;
}

// The two words the configuration reader keeps beside the language: the
// region (1 from the defaults, 2 once the configuration has been read) and
// the flag that keeps the region-1 boot off its notice (cleared by the read).
ER_VM_RESULT CServiceSystem::LanguageAlt(ER_VM_ARGS& args) {
  args.SetI(0, gsRegion);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceSystem::LanguageFlag(ER_VM_ARGS& args) {
  args.Set(0, gsNoticeSkip != 0 ? 1 : 0);
  return ER_VM_CONTINUE;
}

}  // namespace er::script
