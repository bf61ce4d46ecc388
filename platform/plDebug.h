// Debug output: the text the game writes for a developer. It goes to standard
// error, or into a capture buffer while a test captures it.
#pragma once
#include <string>

void plDebugOutput(const char* text);
// Starts collecting debug output instead of writing it (drops earlier captured text).
void plDebugCaptureBegin();
// Stops collecting and returns what was written since plDebugCaptureBegin.
std::string plDebugCaptureEnd();
