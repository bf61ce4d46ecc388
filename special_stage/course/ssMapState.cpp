/*
 * Keeps the special stage's course state: a cursor on the current path, position queries that
 * leave the cursor alone, and the drawing of a run of sections. ssMapStateCreate makes the single
 * state with no paths in it, and until course data is there and the path index is usable the
 * queries fall back to identity frames, zeros or the default section. ssMapStateSwitchPath sets
 * the window and places the cursor. ssMapStateSetDistance then refills the cursor fields together,
 * and ssMapLateralDrift reads them, so its answer is as old as the last distance set.
 * ssMapDrawSections takes its path as an argument and does not use the cursor.
 */
#include "special_stage/course/ssMapState.h"

#include <cmath>
#include <new>

#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "graphics/qxTrig.h"
#include "special_stage/draw/ssCamera.h"
#include "special_stage/course/ssMapCourse.h"
#include "special_stage/course/ssMapSeams.h"
#include "special_stage/draw/ssStageParam.h"
#include "special_stage/base/ssUtil.h"

SS_MAP_STATE* ssMapStateInst = nullptr;

namespace {

constexpr float kBottom = 32767.0f;

SS_MAP_STATE* state() {
  return ssMapStateInst;
}

// The gate for the queries on the current path. A count of at least 3 guarantees that entries 1 to
// count - 2 exist, which entrySearch relies on.
const SS_MAP_PATH* currentPath() {
  SS_MAP_STATE* s = state();
  if (!s || !s->paths || s->currentPath < 0 || s->currentPath >= s->pathCount) return nullptr;
  const SS_MAP_PATH* p = &s->paths[s->currentPath];
  return p->count >= 3 ? p : nullptr;
}

// Entry e's section of a path; the default section for an entry outside it.
const SS_MAP_SECTION* sectionOf(const SS_MAP_PATH* p, int64_t e) {
  // Callers pass e - 1 and e + 1 without a check. The 64-bit index keeps -1 negative and the
  // comparison with the unsigned count correct.
  SS_MAP_STATE* s = state();
  if (e < 0 || e >= int64_t(p->count)) return &s->defaultSection;
  return &s->sections[p->entries[e].section];
}

// into is measured from the entry's start, clamped from the window's start.
struct Found {
  int32_t entry;
  float into;
  float clamped;
};

// The entry at d: d is clamped to the window's last unit and to 0 (NaN
// too), then searched among entries 1 to count - 2.
Found entrySearch(const SS_MAP_PATH* p, float d) {
  const SS_MAP_STATE* s = state();
  const float last = float(s->windowLength - 1);
  if (d > last) d = last;
  // Written as a negated test so that NaN fails it. It comes after the upper bound, so a window
  // length of 0 (last = -1) still ends at 0.
  if (!(d >= 0.0f)) d = 0.0f;
  const float pos = d + float(s->windowStart);
  // The search compares whole units, while into keeps the fraction. With starts 0, 500, 1000,
  // 1500, 2000 the window is 1500 long: d = 1600 becomes 1499, pos 1999, entry 3, into 499.
  const int64_t n = int64_t(pos);
  int32_t low = 1, high = int32_t(p->count) - 2, m = 1;
  bool found = false;
  while (low <= high) {
    m = low + (high - low) / 2;
    const int64_t start = p->distances[m];
    if (n < start)
      high = m - 1;
    else if (n - start < int64_t(s->sections[p->entries[m].section].length)) {
      found = true;
      break;
    } else {
      low = m + 1;
    }
  }
  // Reached when no searched entry covers n. low is then the first entry starting after n, held to
  // the last allowed one, so into can be negative or exceed the section's length.
  if (!found) m = low > int32_t(p->count) - 2 ? int32_t(p->count) - 2 : (low < 1 ? 1 : low);
  return Found{m, pos - float(p->distances[m]), d};
}

}  // namespace

// A second call keeps the existing state. The pointer is published last, so a non-null
// ssMapStateInst has its start values and eight initialised part controllers.
void ssMapStateCreate() {
  if (ssMapStateInst) return;
  void* block = kyHeapAlloc(sizeof(SS_MAP_STATE), 0);
  if (!block) return;
  SS_MAP_STATE* s = new (block) SS_MAP_STATE{};
  s->windowStart = 500;
  qxMatrixIdentity(&s->frame);
  // A quarter and three quarters of the way round the circle, until the first cursor query
  // replaces them.
  s->edgeA = 16383.0f;
  s->edgeB = 49151.0f;
  s->bottom = kBottom;
  s->tubeRadius = float(kSsTubeRadius);
  s->driftAngle = kBottom;
  s->defaultSection = ssMapSectionDefault();
  for (AO_MODEL_CTRL& c : s->parts) aoModelCtrlInit(&c, nullptr, 0, nullptr, 0, 0);
  ssMapStateInst = s;
}

void ssMapStateDelete() {
  SS_MAP_STATE* s = ssMapStateInst;
  if (!s) return;
  // Needs the state intact, so it runs before the pointer is cleared and the block freed.
  ssMapCourseFree(s);
  for (AO_MODEL_CTRL& c : s->parts) aoModelCtrlRelease(&c);
  ssMapStateInst = nullptr;
  kyHeapFree(s);
}

int ssMapStateHasPath() {
  return currentPath() ? 1 : 0;
}

int ssMapStatePathRefused(int32_t n) {
  SS_MAP_STATE* s = state();
  // Answers 0 without a course, so 0 alone does not mean that the path exists;
  // ssMapStateSwitchPath tests paths itself first.
  if (!s || !s->paths) return 0;
  if (n < 0 || n >= s->pathCount) {
    ssMapCourseRefuse(s->block, s->blockSize, "path %d is past its %d paths; the run stays on path %d", int(n),
                      int(s->pathCount), int(s->currentPath));
    return 1;
  }
  if (s->paths[n].count < 3) {
    ssMapCourseRefuse(s->block, s->blockSize, "path %d has %u entries, fewer than three; the run stays on path %d",
                      int(n), unsigned(s->paths[n].count), int(s->currentPath));
    return 1;
  }
  return 0;
}

int ssMapStateSwitchPath(int32_t n) {
  SS_MAP_STATE* s = state();
  if (!s || !s->paths || ssMapStatePathRefused(n)) return 0;
  const SS_MAP_PATH& p = s->paths[n];
  // The path and its window must be set before the cursor is placed, because entrySearch reads
  // them from the state. Ten entries of 500 have their last start at 4500 and give a window of
  // 4000.
  s->currentPath = n;
  s->windowStart = 500;
  s->windowLength = int32_t(p.distances[p.count - 1]) - 500;
  ssMapStateSetDistance(0.0f);
  return 1;
}

void ssMapStateSetDistance(float d) {
  SS_MAP_STATE* s = state();
  const SS_MAP_PATH* p = currentPath();
  if (!p) return;
  // The entry found lies between 1 and count - 2, so both neighbours below are real entries and
  // not the default section.
  const Found f = entrySearch(p, d);
  s->distance = f.clamped;
  s->entry = f.entry;
  s->intoEntry = f.into;
  const SS_MAP_SECTION* sec = sectionOf(p, f.entry);
  s->section = sec;
  const SS_MAP_SECTION* prev = sectionOf(p, int64_t(f.entry) - 1);
  const SS_MAP_SECTION* next = sectionOf(p, int64_t(f.entry) + 1);
  float twist, roll;
  ssMapSectionPoseEased(sec, prev, next, &s->frame, f.into, &twist, &roll);
  // roll is already the negative of the share turned so far, so this is minus the whole course
  // roll here. A start roll of 2000 and a share of 500 give -2500.
  s->relativeRoll = roll - float(p->rolls[f.entry]);
  s->roll = ssWrapAngle(s->relativeRoll + twist);
  const float h = float(sec->floorHalf);
  if (sec->floorHalf != 0) {
    // s->roll contains the twist, so the twist cancels and the edges depend on relativeRoll alone.
    // With a half-width of 10922 and no relative roll they are 21845 and 43689.
    s->edgeA = ssWrapAngle(kBottom - h + twist - s->roll);
    s->edgeB = ssWrapAngle(kBottom - h + twist + 2.0f * h - s->roll);
  } else {
    // A closed tube has no floor arc, so both ends coincide.
    s->edgeA = s->edgeB = 0.0f;
  }
  s->bottom = kBottom;
  s->tubeRadius = float(sec->radius);

  const float t = f.into / float(sec->length);
  const float b = float(sec->bend), dir = float(sec->bendDir);
  const float pb = float(prev->bend), pdir = float(prev->bendDir);
  // The second half of a section has its own full bend. The first half moves from the previous
  // section's bend to it, u going from 0 to 1, so the strength does not jump at the border. A bend
  // of 8192 gives a strength of about 0.25.
  if (t >= 0.5f) {
    s->driftAngle = ssWrapAngle(dir + kBottom - s->roll);
    s->driftStrength = std::fabs(b) / 32767.0f;
  } else {
    const float u = 2.0f * t;
    if (pb != 0.0f && b != 0.0f) {
      // Both sections bend, perhaps to different sides, so the two pulls are blended as vectors;
      // blending the angles could swing the long way round.
      QX_VECTOR here, before, v;
      ssTubePoint(&here, dir, b / 32767.0f);
      ssTubePoint(&before, pdir, pb / 32767.0f);
      qxVecScale(&here, &here, u);
      qxVecAddScaled(&v, &here, &before, 1.0f - u);
      s->driftStrength = qxVecLength(&v);
      // Opposite equal bends cancel halfway, at u = 0.5. A zero vector has no direction and must
      // not be normalized.
      if (s->driftStrength == 0.0f) {
        s->driftAngle = 0.0f;
      } else {
        qxVecNormalize(&v, &v);
        // acos gives only the size of the angle. The sign comes from x, which is negative for a
        // positive turn of (0, 1, 0).
        QX_ANGLE a = qxRadToAngle(qxAcos(v.y));
        if (v.x > 0.0f) a = -a;
        s->driftAngle = ssWrapAngle(float(a) + kBottom - s->roll);
      }
    } else if (pb != 0.0f) {
      // Only the previous section bends: its side is kept while the strength fades, to half at a
      // quarter of the section.
      s->driftAngle = ssWrapAngle(pdir + kBottom - s->roll);
      s->driftStrength = std::fabs(pb) / 32767.0f * (1.0f - u);
    } else {
      // Also taken when both are straight, where the strength is 0 and the angle has no effect.
      s->driftAngle = ssWrapAngle(dir + kBottom - s->roll);
      s->driftStrength = std::fabs(b) / 32767.0f * u;
    }
  }
  // Both flags test the kind number, not floorHalf.
  s->closedTube = sec->kind == 2 ? 1 : 0;
  s->noLaunch = sec->kind == 1 || sec->kind == 2 ? 1 : 0;
}

void ssMapFrameAt(QX_MATRIX* out, float d) {
  const SS_MAP_PATH* p = currentPath();
  if (!p) {
    qxMatrixIdentity(out);
    return;
  }
  const Found f = entrySearch(p, d);
  ssMapEntryFrame(f.entry, out, f.into, nullptr, nullptr);
}

void ssMapEntryFrame(int32_t e, QX_MATRIX* out, float x, float* relativeRoll, float* twist) {
  const SS_MAP_PATH* p = currentPath();
  // Here relativeRoll and twist are left unwritten, so a caller that may pass a bad entry must
  // initialise them.
  if (!p || e < 0 || uint32_t(e) >= p->count) {
    qxMatrixIdentity(out);
    return;
  }
  QX_MATRIX pose;
  float tw, roll;
  // This is the plain pose. The cursor's frame is eased, local to its entry and without twist, so
  // the two are not interchangeable.
  ssMapSectionPose(sectionOf(p, e), &pose, x, &tw, &roll);
  qxMatrixMultiply(out, &p->frames[e], &pose);
  qxMatrixRotateZ(out, out, qxTruncInt(tw));
  if (relativeRoll) *relativeRoll = roll - float(p->rolls[e]);
  if (twist) *twist = tw;
}

float ssMapEntryStart(int32_t e) {
  const SS_MAP_PATH* p = currentPath();
  if (!p || e < 0 || uint32_t(e) >= p->count) return 0.0f;
  return float(p->distances[e]);
}

void ssMapWallPoint(QX_VECTOR* out, int32_t e, float a, float r) {
  const SS_MAP_PATH* p = currentPath();
  const SS_MAP_SECTION* sec = p ? sectionOf(p, e) : (state() ? &state()->defaultSection : nullptr);
  const float tube = sec ? float(sec->radius) : float(kSsTubeRadius);
  // A closed tube gets half a circle to each side, so angles within ±32767 take the first branch
  // below.
  const float h = sec && sec->floorHalf != 0 ? float(sec->floorHalf) : 32767.0f;
  if (a >= -h && a <= h) {
    ssTubePoint(out, a, r - tube);
  } else if (a < -h) {
    // Past the edge the angle is held there, 5 units further out, and y rises by 2 plus 1 for each
    // 182 angle units (about one degree). 1820 units beyond the edge raise it by 12.
    ssTubePoint(out, -h, r - tube - 5.0f);
    out->y += 2.0f + (-h - a) / 182.0f;
  } else {
    ssTubePoint(out, h, r - tube - 5.0f);
    out->y += 2.0f + (a - h) / 182.0f;
  }
}

float ssMapEntryHasFloor(int32_t e) {
  const SS_MAP_PATH* p = currentPath();
  if (!p) return 0.0f;
  // An entry outside the path uses the default section, which has a floor, and answers 1;
  // ssMapEntryHasFloorEased answers 0 for it.
  return sectionOf(p, e)->floorHalf != 0 ? 1.0f : 0.0f;
}

float ssMapEntryHasFloorEased(int32_t e, float x) {
  const SS_MAP_PATH* p = currentPath();
  if (!p || e < 0 || uint32_t(e) >= p->count) return 0.0f;
  const SS_MAP_STATE* s = state();
  // Without a neighbour entry the file's first section record stands in.
  auto floorOf = [&](int64_t i) {
    const SS_MAP_SECTION* sec = i < 0 || i >= int64_t(p->count) ? &s->sections[0] : sectionOf(p, i);
    return sec->floorHalf != 0 ? 1.0f : 0.0f;
  };
  const float f = floorOf(e), fp = floorOf(int64_t(e) - 1), fn = floorOf(int64_t(e) + 1);
  const float t = x / float(sectionOf(p, e)->length);
  // Only a neighbour with a floor changes the value, so a floored entry stays at 1. A floorless
  // one after a floor starts at 1, is 0.5 at a quarter and 0 at the middle.
  if (t < 0.5f && fp > f) return fp * (1.0f - 2.0f * t) + f * 2.0f * t;
  if (t >= 0.5f && fn > f) {
    const float u = (t - 0.5f) * 2.0f;
    return f * (1.0f - u) + fn * u;
  }
  return f;
}

float ssMapFloorEdgeFactor(float d) {
  const SS_MAP_PATH* p = currentPath();
  if (!p) return 0.0f;
  const Found f = entrySearch(p, d);
  const SS_MAP_SECTION* sec = sectionOf(p, f.entry);
  if (sec->floorHalf == 0) return 0.0f;
  const float half = float(sec->length) * 0.5f;
  // With length 500, 100 units after a closed tube give 100 / 250 = 0.4, and 100 units before one
  // also give 0.4.
  if (f.into < half && sectionOf(p, int64_t(f.entry) - 1)->floorHalf == 0) return f.into / half;
  if (f.into >= half && sectionOf(p, int64_t(f.entry) + 1)->floorHalf == 0) return 1.0f - (f.into - half) / half;
  return 1.0f;
}

float ssMapLateralDrift() {
  const SS_MAP_STATE* s = state();
  if (!s) return 0.0f;
  QX_VECTOR v;
  ssTubePoint(&v, s->driftAngle, 1.0f);
  return s->driftStrength * v.x;
}

namespace {

// The course's own light environment: a copy of the far one whose two
// intensities I become I × ((1 - fade) × v / 100 + fade × I).
ss::CLightEnv* courseLightEnv(const ss::CLightEnv* farEnv, float fade) {
  // The seams are optional function pointers, each tested before use. A non-null result belongs to
  // the caller, which frees it through lightEnvFree.
  if (!farEnv || !ssMapSeams.lightEnvCopy) return nullptr;
  ss::CLightEnv* env = ssMapSeams.lightEnvCopy(farEnv);
  if (!env) return nullptr;
  const int32_t* row = ssMapSeams.stageParams ? ssMapSeams.stageParams() : nullptr;
  if (row && ssMapSeams.lightIntensity) {
    for (int32_t i = 0; i < 2; ++i) {
      float* intensity = ssMapSeams.lightIntensity(env, i);
      if (!intensity) continue;
      // With fade 0 only the stage row counts: an intensity of 0.5 and a row value of 80 give 0.4.
      const float v = float(row[kSsParamCourseLight1 + i]);
      *intensity = *intensity * ((1.0f - fade) * v / 100.0f + fade * *intensity);
    }
  }
  return env;
}

void lightEnvPush(const ss::CLightEnv* env) {
  if (env && ssMapSeams.lightEnvPush) ssMapSeams.lightEnvPush(kSsCourseDrawKey, env);
}

// A part drawn at a frame scaled by 10.
void partDraw(AO_MODEL_CTRL* part, const QX_MATRIX& at) {
  QX_MATRIX m;
  qxMatrixScale(&m, &at, 10.0f, 10.0f, 10.0f);
  kyMatrixPush(&m);
  aoModelCtrlDraw(part, kSsCourseDrawKey);
  kyMatrixPop();
}

void sectionDraw(const SS_MAP_SECTION* sec, const SS_MAP_SECTION* prev, const SS_MAP_SECTION* next,
                 AO_MODEL_CTRL* part, const QX_MATRIX& at, int far, float scale) {
  SS_MAP_SECTION_DRAW d;
  // Allocates the palette that ssMapSectionDrawFree returns, so the two calls stay paired. The
  // frame is pushed before the draw because ssMapSectionDraw multiplies by the current matrix.
  ssMapSectionBones(sec, &d, prev, next, part->record, part->texList);
  kyMatrixPush(&at);
  ssMapSectionDraw(&d, far, scale);
  kyMatrixPop();
  ssMapSectionDrawFree(&d);
}

}  // namespace

void ssMapDrawSections(int32_t path, int32_t first, int32_t count, const ss::CLightEnv* nearEnv,
                       const ss::CLightEnv* farEnv, int32_t extra, float fade) {
  SS_MAP_STATE* s = state();
  if (!s || !s->paths || path < 0 || path >= s->pathCount || first < 0) return;
  const SS_MAP_PATH* p = &s->paths[path];
  if (count <= 0) extra = 0;
  ss::CLightEnv* own = courseLightEnv(farEnv, fade);
  const ss::CLightEnv* ownEnv = own ? own : farEnv;
  // 21844 is 120 degrees, so the smaller scale applies when the camera is turned further than that
  // to either side.
  const float scale = std::abs(ssCameraYaw()) > 21844 ? 0.75f : 1.0f;
  bool closedSeen = false, floorAfterClosed = false;
  int32_t drawn = 0;
  QX_MATRIX base;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t e = int64_t(first) + i;
    if (e >= int64_t(p->count)) break;
    const SS_MAP_SECTION* sec = sectionOf(p, e);
    const SS_MAP_SECTION* prev = sectionOf(p, e - 1);
    const SS_MAP_SECTION* next = sectionOf(p, e + 1);
    const SS_MAP_SECTION_KIND& kind = ssMapSectionKinds[sec->kind];
    const QX_MATRIX& start = p->frames[e];
    const bool floor = kind.floorHalf != 0;
    AO_MODEL_CTRL* part;
    if (floor) {
      // The first five sections use the near models (slots 0 and 1), later ones the far models (6
      // and 7).
      part = &s->parts[i <= 4 ? 0 : 6];
      if (kind.decoration) {
        QX_MATRIX pose, at;
        float twist, roll;
        ssMapSectionPoseEased(sec, prev, next, &pose, 150.0f, &twist, &roll);
        qxMatrixRotateZ(&pose, &pose, qxTruncInt(twist));
        qxMatrixMultiply(&at, &start, &pose);
        partDraw(&s->parts[2], at);
      }
      if (closedSeen) floorAfterClosed = true;
      lightEnvPush(nearEnv);
    } else {
      part = &s->parts[i <= 4 ? 1 : 7];
      closedSeen = true;
      // A closed tube gets the course's own environment until a floor has followed a closed
      // section, then the far one. Closed, floor, closed is lit own, near, far.
      lightEnvPush(floorAfterClosed ? farEnv : ownEnv);
    }
    // Checkpoint parts 0 to 2 sit in slots 3 to 5.
    if (kind.checkpoint >= 0) partDraw(&s->parts[kind.checkpoint + 3], start);
    if (i == 0) base = start;
    // Closed tubes use the far flags even among the first five.
    sectionDraw(sec, prev, next, part, start, !floor || i > 4, scale);
    ++drawn;
  }
  if (extra > 0 && drawn > 0) {
    SS_MAP_SECTION plain = ssMapSectionDefault();
    lightEnvPush(nearEnv);
    for (int32_t j = 0; j < extra; ++j) {
      QX_MATRIX at;
      // Sections run along -Z, so +Z lies behind the first entry. Piece 0 starts 500 back and ends
      // where that entry begins.
      qxMatrixTranslate(&at, &base, 0.0f, 0.0f, 500.0f * float(j + 1));
      const bool nearPiece = j <= 2;
      sectionDraw(&plain, &plain, &plain, &s->parts[nearPiece ? 0 : 6], at, nearPiece ? 0 : 1, scale);
    }
  }
  // The copy was handed to the pushes above, so it is freed only after the last draw.
  if (own && ssMapSeams.lightEnvFree) ssMapSeams.lightEnvFree(own);
}
