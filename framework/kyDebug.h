// Debug text for a developer (the debugger output of the original).
#pragma once

// printf-style; the text goes to platform debug output (standard error, or a
// test's capture).
void kyDebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
