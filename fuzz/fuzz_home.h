// What the fuzz programs share: a home folder of their own under the temporary folder,
// removed when the program ends. Nothing a fuzz program does writes outside that folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The program's home folder (created on first use) made the client folder of VekCommon.
const std::string& Home();

// The input as text.
inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Stops the run with a message when a property of the parser does not hold (libFuzzer
// keeps the input as a crash).
void Check(bool holds, const char* what);

}  // namespace fuzz
