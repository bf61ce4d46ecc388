// Placeholder bodies while the loaders are written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "platform/plImage.h"
#include "platform/plShader.h"

PlResult plImageGetInfo(const void* data, size_t size, PlImageInfo* out, std::string* error) { return kPlErrNotAvailable; }
PlResult plTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                 PlTexture** out, PlImageInfo* info) { return kPlErrNotAvailable; }
PlResult plVolumeTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                       PlVolumeTexture** out, PlImageInfo* info) { return kPlErrNotAvailable; }
PlResult plCubeTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                     PlCubeTexture** out, PlImageInfo* info) { return kPlErrNotAvailable; }
