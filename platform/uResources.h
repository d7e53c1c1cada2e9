// Resources built into the program, looked up by type and name without regard to case:
// the five JPEG textures (type "JPEG"), the default camera route ("BINARY", "RouteFile") and
// the windows' icon ("PNG", "ICON").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class TResStatus { Ok, Missing, Unreadable };

struct TResource {
  TResStatus Status = TResStatus::Missing;
  const uint8_t* Data = nullptr;
  size_t Size = 0;
};

TResource FindResource(std::string_view Type, std::string_view Name);

// Tests add resources of their own (a damaged picture, one that cannot be read) beside the
// built-in ones; Unreadable marks an entry that exists but whose bytes cannot be had.
void AddTestResource(std::string_view Type, std::string_view Name, const void* Data, size_t Size,
                     bool Unreadable = false);
void ClearTestResources();
