// The route reader on arbitrary file contents: it must load or refuse, never crash or leak,
// keep to the route limits, and a route it loads must take one more checkpoint and load again
// with it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "camera/uCamera.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static cCamera camera;
  const std::string& path = InputAsFile(Data, Size, ".txt");
  camera.LoadRoute(path);
  if (!camera.Route) return 0;  // only a missing file gives none
  if (camera.Route->size() > MaxRoutePoints) std::abort();
  for (const TRteInfo& c : *camera.Route)
    if (c.Name.size() > MaxRouteLabel) std::abort();
  const size_t loaded = camera.Route->size();
  // A file close to the size limit may pass it with the new line; that case is not checked.
  if (!camera.RouteLoaded || loaded == MaxRoutePoints || Size > MaxRouteBytes / 2) return 0;
  camera.AddRoutePt(path);
  camera.LoadRoute(path);
  if (!camera.RouteLoaded || camera.Route->size() != loaded + 1) std::abort();
  return 0;
}
