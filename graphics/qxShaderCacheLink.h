// The graphics library's side of the framework's shader cache
// (framework/kyShaderCache.h): pending permutations come from the
// permutation table, and what the cache made from the shader archive is
// registered there.
#pragma once

// Installs the cache hooks. Keys cross as their 16 bytes in memory order.
void qxShaderCacheLinkInstall();
