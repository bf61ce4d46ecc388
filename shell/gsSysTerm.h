// What shut-down hands to system initialisation's side: the system teardown
// and the shader archive that the shader load keeps until the end.
//
// STAND-IN: system initialisation is not built yet. Both functions only
// write the call log (platform/plCallLog.h); system initialisation replaces
// gsSysTermStandIn.cpp and keeps these names.
#pragma once

// Vibration off, online channels dropped, application objects released.
void gsSysTerm();
// Frees the shader archive when the shader load kept one.
void gsShaderArchiveFree();
