// The object type table: one row per placed-object type id (0..802) with the
// type's family, its create function, its view size (the half-extent the
// spawn tests and the view margin use) and its name.
//
// The create functions belong to the enemies, gimmicks and bosses, which lie
// above this folder: each of them installs its rows at start-up with one
// gmObjTypeRegister call. A row nobody filled acts as a null row: its entries
// are never spawned. View sizes start at a neutral 64 until the type's own
// code sets its size with its row.
#pragma once
#include <array>
#include <cstdint>
#include <string>

struct GM_OBJ_WORK;
struct GM_EVT_REC;

// Creates the object of a placement record (or a run-time record) at (x, y);
// extra is the spawner's argument (0 from the layers). Null: nothing made.
using GM_OBJ_CREATE = GM_OBJ_WORK* (*)(GM_EVT_REC* rec, float x, float y, int32_t extra);

enum GM_OBJ_FAMILY : uint8_t {
  kGmObjFamilyNone,     // never a create function
  kGmObjFamilyEnemy,    // filled by the enemies
  kGmObjFamilyGimmick,  // filled by the gimmicks
  kGmObjFamilyBoss,     // filled by the bosses
  kGmObjFamilyNullFn,   // the shared function that makes nothing
};

inline constexpr int32_t kGmObjTypeCount = 803;
inline constexpr uint16_t kGmObjTypeViewSizeDefault = 64;

struct GM_OBJ_TYPE_ROW {
  uint16_t id;
  GM_OBJ_FAMILY family;
  GM_OBJ_CREATE create;
  uint16_t viewSize;
};

extern std::array<GM_OBJ_TYPE_ROW, kGmObjTypeCount> gmObjTypeTable;

// The shared create function of the types that make nothing.
GM_OBJ_WORK* gmObjCreateNull(GM_EVT_REC* rec, float x, float y, int32_t extra);

// A run of type ids, first to last: a kind that several ids make names
// them as a list of runs beside its create function.
struct GM_OBJ_TYPE_IDS {
  uint16_t first;
  uint16_t last;
};

struct GM_OBJ_TYPE_REG {
  uint16_t id;
  GM_OBJ_CREATE create;
  uint16_t viewSize;  // 0: keeps the row's size
  const char* name = nullptr;  // the kind's name (lasting text), for --trace=objects
  // The stage resource slot of the model set the kind's objects draw, which
  // the stage lists load; kGmObjTypeNoModel: a kind that draws no set of its
  // own; 0: not said.
  int32_t modelSlot = 0;
  // A range row (made by gmObjTypeRange): the row stands for every id of
  // these runs, and id is the first of them.
  const GM_OBJ_TYPE_IDS* runs = nullptr;
  int32_t runCount = 0;
};

inline constexpr int32_t kGmObjTypeNoModel = -1;

// One row for every id of a kind's runs.
template <int32_t N>
constexpr GM_OBJ_TYPE_REG gmObjTypeRange(const GM_OBJ_TYPE_IDS (&runs)[N], GM_OBJ_CREATE create, const char* name,
                                         int32_t modelSlot = 0) {
  return GM_OBJ_TYPE_REG{runs[0].first, create, 0, name, modelSlot, runs, N};
}

// Installs create functions and view sizes of one family. An id of 803 or
// more or outside the family's runs (gmObjTypeTable.cpp's family runs) is
// refused; an id another create function of the family holds already is
// taken by the later row. Each such id is noted (gmObjTypeFaults). Returns
// the ids taken (a range row counts each of its ids).
int32_t gmObjTypeRegister(GM_OBJ_FAMILY family, const GM_OBJ_TYPE_REG* rows, int32_t count);
// The ids the registrations since the last reset refused or took over from
// another row, one line each naming the row, the id and why ("object type
// row "enemy Foo": id 60 lies in the gimmicks' run 60-67, not in the
// enemies': refused"), then a count of any past kGmObjTypeFaultLines; empty
// when every row was taken as asked. A refused kind never spawns: the
// program's start says these lines (app/gsGameWiring.h).
inline constexpr int32_t kGmObjTypeFaultLines = 32;
std::string gmObjTypeFaults();
// Every row back to its start: no create function (the shared null one for
// its two types) and the default view size; the noted faults forgotten.
void gmObjTypeReset();

// The row's create function; null for ids of 803 or more and unfilled rows.
GM_OBJ_CREATE gmObjTypeCreate(uint32_t type);
// The name its family gave the row ("enemy Hari", "boss Zone1Arm"); null when
// none.
const char* gmObjTypeName(uint32_t type);
// Runs the row's create function (null when it has none). Every object made
// while it runs, by the create function or by what it calls, counts in
// --trace=objects under the row's name unless its maker names it.
GM_OBJ_WORK* gmObjTypeMake(uint32_t type, GM_EVT_REC* rec, float x, float y, int32_t extra);
// The name of the row whose create function runs now; null outside.
const char* gmObjTypeMaking();
// The type's view size; the default for ids of 803 or more.
uint16_t gmObjTypeViewSize(uint32_t type);
// The model slot its family gave the row (0 when none was said).
int32_t gmObjTypeModelSlot(uint32_t type);
