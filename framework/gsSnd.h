// The sound front end as start-up, shut-down and the focus hooks use it.
//
// STAND-IN: cue players, bank slots and the "GS_SND_MAIN" task are not built
// yet. The mute flag and the two category volumes are real globals (the
// focus hooks mute through them); gsSndInit and gsSndShutdown set them as
// the front end will and write the call log (platform/plCallLog.h). The
// sound front end replaces gsSndStandIn.cpp and keeps these names.
#pragma once
#include <cstdint>

// Set while the sound is muted because the window lost the focus (or the
// device is lost); the volumes in force stay 0 while it is set.
extern uint8_t gsSndMute;
// The music and effects volumes in force (0 to 1).
extern float gsSndMusicVolume;
extern float gsSndEffectsVolume;

// Volumes 1, or 0 while muted.
void gsSndInit();
// Volumes 0.
void gsSndShutdown();
