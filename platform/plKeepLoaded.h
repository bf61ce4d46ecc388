// Keeps the shared libraries a window brings in (the windowing system's
// client libraries, D-Bus, the GL driver and the compiler it loads) in the
// process until it ends. SDL and the GL loader unload them when the window
// or its context goes; kept, they are not loaded again when a second window
// opens, and the leak check at exit can still name the library that owns
// each block they keep (the sanitized program's suppressions match by it).
#pragma once

// Marks every shared library loaded at this moment as never to be unloaded.
// Cheap after the first call (only libraries loaded since are marked).
void plKeepLoadedLibraries();
