/*
 * Builds each engine error's message from its arguments. EInOutError keeps its code and takes its
 * text from ioMessage, whose switch names a few codes and gives any other as its number.
 */
#include "engine/errors.h"

namespace qvox {

EFOpenError::EFOpenError(const std::string& path) : EngineError("Cannot open file " + path) {}

EWordFileTooShort::EWordFileTooShort(const std::string& path, std::size_t lines)
    : EngineError("The word file " + path + " has " + std::to_string(lines) + " lines; a test needs 120") {}

EConvertError::EConvertError(const std::string& text) : EngineError("'" + text + "' is not a valid integer value") {}

// ioMessage runs as the base's argument, before code_ is set, so it works from its parameter
// alone.
EInOutError::EInOutError(int code) : EngineError(ioMessage(code)), code_(code) {}

std::string ioMessage(int code) {
    switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
    }
}

}  // namespace qvox
