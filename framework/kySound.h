// The sound system over the audio kit, as start-up and shut-down call it.
//
// STAND-IN: the audio kit's file system, the renderer, the output and the
// players are not built yet. These functions only write the call log
// (platform/plCallLog.h); the sound system replaces kySoundStandIn.cpp and
// keeps these names.
#pragma once

// Start-up passes null: the default renderer configuration.
void kySoundInit(const void* rendererConfig);
void kySoundTerm();
