// The course object manager: keeps at most 256 course objects alive, places
// those of the next eight sections of the current path as the players
// advance and frees those two or more sections behind, forwards the players'
// hit tests to the live objects and draws them. Its build and release tasks
// ("ssEventBuild", "ssEventRelease") make, load, release and delete the 20
// type contexts.
//
// Objects are read from the checked course block the course state was built
// from (SS_MAP_STATE::block): each entry's object records, 16 bytes each.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"
#include "special_stage/draw/ssLightEnv.h"
#include "special_stage/course/ssTypeContext.h"

class ssCourseObject;
namespace gm {
class CStepTask;
}

inline constexpr uint32_t kSsEventNodes = 256;

struct SS_EVENT_NODE {
  ssCourseObject* object;
  int32_t section;
  SS_EVENT_NODE* prev;
  SS_EVENT_NODE* next;
};

struct SS_EVENT_MGR {
  int32_t path;     // -1 none
  int32_t section;  // last placed, -1 none
  uint32_t capacity;
  uint32_t live;
  uint32_t highWater;
  SS_EVENT_NODE* first;
  SS_EVENT_NODE* last;
  SS_EVENT_NODE** ring;
  SS_EVENT_NODE* nodes;
  uint32_t readPos;
  uint32_t writePos;
  ssTypeContext* contexts[kSsObjectTypes];
  QX_VECTOR eye;
  ss::CLightEnv env1;
  ss::CLightEnv env2;
  SS_EVENT_NODE* ringStore[kSsEventNodes];
  SS_EVENT_NODE nodeStore[kSsEventNodes];
};

// The manager while the special stage is built; null otherwise.
extern SS_EVENT_MGR* ssEventMgrInst;

// Made from the framework heap (a shared object of the build list); without
// room it stays null. The delete frees every live object; the contexts are
// the release task's.
void ssEventMgrCreate();
void ssEventMgrDelete();
// Frees every live object; no path, no section.
void ssEventMgrClear();
// The placement step for the players' section s on path p.
void ssEventMgrPlace(int32_t s, int32_t p);
// Player i's move from distance a to b (course distances), with the
// reference distance ref: both hit tests of every live object.
void ssEventMgrHitTest(int32_t player, float a, float b, float ref, const QX_VECTOR* p, const QX_VECTOR* q,
                       int32_t f1, int32_t f2, int32_t f3);
void ssEventMgrHitTest2(int32_t player, float a, float b, float ref, const QX_VECTOR* p, const QX_VECTOR* q);
// Draws every live object on key 6 and ends the type contexts' frame.
void ssEventMgrDraw(const QX_VECTOR* eye, const ss::CLightEnv* env1, const ss::CLightEnv* env2);

// The build and release tasks while they run.
extern gm::CStepTask* ssEventBuildInst;
extern gm::CStepTask* ssEventReleaseInst;

// The module operations (build pair 1, release pair 20).
void ssEventBuildStart();
int ssEventIsBuilt();
void ssEventReleaseStart();
int ssEventIsReleased();
