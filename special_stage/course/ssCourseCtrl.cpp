/*
 * Owns the list of placed course nodes, draws a stretch of it and places the course's rings.
 * ssCourseBuild makes the pieces and the first node, ssCourseNodeAdd appends further nodes, and
 * the task from ssCourseCreate has ssCourseDraw walk them. Nodes hold world-space copies of the
 * centre line and floor directions but look their mesh up by slot and index when drawn, so the
 * pieces must exist at both times. ssCourseRelease ends the task and frees nodes, rings and
 * pieces, while the status word stays readable.
 */
#include "special_stage/course/ssCourseCtrl.h"

#include <cmath>
#include <new>

#include "framework/gsTask.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "framework/kyTask.h"
#include "game/gimmicks/course/gmGmkCourseRing.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyHooks.h"
#include "special_stage/course/ssCourse.h"
#include "special_stage/course/ssCourseTex.h"
#include "special_stage/course/ssPlayer.h"

SS_COURSE_CTRL ssCourseCtrl{};

namespace {

constexpr uint32_t kCourseTaskWork = 32;
constexpr uint32_t kCourseStatusClear = 0x70000;
constexpr float kObjectAlong = 100.0f;
constexpr float kObjectTowardFloor = 160.0f;
constexpr int32_t kVertexFormat = 4;
constexpr int32_t kFirstDrawAfter = 7;

GM_OBJ_HANDLE courseRings[kSsCourseRingMax];
int32_t courseRingCount = 0;

// A node: the path view first, then what the node owns.
struct CourseNode {
  SS_COURSE_PATH path;
  GM_VEC3* points;
  GM_VEC3* normals;
  void* spare;
  GM_OBJ_HANDLE* objects;
  int32_t objectCount;
};

GS_TASK_HEAD* gTask = nullptr;
CourseNode* gFirstNode = nullptr;
// The node drawing starts from; ssCourseDraw moves it forward as the player advances, so earlier
// nodes stay in the list but are no longer drawn.
const SS_COURSE_PATH* gFirstDraw = nullptr;

// Valid just for a path that lives inside a CourseNode: the cast relies on path being the first
// member.
CourseNode* nodeOf(const SS_COURSE_PATH* p) {
  return reinterpret_cast<CourseNode*>(const_cast<SS_COURSE_PATH*>(p));
}

// The node's placement matrix, translation(position) · orientation.
QX_MATRIX nodeMatrix(const SS_COURSE_PATH& p) {
  // Adding to elements 12 to 14 translates after the rotation, so a piece turns about its own
  // origin and not the world's.
  QX_MATRIX m = p.orientation;
  m.m[12] += p.position.x;
  m.m[13] += p.position.y;
  m.m[14] += p.position.z;
  return m;
}

// The node's world points and floor directions from its piece; none when the
// slot holds no piece.
void nodeAttachPiece(CourseNode* n) {
  const SS_COURSE_PIECE* piece = ssCoursePiece(n->path.slot, n->path.piece);
  if (!piece || piece->pointCount <= 0) return;
  n->points = new (std::nothrow) GM_VEC3[size_t(piece->pointCount)];
  n->normals = new (std::nothrow) GM_VEC3[size_t(piece->pointCount)];
  if (!n->points || !n->normals) {
    delete[] n->points;
    delete[] n->normals;
    n->points = n->normals = nullptr;
    return;
  }
  const QX_MATRIX m = nodeMatrix(n->path);
  for (int32_t i = 0; i < piece->pointCount; ++i) {
    QX_VECTOR out;
    const QX_VECTOR in{piece->points[i].x, piece->points[i].y, piece->points[i].z};
    qxVecTransform(&out, &m, &in);
    n->points[i] = GM_VEC3{out.x, out.y, out.z};
    const QX_VECTOR d{piece->floorDirs[i].x, piece->floorDirs[i].y, piece->floorDirs[i].z};
    // Directions take the orientation without the position, or moving a node would bend its floor
    // directions.
    qxVecTransformNormal(&out, &n->path.orientation, &d);
    n->normals[i] = ssVecUnit(GM_VEC3{out.x, out.y, out.z});
  }
  n->path.points = n->points;
  n->path.normals = n->normals;
  n->path.count = piece->pointCount;
}

// The object 100 units along the centre line, 160 toward the floor; a null
// entry when the centre line is shorter.
void nodePlaceObject(CourseNode* n) {
  n->objects = new (std::nothrow) GM_OBJ_HANDLE[1]();
  if (!n->objects) return;
  n->objectCount = 1;
  const SS_COURSE_PATH& p = n->path;
  float run = 0.0f;
  for (int32_t i = 0; i + 1 < p.count; ++i) {
    const GM_VEC3 d = ssVecSub(p.points[i + 1], p.points[i]);
    const float len = std::sqrt(ssVecDot(d, d));
    // Passes over segments that end short of 100, and over zero-length ones, which could not be
    // divided by below. On the straight piece at the origin four 20-unit steps leave run = 80, so
    // the fifth is taken with e = 20 and the object lands at (100, -160, 0).
    if (len == 0.0f || run + len < kObjectAlong) {
      run += len;
      continue;
    }
    const float e = kObjectAlong - run;
    const GM_VEC3 at = ssVecAdd(p.points[i], ssVecScale(d, e / len));
    const GM_VEC3 dir = ssVecTurnToward(p.normals[i], p.normals[i + 1], e / len);
    const GM_VEC3 pos = ssVecAdd(at, ssVecScale(dir, kObjectTowardFloor));
    n->objects[0] = gmObjHandle(gmGmkCourseRingCreate(pos, p.orientation));
    return;
  }
}

// Objects are flagged for removal through their handles, not deleted, and a handle that no longer
// resolves is passed over. The piece's mesh is not the node's to free.
void courseNodeFree(CourseNode* n) {
  for (int32_t i = 0; i < n->objectCount; ++i)
    if (GM_OBJ_WORK* o = gmObjGet(n->objects[i])) o->flags |= kGmObjKill;
  delete[] n->objects;
  delete[] static_cast<uint8_t*>(n->spare);
  delete[] n->points;
  delete[] n->normals;
  delete n;
}

}  // namespace

uint32_t ssCourseStatus() { return ssCourseCtrl.status; }
void ssCourseSetBits(uint32_t bits) { ssCourseCtrl.status |= bits; }
void ssCourseClearBits(uint32_t bits) { ssCourseCtrl.status &= ~bits; }
int32_t ssMgrState() { return int32_t(ssCourseStatus()); }

int ssCourseRingPlace(const GM_VEC3& point, const QX_MATRIX& orientation) {
  // Checked before creating, so a full table leaves no ring that ssCourseRingsEnd could not find.
  if (courseRingCount >= kSsCourseRingMax) return 0;
  GM_OBJ_WORK* ring = gmGmkCourseRingCreate(point, orientation);
  if (!ring) return 0;
  courseRings[courseRingCount++] = gmObjHandle(ring);
  return 1;
}

int32_t ssCourseRingCount() { return courseRingCount; }

void ssCourseRingsEnd() {
  for (int32_t i = 0; i < courseRingCount; ++i) {
    if (GM_OBJ_WORK* ring = gmObjGet(courseRings[i])) ring->flags |= kGmObjKill;
    courseRings[i] = {};
  }
  courseRingCount = 0;
}

void ssCourseGmkHooksFill(GM_GMK_HOOKS* h) {
  h->ssCourseStatus = ssCourseStatus;
  h->ssCourseSetBits = ssCourseSetBits;
}

void ssPlyHooksFill(GM_PLY_HOOKS* h) {
  h->ssMgrState = ssMgrState;
  h->ssMgrClearBits = ssCourseClearBits;
}

void ssCourseBuild() {
  // A second build replaces the first course.
  if (gFirstNode) {
    courseNodeFree(gFirstNode);
    gFirstNode = nullptr;
    gFirstDraw = nullptr;
  }
  ssCourseClearBits(kSsCourseEnded);
  ssCoursePiecesBuild();
  // Zeroed fields select slot 0, piece 0 at the world origin, the straight piece. The pieces had
  // to be built first, because nodeAttachPiece looks this one up.
  CourseNode* n = new (std::nothrow) CourseNode{};
  if (!n) return;
  qxMatrixIdentity(&n->path.orientation);
  nodeAttachPiece(n);
  nodePlaceObject(n);
  gFirstNode = n;
  gFirstDraw = &n->path;
}

// Appends at the tail and needs ssCourseBuild to have made the first node. A slot without a piece
// still gives a linked node, with no points and nothing to draw. No ring object is placed here.
const SS_COURSE_PATH* ssCourseNodeAdd(int32_t slot, int32_t piece, const GM_VEC3& position,
                                      const QX_MATRIX& orientation) {
  if (!gFirstNode) return nullptr;
  CourseNode* last = gFirstNode;
  while (last->path.next) last = nodeOf(last->path.next);
  CourseNode* n = new (std::nothrow) CourseNode{};
  if (!n) return nullptr;
  n->path.slot = slot;
  n->path.piece = piece;
  n->path.position = position;
  n->path.orientation = orientation;
  nodeAttachPiece(n);
  n->path.prev = &last->path;
  last->path.next = &n->path;
  return &n->path;
}

void ssCourseCreate() {
  if (gTask) return;
  gTask = gsTaskCreate("SPL_STG_CTRL", kSsCourseTaskGroup, ssCourseDraw, nullptr, 0, 0, kSsCourseTaskPriority,
                       kCourseTaskWork);
}

void ssCourseRelease() {
  // The items see the end through the status word, which outlives the task.
  ssCourseSetBits(kSsCourseEnded);
  // Ended before the nodes and meshes that ssCourseDraw reads are freed.
  if (gTask) kyTaskEnd(gTask->task);
  gTask = nullptr;
  gmMainStatus &= ~kCourseStatusClear;
  for (CourseNode* n = gFirstNode; n;) {
    CourseNode* next = nodeOf(n->path.next);
    courseNodeFree(n);
    n = next;
  }
  gFirstNode = nullptr;
  gFirstDraw = nullptr;
  ssCourseRingsEnd();
  ssCoursePiecesFree();
}

GS_TASK_HEAD* ssCourseTask() { return gTask; }
const SS_COURSE_PATH* ssCourseFirstNode() { return gFirstNode ? &gFirstNode->path : nullptr; }
const SS_COURSE_PATH* ssCourseFirstDrawNode() { return gFirstDraw; }

int32_t ssCourseNodeObjectCount(const SS_COURSE_PATH* node) { return node ? nodeOf(node)->objectCount : 0; }

GM_OBJ_WORK* ssCourseNodeObject(const SS_COURSE_PATH* node, int32_t i) {
  if (!node || i < 0 || i >= nodeOf(node)->objectCount) return nullptr;
  return gmObjGet(nodeOf(node)->objects[i]);
}

void ssCourseDraw(GS_TASK_HEAD*) {
  const GM_CAMERA* cam = gmObjSys.camIndex >= 0 ? gmCameraGet(gmObjSys.camIndex) : nullptr;
  if (cam) gmDrawSetCamera(0, cam, 0);
  GM_OBJ_WORK* p1 = gmPlayerObjects[0];
  const SS_COURSE_PATH* current = p1 ? ssPlayerPath(p1) : nullptr;
  // One depth along X, from player to camera eye, serves every node drawn in this call; a missing
  // camera or player counts as 0.
  const float depth = (cam ? cam->eye.x : 0.0f) - (p1 ? p1->pos.x : 0.0f);
  int32_t drawn = 0;
  for (const SS_COURSE_PATH* n = gFirstDraw; n && drawn < kSsCourseDrawNodes; n = n->next) {
    const SS_COURSE_PIECE* piece = ssCoursePiece(n->slot, n->piece);
    if (piece) {
      const QX_MATRIX m = nodeMatrix(*n);
      gmDrawPushMatrix(&m, 0);
      KY_PRIM_BATCH batch{};
      batch.vertices = piece->vertices;
      batch.kind = kVertexFormat;
      batch.primType = 0;
      batch.count = piece->vertexCount;
      batch.texList = ssCourseTexGet();
      batch.texIndex = 0;
      batch.blend = 1;
      batch.depth = depth;
      kyDrawPushMatrixBlock(0, &batch);
      gmDrawPopMatrix(0);
    }
    // Nodes without a piece use up the limit too.
    ++drawn;
    // Once at least seven nodes have been walked and the next is the player's, drawing starts
    // there from the next call on. Starting at node 0, that happens no earlier than node 7. The
    // null test keeps the end of the list from matching a player without a path.
    if (n->next && n->next == current && drawn >= kFirstDrawAfter) gFirstDraw = n->next;
  }
}
