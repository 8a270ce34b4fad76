// The page's own files, from one web root folder and nothing else: regular
// files whose every path segment is plain (letters, digits, '-', '_', '.',
// never starting with a dot) and whose type is one the page uses. Anything
// else, including every encoded or traversing path, is simply not there.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qvox::server {

// A file that is there but cannot be read now (out of descriptors or memory).
struct FilesUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct StaticFile {
    std::string contentType;
    std::string body;
};

class StaticFiles {
public:
    // root: the folder; it must exist. Throws std::runtime_error otherwise.
    explicit StaticFiles(const std::string& root);

    // The file for a request path ("/" is "/index.html"), or empty. Throws
    // FilesUnavailable when it may be there but cannot be opened now.
    std::optional<StaticFile> find(std::string_view path) const;

    // The Content-Type for a file name, or empty for a type not served.
    static std::string_view contentType(std::string_view name) noexcept;

private:
    std::string root_;  // real path, without a trailing slash
};

}  // namespace qvox::server
