/*
 * Looks resources up by type and name, ignoring case, first among entries that tests added and
 * then in the embedded table. Test entries live in a list guarded by TestLock, and each new one
 * goes to the front, so a newer entry with the same type and name hides an older one.
 */
#include "platform/uResources.h"

#include <algorithm>
#include <cctype>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "resources/uEmbedded.h"

namespace {

struct TTestResource {
  std::string Type;
  std::string Name;
  std::vector<uint8_t> Bytes;
  bool Unreadable;
};

// A list, so that the bytes handed out stay where they are while more entries are added.
std::list<TTestResource> TestResources;
std::mutex TestLock;

// Lengths are compared first, then each byte is upper-cased as an unsigned char, so "jpeg" matches
// "JPEG".
bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) ==
                  std::toupper(static_cast<unsigned char>(b));
         });
}

// Test entries come first so that a test can stand in for a built-in picture.
bool FindTestResource(std::string_view Type, std::string_view Name, TResource& Found) {
  std::lock_guard<std::mutex> hold(TestLock);
  for (const TTestResource& r : TestResources) {
    if (!SameText(r.Type, Type) || !SameText(r.Name, Name)) continue;
    // An unreadable entry still counts as found, so the embedded table is not searched for that
    // name.
    if (r.Unreadable) {
      Found = {TResStatus::Unreadable, nullptr, 0};
    } else {
      Found = {TResStatus::Ok, r.Bytes.data(), r.Bytes.size()};
    }
    return true;
  }
  return false;
}

}  // namespace

TResource FindResource(std::string_view Type, std::string_view Name) {
  // Starts as Missing with no data, which is what comes back when neither source has the name.
  TResource found;
  if (FindTestResource(Type, Name, found)) return found;
  for (size_t i = 0; i < EmbeddedResourceCount; ++i) {
    const TEmbeddedResource& r = EmbeddedResources[i];
    if (SameText(r.Type, Type) && SameText(r.Name, Name)) return {TResStatus::Ok, r.Data, r.Size};
  }
  return found;
}

void AddTestResource(std::string_view Type, std::string_view Name, const void* Data, size_t Size,
                     bool Unreadable) {
  const auto* bytes = static_cast<const uint8_t*>(Data);
  std::lock_guard<std::mutex> hold(TestLock);
  // The bytes are copied, so the caller's buffer may be freed at once.
  TestResources.push_front({std::string(Type), std::string(Name),
                            std::vector<uint8_t>(bytes, bytes + Size), Unreadable});
}

void ClearTestResources() {
  std::lock_guard<std::mutex> hold(TestLock);
  // Pointers that FindResource returned for test entries must not be used after this.
  TestResources.clear();
}
