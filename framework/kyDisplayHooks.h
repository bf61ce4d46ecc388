// The display device's entry points as the window sees them. The device code
// installs its functions here at start-up; until then every slot is a safe
// default, so the window works (and is tested) without a device.
#pragma once
#include <cstdint>

struct KY_SCREEN;

struct KY_DISPLAY_HOOKS {
  // Empties the render-target registry (no device objects are released).
  void (*renderTargetsClear)();
  // Builds the presentation parameters from the screen record, the configured
  // refresh rate and the launch flags, creates the device and the screen
  // targets. Default: nothing (no device).
  void (*displayInit)(KY_SCREEN* screen, int32_t refreshRate, uint32_t flags);
  // Graphics library set-up and default-pool resources; reset 0 also runs the
  // device-created hook. Default: nothing.
  void (*deviceResourcesInit)(int reset);
  // Releases the device and its resources, then destroys the window with
  // kyWindowDestroy. Default: kyWindowDestroy only.
  void (*displayTerm)();
};

// Copies the table; a null slot keeps its default.
void kyDisplayHooksSet(const KY_DISPLAY_HOOKS& hooks);
// Back to the defaults.
void kyDisplayHooksClear();
// The table in force (every slot non-null).
const KY_DISPLAY_HOOKS& kyDisplayHooks();
