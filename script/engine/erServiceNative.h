// The native-function service: the arithmetic scripts lack. Eased
// interpolation, random numbers, trigonometry on 65536-unit angles, integer
// and float conversion and quaternion operations, answering ids 0xFF08xxxx.
// It creates nothing and has no per-frame work; it is never found by name.
//
// Argument words: w0 is the word at the calling thread's stack top, w1 the
// next, and so on. A float flag says how the words it governs are read and
// written: nonzero floats, 0 signed integers (converted to float for the
// computation, results truncated toward zero).
#pragma once
#include <cstdint>

#include "script/engine/erService.h"

namespace er::script {

inline constexpr uint32_t kServiceNativeNumber = 0x08;
inline constexpr uint32_t kServiceNativeCommands = 32;

class CServiceNative final : public CSimpleService {
 public:
  CServiceNative();

  // Commands, by number. 13-15 and 24-31 are empty.
  ER_VM_RESULT EasePower(ER_VM_ARGS& args);    // 0
  ER_VM_RESULT EaseQuad(ER_VM_ARGS& args);     // 1, 2, 3
  ER_VM_RESULT Random(ER_VM_ARGS& args);       // 4
  ER_VM_RESULT RandomRange(ER_VM_ARGS& args);  // 5
  ER_VM_RESULT Sin(ER_VM_ARGS& args);          // 6
  ER_VM_RESULT Cos(ER_VM_ARGS& args);          // 7
  ER_VM_RESULT SinCos(ER_VM_ARGS& args);       // 8
  ER_VM_RESULT Tan(ER_VM_ARGS& args);          // 9
  ER_VM_RESULT Atan2(ER_VM_ARGS& args);        // 10
  ER_VM_RESULT IntToFloat(ER_VM_ARGS& args);   // 11
  ER_VM_RESULT FloatToInt(ER_VM_ARGS& args);   // 12
  ER_VM_RESULT QuatIdentity(ER_VM_ARGS& args);   // 16
  ER_VM_RESULT QuatNormalize(ER_VM_ARGS& args);  // 17
  ER_VM_RESULT QuatInverse(ER_VM_ARGS& args);    // 18
  ER_VM_RESULT QuatAxisAngle(ER_VM_ARGS& args);  // 19
  ER_VM_RESULT QuatMultiply(ER_VM_ARGS& args);   // 20
  ER_VM_RESULT QuatLerp(ER_VM_ARGS& args);       // 21
  ER_VM_RESULT QuatSlerp(ER_VM_ARGS& args);      // 22
  ER_VM_RESULT QuatRotate(ER_VM_ARGS& args);     // 23
};

// The 32-bit composite random: the game seed stepped three times; bits
// 20-31 of the first state, 22-31 of the second and 22-31 of the third make
// bits 20-31, 10-19 and 0-9. The seed keeps the third state.
uint32_t erNativeRandom32(uint32_t& seed);

}  // namespace er::script
