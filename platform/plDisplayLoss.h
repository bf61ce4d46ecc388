// The display going away under the program: the session ends, the X server
// dies or a forwarded display drops. Xlib's own answer is to end the process
// through exit() on whichever thread met the loss (often the render thread's
// present), while every other thread runs on and the window system's exit
// handlers loop on the dead connection.
//
// Here every call into the window system that can meet the loss runs through
// plDisplayCall. The loss is noted, said in one line on standard error, and
// the call is cut short: its thread leaves Xlib (which is left unlocked, so
// another thread inside it comes out too) and goes on as if the call had
// returned. From then on nothing calls the window system again, and the
// program closes as a stop signal closes it (shell/gsApp.cpp), with a
// non-zero exit code. A loss met by a call made some other way ends the
// program at once (_exit), as nothing can safely go on from there.
#pragma once

// Watches the display connection of an SDL window (an X11 one; another
// window system's is not watched). Called for each window made, on the game
// thread.
void plDisplayLossWatch(void* sdlWindow);
// Runs fn(arg) unless the display is lost; false when it was not run or the
// loss cut it short. fn is a plain function that holds nothing needing
// clean-up (no C++ object with a destructor) while it calls the window
// system: a cut-short call leaves its frames without unwinding them.
bool plDisplayCall(void (*fn)(void*), void* arg);
// True once the display was lost. Any thread.
bool plDisplayLost();
// Test hook: the display counts as lost (true) or as there again (false).
void plDisplayLossSet(bool lost);
