// Web links, and the program's private text encoding for the addresses and caption texts
// it carries: three bytes become four characters of its own 64-character alphabet, so the
// texts do not show up in plain sight in the binary. It hides, it does not protect.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Opens Url in the user's browser through the desktop's opener (xdg-open); false when there
// is none on the PATH or it could not be started. The opener is not waited for: once started,
// what it does is its own to report.
bool OpenUrl(const std::string& Url);

// Any bytes to code characters; no padding, so a length of 1 mod 4 cannot occur.
std::string EncodeText(std::string_view Text);
// The bytes back; nothing when Code holds a character outside the alphabet, has an
// impossible length, or leaves stray bits in its last character.
std::optional<std::string> DecodeText(std::string_view Code);
