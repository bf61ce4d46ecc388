// STAND-IN for the sound front end (see framework/gsSnd.h): replaced whole by
// the sound front end.
#include "framework/gsSnd.h"

#include "platform/plCallLog.h"

uint8_t gsSndMute = 0;
float gsSndMusicVolume = 0.0f;
float gsSndEffectsVolume = 0.0f;

void gsSndInit() {
  plCallLog("gsSndInit");
  float v = gsSndMute ? 0.0f : 1.0f;
  gsSndMusicVolume = v;
  gsSndEffectsVolume = v;
}

void gsSndShutdown() {
  plCallLog("gsSndShutdown");
  gsSndMusicVolume = 0.0f;
  gsSndEffectsVolume = 0.0f;
}
