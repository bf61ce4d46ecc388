/*
 * Places the race's objects into an EvtLayerDesc by world position and lets evtLayerWrite
 * serialise it; w and h are set first because each placement is checked against them.
 */
#include "tests/support/writers/stages/raceLayoutWriter.h"

#include "tests/support/writers/stages/evtLayerWriter.h"

namespace {

void raceLayoutPut(EvtLayerDesc& d, int32_t x, int32_t y, uint16_t type, std::vector<uint8_t> param) {
  // Positions off the map are dropped silently. The default controller at (512, 1216) goes to
  // block 2 + 4 x 16 = 66, at (0, 192) inside it.
  if (x < 0 || y < 0 || x / 256 >= d.w || y / 256 >= d.h) return;
  const uint32_t block = uint32_t(x / 256) + uint32_t(y / 256) * d.w;
  d.blocks[block].push_back(evtObjEntry(uint8_t(x % 256), uint8_t(y % 256), type, 0, std::move(param)));
}

}  // namespace

std::vector<uint8_t> raceLayoutWrite(const RaceLayout& l) {
  EvtLayerDesc d;
  d.w = l.w;
  d.h = l.h;
  raceLayoutPut(d, l.ctrlX, l.ctrlY, 433, {l.bytes[0], l.bytes[1], l.bytes[2], l.bytes[3]});
  for (const RaceLayoutPoint& p : l.points) raceLayoutPut(d, p.x, p.y, 669, {uint8_t(p.speed), 0, p.order, p.kind});
  raceLayoutPut(d, l.markX, l.markY, 670, {});
  raceLayoutPut(d, l.stopX, l.stopY, 671, {});
  for (const RaceLayoutThing& t : l.things) raceLayoutPut(d, t.x, t.y, t.type, {t.byte6, 0, 0, 0});
  return evtLayerWrite(d);
}
