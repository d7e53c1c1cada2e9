// The JPEG reader on arbitrary file contents: it must refuse or decode, never crash, leak or
// allocate beyond the readers' bound.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "render/dglTextures.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  uint32_t texture = 0;
  ReadJpgTextureWith(InputAsFile(Data, Size), texture, false, TouchPixels);
  return 0;
}
