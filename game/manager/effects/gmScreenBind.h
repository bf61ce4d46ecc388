// Render-thread helpers of the draw callbacks that read a copy of the screen
// (the block map's screen-copy pieces, the far scenery's strip, the
// environment-mapped decorations and the water body).
#pragma once
#include <cstdint>

struct PlBaseTexture;

// Binds texture to a global texture slot with an identity matrix, clamped
// addressing in u, v and w, linear filtering and no mipmaps. A null texture
// binds nothing.
void gmScreenTextureBind(int slot, PlBaseTexture* texture);
// The current projection's four rows, as stored, into user uniforms 0 to 3.
void gmProjectionRowsToUniforms();
// The global texture slots reset, then the framework's screen copy (the one
// that is not current) bound to slot 0 with the projection rows as user
// uniforms 0 to 3; nothing while the copy does not exist.
void gmScreenCopyBind();
