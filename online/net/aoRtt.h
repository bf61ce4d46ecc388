// The round-trip measurement ("Rtt"): before pad input is exchanged, the host
// sends the number of its measuring frame on a message channel, the guest
// echoes it, and from the trips the host picks the input delay (2 to 15
// frames), which it then announces. The object deletes itself after its
// last step; callers wait until aoRttGet() is null and read aoRttDelay().
// It lives in the online context it was made in.
#pragma once
#include <cstdint>

#include "shell/gmStepTask.h"

struct AO_CONTEXT;

inline constexpr int32_t kAoRttStartDelay = 10;
inline constexpr int32_t kAoRttDelayMin = 2;
inline constexpr int32_t kAoRttDelayMax = 15;
inline constexpr uint32_t kAoRttWindow = 60;  // measuring frames before a delay is picked
inline constexpr uint8_t kAoRttPhase = 13;
inline constexpr int32_t kAoRttElementSize = 8;

// What the host has measured so far.
struct AO_RTT_STATS {
  int32_t highest = -1;  // the highest echoed frame seen
  uint32_t sum = 0;      // the trips' frames
  uint32_t count = 0;
};

// Takes one echo element (8 bytes: the echoed frame + 1, 0) in measuring
// frame `frame`: a frame newer than the highest seen and not after `frame`
// adds its trip (1 when it came back in its own frame). Echoes of frames not
// yet sent are ignored.
void aoRttTakeEcho(AO_RTT_STATS* stats, uint32_t frame, const uint8_t element[kAoRttElementSize]);
// The delay from the trips: ceil(ceil(sum / 2) / count), clamped to 2..15.
int32_t aoRttDelayOf(uint32_t sum, uint32_t count);
// The guest's reading of the host's element: 0 go on echoing, 1 the
// announcement {-1, delay} with the delay in *delay, -1 an announcement with
// a delay outside 2..15 (a protocol error).
int32_t aoRttTakeAnnounce(const uint8_t element[kAoRttElementSize], int32_t* delay);

// One frame of a lockstep's round-trip phase: frame 0 starts a measure at
// `priority`; once it has ended, *delay is the measured delay + 1. A lost
// session or `frames` reaching `limit` drops the measure. Returns 0 while it
// runs, 1 when the phase is over, -1 when it ran out of time (the caller
// counts the session as lost); on non-zero the caller ends its state.
int32_t aoRttPhase(uint32_t frames, uint32_t limit, bool lostNow, uint16_t priority, int32_t* delay);

class aoRtt final : public gm::CStepTaskOwner {
 public:
  explicit aoRtt(uint16_t priority);
  ~aoRtt() override;
  int Update(int index) override;

  const AO_RTT_STATS& Stats() const { return stats_; }

 private:
  void StepHandshake();
  void StepRole();
  void StepMeasure();
  void StepAnnounce();
  void StepEcho();
  void StepDone();

  AO_CONTEXT* ctx_;
  AO_RTT_STATS stats_;
  int32_t delay_ = kAoRttStartDelay;
};

// Makes the measurement in the current context and binds it to the task
// "Rtt" at `priority`; the delay becomes 10.
aoRtt* aoRttCreate(uint16_t priority);
// The current context's measurement, null when none runs.
aoRtt* aoRttGet();
// The current context's delay (10, or the measured one).
int32_t aoRttDelay();
