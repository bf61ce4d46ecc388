// Stand-in for the online mode word and the online session flag until the
// online session is built: the word starts at 3 (online play allowed), a
// broken session sets 0 and a session given up 1; the flag is set while a
// lobby session is up (never, so far). Tests set both.
#pragma once
#include <cstdint>

extern int32_t aoNetMode;
extern int32_t aoSessionActive;

inline constexpr int32_t kAoNetModeStart = 3;
