// State of the permutation table shared by its files (table, selection).
#pragma once
#include "graphics/qxShaderTable.h"

struct QX_SHADER_TABLE {
  QX_SHADER_CONFIG config{};
  ShaderKey* keys = nullptr;            // capacity keys; 0 .. built-1 sorted
  QX_SHADER_ENTRY* entries = nullptr;   // capacity entries
  uint32_t capacity = 0;
  uint32_t total = 0;
  uint32_t built = 0;
  QX_SHADER_ENTRY* current = nullptr;   // the last one selected, or null
  ShaderKey lastKey{{~0ull, ~0ull}};    // key of the last mesh selection (all ones: none)
  ShaderKey fallbackKey{{0, 0}};
  QX_SHADER_ERROR_CALLBACK errorCallback = nullptr;  // none unless set
};

extern QX_SHADER_TABLE qxShaderTable;
