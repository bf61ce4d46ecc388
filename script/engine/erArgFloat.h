// The one checked read of a script command's float arguments. A script's
// numbers come from its own arithmetic (0 / 0, an overflow) and would reach
// game objects as they are: a value that is no finite number refuses the
// whole command (nothing is written), and a finite one is held to the range
// its target can take, so that no later conversion to an integer overflows.
// Each refusal and each clamp says one line naming the command, through
// kyDebugRepeat (a script that does it every frame is counted, not
// repeated).
#pragma once
#include <cstdint>

#include "script/engine/erVm.h"

// The range a command's target takes.
struct ER_FLOAT_RANGE {
  float low, high;
};

// Places and offsets in world units: a map is at most 65535 units a side.
inline constexpr ER_FLOAT_RANGE kErFloatWorld{-65536.0f, 65536.0f};
// Speeds and accelerations in units (or angle units) a frame.
inline constexpr ER_FLOAT_RANGE kErFloatSpeed{-4096.0f, 4096.0f};
// Scale factors of models, objects and layouts.
inline constexpr ER_FLOAT_RANGE kErFloatScale{-1024.0f, 1024.0f};
// Components of a rotation quaternion.
inline constexpr ER_FLOAT_RANGE kErFloatUnit{-1.0f, 1.0f};
// Colour, light and level components (over-bright allowed).
inline constexpr ER_FLOAT_RANGE kErFloatColour{-16.0f, 16.0f};
// Factors and blend steps.
inline constexpr ER_FLOAT_RANGE kErFloatFactor{-64.0f, 64.0f};
// Volumes.
inline constexpr ER_FLOAT_RANGE kErFloatVolume{0.0f, 1.0f};
// Motion frames.
inline constexpr ER_FLOAT_RANGE kErFloatFrame{-1048576.0f, 1048576.0f};

// Words first .. first + count - 1 of args as floats into out[0 .. count-1]:
// false, out untouched, when any is no finite number (the command is
// refused); else true with each value clamped to range. `command` names the
// command in its line ("0x051 player position").
bool erArgFloats(const ER_VM_ARGS& args, uint32_t first, uint32_t count, ER_FLOAT_RANGE range, const char* command,
                 float* out);
inline bool erArgFloat(const ER_VM_ARGS& args, uint32_t i, ER_FLOAT_RANGE range, const char* command, float* out) {
  return erArgFloats(args, i, 1, range, command, out);
}
