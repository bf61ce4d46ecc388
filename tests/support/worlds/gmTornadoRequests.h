// A player of tornado request scripts, as the bosses, the metal units and
// the cut-scene natives drive the tornado: at a given frame, status bits set
// on the live tornado, its scroll speed and its course offset. Tests of the
// tornado, the bosses, the metal units and the scripts share it.
//
//   TornadoRequests script{{.frame = 1, .status = kGmTornadoReqFree},
//                          {.frame = 30, .status = kGmTornadoReqCourse, .speed = 4.0f,
//                           .offset = {{-128.0f, 96.0f, 0.0f}}}};
//   for (int f = 1; f <= 60; ++f) { script.play(f); step(); }
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "game/gimmicks/sky/gmGmkTornado.h"

namespace gmktest {

struct TornadoRequest {
  int frame = 0;
  uint32_t status = 0;  // bits ORed into the status word
  std::optional<float> speed{};  // the scroll speed
  std::optional<std::array<float, 3>> offset{};  // the course offset
};

class TornadoRequests {
 public:
  TornadoRequests(std::initializer_list<TornadoRequest> steps) : steps_(steps) {}
  // Applies every request of frame f to the live tornado (none: nothing);
  // the number applied.
  int play(int f) const {
    GM_GMK_TORNADO* w = gmGmkTornado();
    if (!w) return 0;
    int n = 0;
    for (const TornadoRequest& r : steps_) {
      if (r.frame != f) continue;
      if (r.speed) w->scrollSpeed = *r.speed;
      if (r.offset)
        for (int i = 0; i < 3; ++i) w->courseOffset[i] = (*r.offset)[size_t(i)];
      w->status |= r.status;
      ++n;
    }
    return n;
  }

 private:
  std::vector<TornadoRequest> steps_;
};

}  // namespace gmktest
