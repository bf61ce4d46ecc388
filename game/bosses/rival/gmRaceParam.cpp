#include "game/bosses/rival/gmRaceParam.h"

#include "game/manager/gmSysStandIn.h"

namespace {

constexpr uint32_t kRaceWideScreen = 0x20000;

// One source row: the word, its widescreen and 4:3 values, integer or float.
struct RaceParamRow {
  int16_t word;
  bool integer;
  float wide, narrow;
};

// Words nobody reads stay 0.
constexpr RaceParamRow kRaceParamRows[] = {
    {0, true, 3, 3},          {3, false, 0.3f, 0.3f},    {4, false, 2, 2},
    {5, false, -32, -32},     {6, false, 0.2f, 0.2f},    {7, false, 6, 6},
    {8, false, 64, 64},       {9, false, 32, 32},        {10, false, 2, 2},
    {27, false, 1, 1},        {28, false, 8, 8},         {29, false, 480, 383},
    {30, false, 622, 565},    {31, false, 0.25f, 0.25f}, {32, false, 2, 2},
    {36, false, 24, 24},      {341, false, 1, 1},        {342, false, 8, 8},
    {343, false, 64, 64},     {344, false, 32, 32},      {345, false, 2, 2},
    {407, false, -0.1f, -0.1f}, {408, false, 180, 180},
    {409, true, 1, 1},        {410, true, 2, 2},         {411, true, 3, 3},
    {412, true, 4, 4},        {413, false, 240, 240},    {414, false, 240, 240},
    {415, false, 300, 300},   {416, false, 420, 420},    {417, false, -420, -420},
    {418, true, 1, 1},        {419, true, 2, 2},         {420, true, 3, 3},
    {421, true, 4, 4},        {422, false, 60, 60},      {423, false, 90, 90},
    {424, false, 90, 90},     {425, false, 120, 120},    {426, false, -4, -4},
    {428, false, -5, -5},     {429, false, -5, -5},      {438, false, 0.05f, 0.05f},
};

}  // namespace

GM_RACE_PARAM gmRaceParamTable(int wide) {
  GM_RACE_PARAM p{};
  for (const RaceParamRow& r : kRaceParamRows) {
    const float v = wide ? r.wide : r.narrow;
    if (r.integer)
      p.w[r.word].i = int32_t(v);
    else
      p.w[r.word].f = v;
  }
  return p;
}

GM_RACE_PARAM gmRaceParam = gmRaceParamTable(1);

void gmRaceParamLoad() { gmRaceParam = gmRaceParamTable((gmGameFlags & kRaceWideScreen) != 0); }
