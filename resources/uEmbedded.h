// The table of resources built into the program, generated from the files of this folder.
// Only the resource lookup reads it; everything else asks FindResource.
#pragma once

#include <cstddef>
#include <cstdint>

struct TEmbeddedResource {
  const char* Type;
  const char* Name;
  const uint8_t* Data;
  size_t Size;
};

extern const TEmbeddedResource EmbeddedResources[];
extern const size_t EmbeddedResourceCount;
