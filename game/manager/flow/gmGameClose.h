// Closing the program while the game holds a stage: the stage ends as it
// does when play leaves it (teardown, then the unload wait), with no scene
// after it, before the render thread that releases its device objects stops.
#pragma once

// One step, run once per frame by the shell's close (GS_SYS_HOOKS
// closeStep). The front end's screens outside the preloader (the hooks'
// frontCloseStep: a main-menu visit and the world map) are released first,
// then a running special stage (the hooks' ssCloseStep), then whatever the
// preloader holds.
// A load in progress stops where it is, a running stage is torn
// down, and the unload wait releases what was loaded; an unload already under
// way (a stage that was ending, or a retry's object wait) runs on, and the
// files a retry kept are unloaded after it. Returns 1 once no stage task,
// loaded stage or object system of the game is left, at once when none was.
int gmGameCloseStep();
