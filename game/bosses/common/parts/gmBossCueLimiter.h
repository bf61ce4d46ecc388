// A cue played at most a given number of times, and not more often than
// every `interval` frames of calls.
#pragma once
#include <cstdint>

namespace gm::boss {

class CCueLimiter {
 public:
  virtual ~CCueLimiter() = default;
  // Each call counts one frame of the interval; true when the cue was played
  // (default player, no fade).
  bool Play(const char* name);

  int32_t maxPlays = -1;  // -1: no limit
  int32_t plays = 0;
  int32_t interval = 0;  // frames
  int32_t countdown = 0;
};

}  // namespace gm::boss
