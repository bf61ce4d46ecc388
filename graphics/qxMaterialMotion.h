// Material motion: motions that animate the colours and texture settings of
// a model's materials (diffuse, alpha, specular, shininess and ambient
// colours; a texture entry's texture-list index, level and coordinate
// offset).
//
// Model records are shared and read-only, so a material motion is applied to
// a clone: a buffer with a copy of the 88-byte object header, a full copy of
// the material entry array, and for each animated material (one that a track
// of the motion names) a copy of its header, colour block, logic block and
// texture entries, the entry and the header pointing at the copies. Entries
// of the other materials, and every other pointer of the object, still point
// into the source object. The clone lies in the data region (its slots are
// relocated positions), so its buffer must come from there.
//
// Clone bytes: 88 + 8 × material count + for each animated material 132 (+4
// when its entry has the header's eighth word) + 64 × its texture count. The
// records keep their file sizes here, so the rule holds on every build. A
// material entry without a header has nothing to copy and takes no room.
//
// Material tracks name a material by index: a 32-bit index, or for texture
// tracks (target bits in 0x1E00000) a 16-bit material index followed by a
// 16-bit texture index. Motions come from files: a track naming a material
// the object does not have never applies, and a texture track naming a
// texture past the material's count changes nothing.
#pragma once
#include <cstdint>

#include "graphics/qxModelFormat.h"
#include "graphics/qxMotion.h"

// Material track targets. The first row in this order whose bits a track has
// decides what it writes; inside a colour group all three bits take vector
// keys, otherwise the first single bit counts.
enum : uint32_t {
  QX_MTARGET_MUTED = 0x100,       // writes nothing
  QX_MTARGET_DIFFUSE = 0xE00,     // colour block +20, +24, +28
  QX_MTARGET_ALPHA = 0x1000,      // colour block +32
  QX_MTARGET_SPECULAR = 0xE000,   // colour block +36, +40, +44
  QX_MTARGET_SHININESS = 0x20000,  // colour block +68
  QX_MTARGET_AMBIENT = 0x1C0000,  // colour block +4, +8, +12
  QX_MTARGET_TEXINDEX = 0x200000,  // texture entry +4, integer step keys on whole frames
  QX_MTARGET_TEXLEVEL = 0x400000,  // texture entry +12
  QX_MTARGET_TEXOFFSET = 0x1800000,  // texture entry +16, +20; both bits take pair keys
  QX_MTARGET_TEXTURE = 0x1E00000,  // the tracks that name a texture
};
// Texture entry kind bit: the coordinate offset is off. An offset track
// clears it for the rest of that draw, even when it writes 0.
constexpr uint32_t kQxTextureNoOffset = 0x40000000;

// Bytes of the clone; a null motion counts every material as animated.
uint32_t qxObjectCloneSize(const QX_OBJECT* object, const QX_MOTION* materialMotion);
// Lays the clone out in clone (qxObjectCloneSize bytes, data region, 4-byte
// aligned) and returns it as an object. A null motion clones every material.
QX_OBJECT* qxObjectCloneMaterials(void* clone, const QX_OBJECT* object, const QX_MOTION* materialMotion);
// Applies the material motion at frame to the clone: nothing without
// QX_MOTION_MATERIAL or when the frame does not map into the motion's play
// range (the clone keeps its values); otherwise the animated materials are
// restored from the source and every applying track writes its value, in
// track order, material by material. Returns 1 when applied, else 0. The
// source object is never written.
int qxObjectApplyMaterialMotion(QX_OBJECT* clone, const QX_OBJECT* object, const QX_MOTION* materialMotion,
                                float frame);
