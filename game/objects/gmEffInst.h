// Effect and layout-animation instances of objects: a particle effect
// (GM_EFF_INST, from "KYE" data with its textures and emitter model) and a
// 2D layout animation (GM_KYA_INST, from a "KYA" layout file): loading,
// readiness, the per-frame draw and the release when the object is killed.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"
#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"
#include "shell/aoTexList.h"

struct KY_EFFECT;
struct KY_ARCHIVE;
struct QX_TEXLIST;
struct QX_OBJECT;
struct GM_RES_SLOT;
struct DM_LAYOUT_NODE;
struct DM_LAYOUT_FILE;

// effect instance flags
inline constexpr uint32_t kGmEffWorld = 0x1;
inline constexpr uint32_t kGmEffWorldTranslate = 0x2;
inline constexpr uint32_t kGmEffFacingZ = 0x4;
inline constexpr uint32_t kGmEffScaleAll = 0x8;
inline constexpr uint32_t kGmEffRotCombine = 0x10;
inline constexpr uint32_t kGmEffQuat = 0x20;
inline constexpr uint32_t kGmEffSecondDraw = 0x40;
inline constexpr uint32_t kGmEffDataInArchive = 0x10000;
inline constexpr uint32_t kGmEffTexArchiveInArchive = 0x20000;
inline constexpr uint32_t kGmEffModelFileInArchive = 0x40000;
inline constexpr uint32_t kGmEffTexReleasing = 0x40000000;
inline constexpr uint32_t kGmEffModelReleasing = 0x80000000;

struct GM_EFF_INST {
  KY_EFFECT* effect;
  QX_TEXLIST* texList;
  void* texBuf;
  GM_RES_SLOT* texSlot;
  QX_OBJECT* effModel;
  GM_RES_SLOT* effModelSlot;
  void* effData;
  GM_RES_SLOT* effDataSlot;
  void* texArchive;
  GM_RES_SLOT* texArchiveSlot;
  void* effModelFile;
  GM_RES_SLOT* effModelFileSlot;
  uint32_t flags;
  uint32_t drawKey;
  int32_t camIndex;
  int32_t camMode;
  uint16_t angle[3];
  GM_VEC3 offset;
  GM_VEC3 offset2;
  QX_QUATERNION quat;
  int32_t texHandle;    // -1 none
  int32_t modelHandle;  // -1 none
  float timeScale;
  int32_t idleFrames;  // game frames its object had nothing to play (gmEffNothingToPlay)
};

// layout instance flags
inline constexpr uint32_t kGmKyaHasData = 0x80000000;
inline constexpr uint32_t kGmKyaTexLoading = 0x40000000;
inline constexpr uint32_t kGmKyaStarted = 0x20000000;

struct GM_KYA_INST {
  uint32_t flags;
  DM_LAYOUT_NODE* layout;
  AO_TEX_LIST texLoader;
  QX_TEXLIST* texList;
  const DM_LAYOUT_FILE* kyaData;
  int32_t track;
  float time;
  float speed;
  int32_t createEx;
  uint8_t colorA[4];
  uint8_t colorB[4];
};

// --- effect instances ---
void gmObjAttachEffect(GM_EFF_INST* inst, GM_OBJ_WORK* obj, GM_RES_SLOT* slot, int32_t i, KY_ARCHIVE* archive);
void gmEffInstLoad(int32_t i, KY_ARCHIVE* archive, GM_EFF_INST* inst, GM_RES_SLOT* slot);
// Request handle, or -1 when only a reference was added (out = null) or
// nothing could be built.
int32_t gmResLoadTexList(GM_RES_SLOT* slot, KY_ARCHIVE* archive, void** out);
// A shared model for effect emitters in the slot (a reference more when it
// is filled). The file's size is given, or the one a resource slot keeps
// for it; a file of unknown size is refused (-1).
int32_t gmResLoadEffModel(GM_RES_SLOT* slot, void* data, uint32_t size = 0);
// The slot's model (built from the instance's effModelFile) for the object's
// effect.
void gmEffInstSetModel(GM_OBJ_WORK* obj, GM_RES_SLOT* slot, uint32_t size = 0);
int gmEffInstPoll(GM_EFF_INST* inst);
int32_t gmEffInstTexRelease(GM_EFF_INST* inst);
int32_t gmEffInstModelRelease(GM_EFF_INST* inst);
int gmEffInstModelReleaseDone(GM_EFF_INST* inst);
void gmObjDrawEffect(GM_OBJ_WORK* obj, GM_EFF_INST* inst);
void gmEffInstDraw(const uint16_t* angles, GM_EFF_INST* inst, const GM_VEC3* pos, const GM_VEC3* scale,
                   uint32_t* dispFlags);
void gmObjEffectStop(GM_OBJ_WORK* obj);

// --- layout instances ---
void gmKyaInstInit(KY_ARCHIVE* archive, GM_KYA_INST* inst, int32_t i, QX_TEXLIST* texList, int32_t track,
                   int32_t createEx);
int gmKyaInstPoll(GM_KYA_INST* inst);
void gmObjDrawKya(GM_OBJ_WORK* obj, GM_KYA_INST* inst);
void gmKyaInstDraw(const uint16_t* angles, const GM_VEC3* pos, GM_KYA_INST* inst, const GM_VEC3* scale,
                   uint32_t* dispFlags);

// Fills the effect and layout slots of the object core's services.
struct GM_OBJ_SERVICES;
void gmEffInstServicesFill(GM_OBJ_SERVICES* s);
