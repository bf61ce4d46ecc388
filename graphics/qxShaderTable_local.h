// State of the permutation table shared by its files (table, selection).
#pragma once
#include "graphics/qxShaderTable.h"

struct QX_SHADER_TABLE {
  QX_SHADER_CONFIG config;
  ShaderKey* keys;            // capacity keys; 0 .. built-1 sorted
  QX_SHADER_ENTRY* entries;   // capacity entries
  uint32_t capacity;
  uint32_t total;
  uint32_t built;
  QX_SHADER_ENTRY* current;   // the last one selected, or null
  ShaderKey lastKey;          // key of the last mesh selection (all ones: none)
  ShaderKey fallbackKey;      // zero
  QX_SHADER_ERROR_CALLBACK errorCallback;
};

extern QX_SHADER_TABLE qxShaderTable;
