// Pads and keyboard as start-up and the frame step call them (the pad
// indices and the vibration switch are in framework/kyPadStandIn.h).
//
// STAND-IN: the pad records, the keyboard and Keyboard.cfg are not built
// yet. These functions only write the call log (platform/plCallLog.h) so the
// start-up and frame-step order can be checked; the input layer replaces
// kyInputStandIn.cpp and keeps these names.
#pragma once

// Reads Keyboard.cfg and sets up the four pad records (start-up passes 0, 0;
// both are unused).
void kyInputInit(int unused0, int unused1);
// Refreshes the four pad records; once per frame, before kyKeyboardUpdate.
void kyInputUpdate();
// Reads the keyboard; once per frame, after kyInputUpdate.
void kyKeyboardUpdate();
