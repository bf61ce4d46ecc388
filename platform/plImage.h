// Images in memory (DDS and 32-bit TGA files) and textures made from them.
// The bytes are untrusted: every size and offset is checked, and a file that
// is cut short, inconsistent or of an unsupported kind is refused with
// kPlErrInvalidData and a message naming what was wrong.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/plDevice.h"

enum PlImageFileFormat : uint32_t { PL_IFF_TGA = 2, PL_IFF_DDS = 4 };

struct PlImageInfo {
  uint32_t width, height, depth;  // depth 1 except for volumes
  uint32_t mipLevels;             // levels stored in the file (at least 1)
  PlFormat format;
  PlResourceType resourceType;  // PL_RTYPE_TEXTURE, PL_RTYPE_VOLUMETEXTURE or PL_RTYPE_CUBETEXTURE
  PlImageFileFormat fileFormat;
};

// Reads the image's description. On failure *error (when given) says why.
PlResult plImageGetInfo(const void* data, size_t size, PlImageInfo* out, std::string* error = nullptr);

// Level 0 of the image keeps its size (no rounding to powers of two) and the
// texture gets the file's format and mip levels. usage and pool as for
// plDeviceCreateTexture. info (may be null) receives the file's description.
// A file of another resource type than the function's is refused.
PlResult plTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                 PlTexture** out, PlImageInfo* info = nullptr);
PlResult plVolumeTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                       PlVolumeTexture** out, PlImageInfo* info = nullptr);
PlResult plCubeTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                     PlCubeTexture** out, PlImageInfo* info = nullptr);
