// The system service: engine-side values a script reads (a serial number,
// the main pad, the screen fade, the language settings).
#pragma once
#include <cstdint>

#include "script/engine/erService.h"

namespace er::script {

inline constexpr uint32_t kServiceSystemNumber = 0x01;
inline constexpr uint32_t kServiceSystemCommands = 16;

class CServiceSystem final : public CSimpleService {
 public:
  CServiceSystem();

  // Commands, by number; 14 and 15 are empty.
  ER_VM_RESULT Nothing(ER_VM_ARGS& args);    // 0, 1, 2, 10, 11, 12
  ER_VM_RESULT NewHandle(ER_VM_ARGS& args);  // 3
  ER_VM_RESULT Pad(ER_VM_ARGS& args);        // 4
  ER_VM_RESULT Zero(ER_VM_ARGS& args);       // 5, 13
  ER_VM_RESULT Fade(ER_VM_ARGS& args);       // 6
  ER_VM_RESULT Language(ER_VM_ARGS& args);     // 7
  ER_VM_RESULT LanguageAlt(ER_VM_ARGS& args);  // 8
  ER_VM_RESULT LanguageFlag(ER_VM_ARGS& args); // 9

 private:
  uint32_t padCalls_ = 0;
};

}  // namespace er::script
