// Byte-exact file access for tests: no text mode, no line-end conversion.
#pragma once

#include <string>

namespace qvox::testing {

// Writes the bytes to the file at path, replacing it, and creates the
// folders on the way (q_vox_res/ for the word file). Throws on failure.
void writeBytes(const std::string& path, const std::string& bytes);

// Adds the bytes to the end of the file at path, creating it if need be.
// Throws on failure.
void appendBytes(const std::string& path, const std::string& bytes);

// The file's bytes; throws when it cannot be read, so that a missing file
// never passes for an empty one.
std::string readBytes(const std::string& path);

}  // namespace qvox::testing
