// Model files: finding the chunks of a "QZIF" container, relocating it once in
// place, and the render requests that build and release a model's device
// record (the graphics library's prepared copy of the model object).
//
// A model file comes from disk and is untrusted: kyModelParse checks every
// chunk offset and size and every relocated slot against the file before it
// changes a byte, and has the graphics library validate the model object
// (node links, indices, every list and array inside the file) before anything
// walks it. A refused file yields no object and no texture list.
//
// The model records themselves are the graphics library's; the framework
// reaches the library through KY_MODEL_HOOKS, which the library installs.
// Everything here runs on the game thread; the device work runs on the render
// thread through render requests 3, 4 and 5 (framework/kyRenderRequest.h).
#pragma once
#include <cstdint>

#include "framework/kyModelFormat.h"
#include "framework/kyRenderRequest.h"

struct QX_OBJECT;   // a model object of the graphics library
struct QX_TEXLIST;  // its textures
struct KY_ARCHIVE;

// Render request kinds of this file.
inline constexpr uint32_t kKyRequestModelCreate = 3;
inline constexpr uint32_t kKyRequestModelRelease = 4;
inline constexpr uint32_t kKyRequestModelShaders = 5;

// The graphics library's side. A missing validation slot refuses every model
// object; other missing slots make nothing (no record, no preparation).
struct KY_MODEL_HOOKS {
  // Game thread: 0 when the relocated object and everything it points to lie
  // inside the file (file, size bytes) and its links and indices are sound;
  // -1 refuses the model, with *why (when set) saying what was wrong.
  int (*objectValidate)(const QX_OBJECT* object, const void* file, uint32_t size, const char** why);
  // Game thread: bytes of the device record prepared from the object with the
  // preparation flags (0 when it cannot be prepared).
  uint32_t (*objectPrepareSize)(const QX_OBJECT* object, uint32_t flags);
  // Render thread: builds the device record (objectPrepareSize bytes) from
  // the object and creates its device objects.
  void (*objectPrepare)(QX_OBJECT* record, const QX_OBJECT* object, uint32_t flags);
  // Render thread: releases the device objects of a record.
  void (*objectReleaseBuffers)(QX_OBJECT* record);
  // Render thread: requests the shader permutations the record's meshes need
  // with the two option words (draw flags, user value). Null when the library
  // does not use permutation shaders.
  void (*objectRequestShaders)(const QX_OBJECT* record, uint32_t drawFlags, uint32_t userValue);
};
// Copies the table (a zeroed table removes it).
void kyModelHooksSet(const KY_MODEL_HOOKS& hooks);
const KY_MODEL_HOOKS& kyModelHooks();

// Registers the handlers of render requests 3, 4 and 5.
void kyModelRequestsInstall();

// Relocates the model file of size bytes (once: the relocation count is
// cleared afterwards) and finds its model object (the last "QZOB" chunk) and
// texture-name list (the last "QZTL" chunk, names upper-cased). Either output
// may be null; an absent chunk gives null. Returns 1, or -1 when the file is
// refused (both outputs null). Faults of the container are found before
// relocation changes a byte; a texture list or model object found unsound
// after it is refused by every later parse as well. The file must be 4-byte
// aligned inside the data region.
int kyModelParse(void* file, uint32_t size, QX_OBJECT** object, KY_TEX_NAMES** texNames);

// Motion files use the same container. Relocates the file (once) and stores
// the addresses of its motion records ("QZMA", "QZMC", "QZMO" chunks, the
// first payload word the record's offset from the data base) into records in
// file order, at most capacity of them. The records are only known to lie
// inside the file; their tracks are the graphics library's to check. Returns
// the number of records the file holds, or -1 for a refused file.
int32_t kyModelParseMotions(void* file, uint32_t size, void** records, int32_t capacity);

// Parses the file and queues the model's creation (kyModelCreate). With a
// texture-name list in the file: a texture list of its count is laid out in a
// new framework-heap block (stored into *texList and *texMemory, the caller's
// to free after its release) and, when a folder or an archive is given, its
// textures are loaded (kyTexListLoad). Returns kyModelCreate's ticket, or -1
// (nothing queued, every output null) for a refused file, a file without a
// model object or no heap room.
KY_REQUEST_TICKET kyModelLoad(QX_OBJECT** record, QX_TEXLIST** texList, void** texMemory, void* file,
                              uint32_t size, uint32_t drawFlags, uint32_t userValue, const char* folder,
                              const KY_ARCHIVE* archive);
// The same, but the texture list is sized by and made from texNames (a
// bundle's list) instead of the file's own; as with kyModelLoad this happens
// only when the model file has a texture-name list of its own.
KY_REQUEST_TICKET kyModelLoadEx(QX_OBJECT** record, const KY_TEX_NAMES* texNames, QX_TEXLIST** texList,
                                void** texMemory, void* file, uint32_t size, uint32_t drawFlags,
                                uint32_t userValue, const char* folder, const KY_ARCHIVE* archive);

// Allocates the model's device record from the framework heap (mode 0) into
// *record and queues request 3, which prepares it from the object and
// requests its shader permutations with the two option words. The record is
// usable once the request is done; the caller frees it (kyHeapFree) after its
// release is done. -1 (and null) for a null object or no room.
KY_REQUEST_TICKET kyModelCreate(QX_OBJECT** record, const QX_OBJECT* object, uint32_t drawFlags,
                                uint32_t userValue);
// Queues request 5: the record's permutations are requested again with the
// two option words (the outline pass asks for (0x8A0, 0x16)).
KY_REQUEST_TICKET kyModelRequest(QX_OBJECT* record, uint32_t drawFlags, uint32_t userValue);
// Queues request 4: the record's device objects are released.
KY_REQUEST_TICKET kyModelReleaseRequest(QX_OBJECT* record);
// Requests 4 and then 2 (the texture list's textures, kyTexListRelease);
// returns the ticket of the second.
KY_REQUEST_TICKET kyModelRelease(QX_OBJECT* record, QX_TEXLIST* texList);
