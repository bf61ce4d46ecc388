/*
 * Builds a 482-word parameter table from compact constant tables and keeps the live copy that the
 * accessors read. gmRaceParamTable starts from zeroed words, writes the loose rows, then the
 * ball's segments and the machine's routes at computed offsets, and returns the block by value.
 * Its argument picks the widescreen or the 4:3 column, and the result depends on nothing else. The
 * live copy holds the widescreen table from program start; gmRaceParamLoad replaces it whole, so a
 * 4:3 game has to call it after the flag is settled and before values are read.
 */
#include "game/bosses/rival/gmRaceParam.h"

#include "game/manager/base/gmGameGlobals.h"

namespace {

// Comparing this bit with 0 in gmRaceParamLoad gives the 0 or 1 that the builder takes.
constexpr uint32_t kRaceWideScreen = 0x20000;

// One source row: the word, its widescreen and 4:3 values, integer or float.
struct RaceParamRow {
  // Has to lie in 0..481; the builder indexes the block with it unchecked.
  int16_t word;
  // Picks the member written, i or f. It has to agree with the accessor used on that word: a 3
  // stored as an integer is read with gmRaceParamI, not gmRaceParamF.
  bool integer;
  float wide, narrow;
};

// Words nobody reads stay 0.
constexpr RaceParamRow kRaceParamRows[] = {
    {0, true, 3, 3},          {3, false, 0.3f, 0.3f},    {4, false, 2, 2},
    {5, false, -32, -32},     {6, false, 0.2f, 0.2f},    {7, false, 6, 6},
    {8, false, 64, 64},       {9, false, 32, 32},        {10, false, 2, 2},
    {27, false, 1, 1},        {28, false, 8, 8},         {29, false, 480, 383},
    {30, false, 320, 263},    {31, false, 0.25f, 0.25f}, {32, false, 2, 2},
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
    // The rival's fight states.
    {11, false, -64, -171},   {12, false, 120, 120},     {13, false, 512, 512},
    {14, false, 150, 150},    {16, true, 2, 2},          {17, false, 120, 120},
    {18, false, 20, 20},      {39, false, 32, 32},       {44, false, 50, 50},
    // The energy ball (its routes follow).
    {40, false, 0, 0},        {41, false, -32, -32},     {42, false, -200, -200},
    {43, false, 30, 30},
    // The machine.
    {2, false, 0.25f, 0.25f}, {33, false, 0.25f, 0.25f}, {34, false, 2, 2},
    {37, true, 1, 1},         {38, false, 90, 90},
    {430, false, 3, 3},       {431, false, -4, -4},      {432, false, -4, -4},
    {433, false, 40, 40},     {434, false, 4, 4},        {435, false, -5, -5},
    // Hover tilt: angle -1274 in the low half, step 36 in the high half.
    {35, true, (36 << 16) | 0xFB06, (36 << 16) | 0xFB06},
    // The machine's moves.
    {19, false, 622, 565},    {20, false, -16, -16},     {21, false, 190, 133},
    {22, true, 1, 1},         {23, false, 180, 180},     {24, false, 120, 120},
    {25, true, 2, 2},         {26, false, 180, 180},
    {261, false, 60, 60},     {262, false, 5, 5},        {263, false, 0.5f, 0.5f},
    {264, false, 0.011f, 0.011f}, {265, false, 2, 2},    {266, false, 0.6f, 0.6f},
    {267, false, 91, 91},     {268, false, 16, 16},      {269, false, 150, 93},
    {270, false, -1820, -1820}, {271, true, 1, 1},       {272, false, 18, 18},
    {273, false, 8, 8},       {274, true, 2, 2},         {275, false, 126.909f, 126.909f},
    {276, false, 63.4545f, 63.4545f}, {277, false, 8, 8},
    {278, false, 1820, 1820}, {279, true, 1, 1},         {280, false, 18, 18},
    {281, false, 8, 8},       {282, true, 2, 2},         {283, false, 101.527f, 101.527f},
    {284, false, 50.7636f, 50.7636f},
    {285, false, 30, 30},     {286, false, 5, 5},        {287, false, 0.5f, 0.5f},
    {288, false, 0.011f, 0.011f}, {289, false, 2, 2},    {290, false, 0.6f, 0.6f},
    {291, false, 91, 91},     {292, false, 150, 93},     {293, true, 2, 2},
    {294, false, 126.909f, 126.909f}, {295, false, 8, 8},
    {296, false, 1820, 1820}, {297, true, 1, 1},         {298, false, 18, 18},
    {299, false, 8, 8},       {300, true, 2, 2},         {301, false, 101.527f, 101.527f},
    {302, false, 50.7636f, 50.7636f},
    {339, false, 2, 2},       {340, false, 0.6f, 0.6f},
    {391, false, 50, 50},     {392, false, 320, 263},    {393, false, 180, 180},
    {395, true, 2, 2},        {396, false, 90, 90},      {397, false, 25, 25},
    {398, false, 55, 55},     {399, false, 0.05f, 0.05f}, {400, false, 0.25f, 0.25f},
    {401, false, 5, 5},       {402, false, 16, 16},      {403, false, 700, 593},
    {404, false, 180, 180},   {405, true, 1, 1},         {406, false, 80, 80},
    // The escape: the bob's x and y steps per phase, its phase length; the
    // rise, hover, sink and take-off.
    {346, true, 1, 1},        {347, true, -1, -1},       {348, true, 0, 0},
    {349, true, 1, 1},        {350, true, 0, 0},         {351, true, -1, -1},
    {352, true, 1, 1},        {353, true, 0, 0},
    {354, true, 0, 0},        {355, true, 1, 1},         {356, true, -1, -1},
    {357, true, 1, 1},        {358, true, 0, 0},         {359, true, -1, -1},
    {360, true, -1, -1},      {361, true, 1, 1},         {362, true, 2, 2},
    {363, false, 0, 0},       {364, false, 480, 383},    {365, false, 88, 88},
    {367, true, 1, 1},        {368, false, 120, 120},    {369, false, 70, 70},
    {370, false, 480, 383},   {371, false, 152, 152},    {373, true, 2, 2},
    {374, false, 120, 120},   {375, false, 65, 65},      {376, false, 30, 30},
    {377, false, 60, 60},     {378, false, -2, -2},      {379, false, -1, -1},
    {380, false, 6, 6},       {381, false, 0.01f, 0.01f}, {382, false, 0.02f, 0.02f},
    {383, false, -0.1f, -0.1f}, {384, false, 0.2f, 0.2f}, {385, false, 16, 16},
    {386, false, 0, 0},       {387, false, 0, 0},        {388, false, 700, 593},
    {389, false, 216, 216},   {390, false, 64, 64},
    // The run-in, the pace and the finish.
    {439, false, -384, -384}, {441, false, 16, 16},      {442, false, 60, 60},
    {443, false, 12, 12},     {444, false, 0, 0},        {445, false, 0.7f, 0.7f},
    {446, false, 30, 30},     {447, false, 30, 30},      {448, false, 4, 4},
    {449, false, 0.5f, 0.5f}, {450, false, 15, 15},      {451, false, 500, 500},
    {467, false, 300, 300},   {468, false, 144, 144},    {469, false, 0.5f, 0.5f},
    {470, false, 5, 5},       {471, false, 48, 48},      {478, false, 120, 120},
    // The race: the rubber band, the stuck jump, the lost and won runs.
    {454, false, 0.65f, 0.65f}, {455, false, 1.8f, 1.8f},  {456, false, 1.12f, 1.12f},
    {457, false, 0.65f, 0.65f}, {458, false, 1.8f, 1.8f},  {459, false, 1.12f, 1.12f},
    {460, false, 2.5f, 2.5f}, {461, false, 2.5f, 2.5f},    {462, false, 800, 800},
    {463, false, -110, -110}, {464, false, 2240, 2240},    {465, false, 16, 16},
    {466, false, -64, -64},   {472, false, 128, 128},      {473, false, 160, 160},
    {474, false, 14, 14},     {475, false, 128, 128},      {476, false, 160, 160},
    {477, false, 14, 14},     {479, false, 0, 0},          {480, false, 32, 32},
    {481, false, 180, 180},
};

// The ball's routes: route r, segment s at word 45 + 72 r + 18 s; point
// count, six control points, length, slowest, fastest, speed step, vertical
// threshold. Segments not listed are empty.
struct RaceBallSegment {
  // Route 0..2 and segment 0..3; a larger segment would spill into the next route's words.
  int16_t route, segment;
  int32_t points;
  // Four x, y pairs. The block has room for six, so the last two pairs, offsets 9 to 12 of the
  // segment, stay 0.
  float xy[8];
  float length, slowest, fastest, step, threshold;
};
constexpr RaceBallSegment kRaceBallSegments[] = {
    {0, 0, 4, {0, 0, 0, 80, 40, 0, 60, 80}, 60, 0.8f, 1.5f, 0.1f, 0.2f},
    {0, 1, 4, {-30, 120, 0, -120, 160, 0, -200, 120}, 60, 0.8f, 1.5f, 0.02f, 0.05f},
    {0, 2, 4, {-300, 100, 0, -400, 80, 0, -500, 40}, 60, 0.8f, 1.5f, 0.02f, 0.05f},
    {1, 0, 4, {0, 0, 0, -80, -250, 0, -140, 0}, 120, 0.8f, 2.0f, 0.05f, 0.02f},
    {2, 0, 4, {0, 0, 0, -80, 100, 0, -140, 120}, 60, 0.8f, 1.5f, 0.05f, 0.02f},
    {2, 1, 4, {-200, 40, 0, -260, -40, 0, -340, 40}, 60, 0.8f, 1.8f, 0.05f, 0.02f},
};

// The machine's routes at word 303 + 12 r: point count, x of points 0 and 1,
// y of points 0 and 1, leg strengths, leg frames, drop speed, strength and
// frames.
struct RaceMachineRoute {
  // With a count of 1 the second point and the second leg are filled with 0, as in route 0.
  int32_t points;
  // The first index is the point, the second the screen shape. The other members serve both shapes
  // unchanged.
  float x[2][2];  // widescreen, 4:3
  float y[2];
  int32_t strength[2];
  float frames[2];
  float dropSpeed;
  int32_t dropStrength;
  float dropFrames;
};
constexpr RaceMachineRoute kRaceMachineRoutes[3] = {
    {1, {{320, 263}, {0, 0}}, {88, 0}, {2, 0}, {60, 0}, 5, 1, 10},
    {2, {{320, 263}, {192, 135}}, {88, 88}, {2, 2}, {60, 60}, 5, 1, 60},
    {2, {{320, 263}, {560, 503}}, {164, 164}, {2, 2}, {60, 60}, 5, 1, 60},
};

}  // namespace

GM_RACE_PARAM gmRaceParamTable(int wide) {
  // The braces zero the block, which the gaps rely on: words 1 and 15, the unlisted segments and
  // the unused control points are not written below.
  GM_RACE_PARAM p{};
  for (const RaceParamRow& r : kRaceParamRows) {
    // Word 29, for example, gives 480 when wide is nonzero and 383 when it is 0.
    const float v = wide ? r.wide : r.narrow;
    // The cast would cut off a fraction, so integer rows have to hold whole numbers.
    if (r.integer)
      p.w[r.word].i = int32_t(v);
    else
      p.w[r.word].f = v;
  }
  for (const RaceBallSegment& g : kRaceBallSegments) {
    // Route 2, segment 1 starts at 45 + 72 * 2 + 18 * 1 = 207 and ends at word 224. The last slot,
    // route 2 segment 3, ends at 260, just before the loose row for word 261.
    const int base = kGmRaceBallRoutes + kGmRaceBallRouteWords * g.route + kGmRaceBallSegmentWords * g.segment;
    p.w[base].i = g.points;
    for (int i = 0; i < 8; ++i) p.w[base + 1 + i].f = g.xy[i];
    // The offset jumps from 8 to 13 to pass over the two control points left at 0.
    p.w[base + 13].f = g.length;
    p.w[base + 14].f = g.slowest;
    p.w[base + 15].f = g.fastest;
    p.w[base + 16].f = g.step;
    p.w[base + 17].f = g.threshold;
  }
  for (int r = 0; r < 3; ++r) {
    const RaceMachineRoute& m = kRaceMachineRoutes[r];
    // The routes start at 303, 315 and 327; the last ends at word 338, just before the loose row
    // for word 339.
    const int base = kGmRaceMachineRoutes + kGmRaceMachineRouteWords * r;
    const int col = wide ? 0 : 1;
    p.w[base].i = m.points;
    // Both x values come before both y values here, unlike the ball's interleaved pairs.
    p.w[base + 1].f = m.x[0][col];
    p.w[base + 2].f = m.x[1][col];
    p.w[base + 3].f = m.y[0];
    p.w[base + 4].f = m.y[1];
    // Strengths are stored as integers but frames and drop speed as floats, so readers have to
    // switch accessors within one route.
    p.w[base + 5].i = m.strength[0];
    p.w[base + 6].i = m.strength[1];
    p.w[base + 7].f = m.frames[0];
    p.w[base + 8].f = m.frames[1];
    p.w[base + 9].f = m.dropSpeed;
    p.w[base + 10].i = m.dropStrength;
    p.w[base + 11].f = m.dropFrames;
  }
  return p;
}

// The source tables are constants and need no set-up at run time, so this initialiser can rely on
// them. Its order against initialisers in other source files is not fixed, so those should not
// read the block.
GM_RACE_PARAM gmRaceParam = gmRaceParamTable(1);

// The flag is sampled at the call, so a later change has no effect until the next load. Values
// written into the block at run time are lost here.
void gmRaceParamLoad() { gmRaceParam = gmRaceParamTable((gmGameFlags & kRaceWideScreen) != 0); }
