/*
 * Builds the rival fight's tuning block from one table of rows and installs it in the global
 * gmBossChaseParam. gmBossChaseParamTable walks the rows into a zeroed local block and returns it
 * by value, leaving the global alone; gmBossChaseParamLoad picks the variant from gmGameFlags and
 * assigns the result. The global holds zeros until that load, so the load has to run before a
 * parameter is read. Each load replaces the whole block, including words changed in the meantime.
 */
#include "game/bosses/rival/gmBossChaseParam.h"

#include "game/manager/base/gmGameGlobals.h"

GM_BOSS_CHASE_PARAM gmBossChaseParam{};

namespace {

constexpr uint32_t kChaseWideScreen = 0x20000;
// Subtracted, not scaled: word 20 goes from 320 to 213 and word 76 from -64 to -171.
constexpr float kChaseNarrowShift = 107.0f;

// Word, value (widescreen), integer, and whether the 4:3 variant takes it
// 107 units smaller (the screen x positions).
struct ChaseParamRow {
  // Used directly as the index into the block, so it must stay within 0 to 167.
  int16_t word;
  // Held as a float for both kinds of word; the whole numbers used here, 7281 the largest, are
  // exact in a float.
  float value;
  // Has to agree with the reader: the states take a word's .i through csInt and its .f through
  // csF, and neither converts.
  bool integer;
  bool screenX;
};

// Rows carry their word number, so their order is free, but every word needs a row of its own: a
// word without one would stay 0, and of two rows for one word the later would win.
constexpr ChaseParamRow kChaseParamRows[] = {
    {0, 8, true, false},       {1, 6, true, false},      {2, 1, true, false},      {3, 70, true, false},
    {4, 0.3f, false, false},   {5, 2, false, false},     {6, 0.3f, false, false},  {7, 0.5f, false, false},
    {8, -32, false, false},    {9, 0.2f, false, false},  {10, 6, false, false},    {11, 64, false, false},
    {12, 32, false, false},    {13, 2, false, false},    {14, -64, false, false},  {15, 46, false, false},
    {16, 256, false, false},   {17, 0.25f, false, false}, {18, 4, false, false},   {19, 4, true, false},
    {20, 320, false, true},    {21, 116, false, false},  {22, 0, false, false},    {23, 1088, false, true},
    {24, 116, false, false},   {25, 0, false, false},    {26, 0.5f, false, false}, {27, 8, false, false},
    {28, 2, true, false},      {29, 22, false, false},   {30, -0.3f, false, false}, {31, -3.5f, false, false},
    {32, 408, false, true},    {33, 0.5f, false, false}, {34, 8, false, false},    {35, 160, false, false},
    {36, 128, false, false},   {37, 2, false, false},    {38, 1, false, false},    {39, 8, false, false},
    {40, 1, false, false},     {41, 10, false, false},   {42, 10, false, false},   {43, 1, false, false},
    {44, 8, false, false},     {45, 320, false, true},   {46, 0.25f, false, false}, {47, 2, false, false},
    {48, 30, false, false},    {49, 0.2f, false, false}, {50, 2, false, false},    {51, 4, false, false},
    {52, 0.2f, false, false},  {53, 90, false, false},   {54, -1.2f, false, false}, {55, 60, false, false},
    {56, 448, false, true},    {57, -64, false, false},  {58, 512, false, true},   {59, -128, false, false},
    {60, 30, false, false},    {61, 0.2f, false, false}, {62, 2, false, false},    {63, 12, false, false},
    {64, 0.3f, false, false},  {65, 90, false, false},   {66, -1.2f, false, false}, {67, 60, false, false},
    {68, 3, false, false},     {69, 5, false, false},    {70, 448, false, false},  {71, 10, false, false},
    {72, -64, false, false},   {73, 512, false, false},  {74, 26, false, false},   {75, -128, false, false},
    {76, -64, false, true},    {77, 62, false, false},   {78, 256, false, false},  {79, 120, false, false},
    {80, 2, true, false},      {81, 40, false, false},   {82, 62, false, false},   {83, 30, false, false},
    {84, 2, true, false},      {85, 30, false, false},   {86, 1, true, false},     {87, 90, false, false},
    {88, 29, false, false},    {89, 8, false, false},    {90, 8, false, false},    {91, -2, false, false},
    {92, 30, false, false},    {93, 1, true, false},     {94, 62, false, false},   {95, 30, false, false},
    {96, 2, true, false},      {97, 10, false, false},   {98, 320, false, true},   {99, 340, false, true},
    {100, 32, false, false},   {101, 3, true, false},    {102, 15, false, false},  {103, 3, false, false},
    {104, 2, true, false},     {105, 94, false, false},  {106, 20, false, false},  {107, 0.3f, false, false},
    {108, 2, false, false},    {109, 7, false, false},   {110, 0.2f, false, false}, {111, 90, false, false},
    {112, 448, false, true},   {113, -6.4f, false, false}, {114, 3.2f, false, false}, {115, 13, false, false},
    {116, 7281, true, false},  {117, 0, false, false},   {118, 210, false, false}, {119, 8, false, false},
    {120, 8, false, false},    {121, 0, false, false},   {122, 8, true, false},    {123, 0, false, false},
    {124, 5, false, false},    {125, 2, false, false},   {126, 1, false, false},   {127, 180, false, false},
    {128, 192, false, true},   {129, 94, false, false},  {130, -64, false, false}, {131, 1, false, false},
    {132, -2, false, false},   {133, 0.05f, false, false}, {134, 160, false, false}, {135, 128, false, false},
    {136, 0.25f, false, false}, {137, -0.1f, false, false}, {138, 1, true, false}, {139, 2, true, false},
    {140, 3, true, false},     {141, 4, true, false},    {142, 6, true, false},    {143, 8, true, false},
    {144, 120, false, false},  {145, 120, false, false}, {146, 120, false, false}, {147, 120, false, false},
    {148, 120, false, false},  {149, 120, false, false}, {150, 120, false, false}, {151, 120, false, false},
    {152, 1, true, false},     {153, 2, true, false},    {154, 3, true, false},    {155, 4, true, false},
    {156, 6, true, false},     {157, 8, true, false},    {158, 120, false, false}, {159, 60, false, false},
    {160, 60, false, false},   {161, 60, false, false},  {162, 90, false, false},  {163, 120, false, false},
    {164, -4, false, false},   {165, -4, false, false},  {166, -5, false, false},  {167, -5, false, false},
};
// Compares the number of rows with the size of the block, so a row dropped or added alone stops
// the build. The word numbers themselves are not checked here.
static_assert(sizeof(kChaseParamRows) / sizeof(kChaseParamRows[0]) == kGmBossChaseParamWords);

}  // namespace

GM_BOSS_CHASE_PARAM gmBossChaseParamTable(int wide) {
  GM_BOSS_CHASE_PARAM p{};
  for (const ChaseParamRow& r : kChaseParamRows) {
    // Only rows marked screenX depend on the variant; word 11, for instance, is 64 in both.
    const float v = r.screenX && !wide ? r.value - kChaseNarrowShift : r.value;
    // The cast truncates toward zero, which loses nothing while the integer rows hold whole
    // numbers.
    if (r.integer)
      p.w[r.word].i = int32_t(v);
    else
      p.w[r.word].f = v;
  }
  return p;
}

// The flag is sampled at the call, so a later change shows only after another load.
// gmBossChaseCreate calls this before it reads words 0, 6 and 7.
void gmBossChaseParamLoad() { gmBossChaseParam = gmBossChaseParamTable((gmGameFlags & kChaseWideScreen) != 0); }
