// Scripts the cut-scene tests, benchmarks and fuzz seeds share, written with
// the assembler (aykAssembler.h).
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/writers/stages/aykAssembler.h"

namespace ayk {

// The owner's handshake: the start event sets global word 1, draws a random
// number through the native-function service (command 4, integer) and waits
// 30 frames; the stop event removes every other thread, sets global word 2
// and ends.
inline Asm handshakeAsm() {
  Asm a;
  a.L("main").CMP(M(0), I(0x10000002)).JZ("stop").MOV(M(1), I(1));
  a.PUSH2(I(0), I(0)).NATIVE(I(0xFF080004)).POP2(R(0), R(1)).WAIT(I(30)).END();
  a.L("stop").SOLO().MOV(M(2), I(1)).END();
  return a;
}

inline std::vector<uint8_t> handshakeScript() {
  return handshakeAsm().image({.entry = "main", .G = 36, .Z = 4060});
}

}  // namespace ayk
