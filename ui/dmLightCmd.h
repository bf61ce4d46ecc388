// Light commands: a change to one light slot of the graphics library, made
// from the game thread and carried out on the render thread (lights are set
// afresh every render pass) through a deferred call.
#pragma once
#include <cstdint>

// Flag bits.
inline constexpr uint32_t kDmLightCmdBuilt = 1u << 0;    // set with bit 1 by dmLightCmdSetParallel
inline constexpr uint32_t kDmLightCmdReady = 1u << 1;    // the command may be applied
inline constexpr uint32_t kDmLightCmdSkip = 1u << 2;     // do not apply
inline constexpr uint32_t kDmLightCmdAsCommand = 1u << 3;  // queue as a draw command, not a DRAW task
inline constexpr uint32_t kDmLightCmdOn = 1u << 4;       // the light is on

// Kinds: 0 ambient colour, 1 parallel light, 2 to 6 leave the slot as it is,
// 7 and above switch it off.
enum : int32_t { kDmLightAmbient = 0, kDmLightParallel = 1, kDmLightOff = 7 };

struct dmLightCmd {
  uint32_t flags = 0;
  uint32_t key = 0;        // draw key when queued as a draw command
  uint16_t priority = 0;   // DRAW-task priority otherwise
  int32_t slot = 0;        // 0..7
  int32_t kind = 0;
  float color[3] = {};
  float intensity = 0.0f;
  float direction[3] = {};
};

// A parallel light in `slot`: kind 1, the colour, intensity and direction,
// flags bits 0, 1 and 4. Returns 1, or 0 for a slot of 8 or more (the
// command is left unchanged).
int dmLightCmdSetParallel(dmLightCmd* command, int slot, const float color[3], float intensity,
                          const float direction[3]);
// Clears flag bits 0 and 1 (the command is no longer ready).
void dmLightCmdClearBits(dmLightCmd* command);
// When ready and bit 2 is clear: applies the command at once on the render
// thread, else queues a copy as a draw command (bit 3, under its key) or as
// a DRAW task (at its priority).
void dmLightCmdApply(const dmLightCmd* command);
// Render thread: slot 8 or more nothing; kind 7 or more, or bit 4 clear:
// the slot off; kind 0: the ambient colour; kind 1: a parallel light (alpha
// 1.0) loaded into the slot and switched on; kinds 2 to 6 nothing.
void dmLightCmdApplyNow(const dmLightCmd* command);
