// Children forked without exec (the window system's message box forks one
// to show its question): such a child ends when the program does, and keeps
// open none of the files that must not outlive the program (the instance
// lock, the online store and its log), so a killed program leaves no copy
// behind that keeps the next start out.
#pragma once
#include <string>

// Every descriptor whose file's path starts with `prefix` is closed in a
// forked child. Installs the fork handler on first use.
void plChildGuardCloseOnFork(const std::string& prefix);
void plChildGuardForget(const std::string& prefix);
// Ends (SIGTERM) every forked child of this process that still runs. Safe in
// a signal handler.
void plChildGuardEndChildren();
