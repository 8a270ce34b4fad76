// The failures the engine raises. Each carries the message the taker sees in
// the error box, as single-byte (Windows-1252) text; the window adds the
// closing period and converts the bytes for display.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace qvox {

// Base of every failure the error box reports.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The word file cannot be opened: "Cannot open file <path>".
class EFOpenError : public EngineError {
public:
    explicit EFOpenError(const std::string& path);
};

// The word file has too few lines to give a test:
// "The word file <path> has <lines> lines; a test needs 120".
class EWordFileTooShort : public EngineError {
public:
    EWordFileTooShort(const std::string& path, std::size_t lines);
};

// The word list cannot take the file's text.
class EInvalidOperation : public EngineError {
public:
    using EngineError::EngineError;
};

// A text that should be a whole number is not: "'<text>' is not a valid integer value".
class EConvertError : public EngineError {
public:
    explicit EConvertError(const std::string& text);
};

// An input/output failure of the results file, with its error code.
// The message follows from the code (see ioMessage).
class EInOutError : public EngineError {
public:
    explicit EInOutError(int code);
    int code() const noexcept { return code_; }

private:
    int code_;
};

// The fixed message for an input/output error code: 2 "File not found",
// 3 "Invalid filename", 4 "Too many open files", 5 "File access denied",
// 100 "Read beyond end of file", 101 "Disk full", 106 "Invalid numeric input",
// anything else "I/O error <code>".
std::string ioMessage(int code);

// A step was called against its preconditions (a bug in the caller, never a
// taker's doing). The step has changed nothing.
class ProgrammingError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace qvox
