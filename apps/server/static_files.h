// The pages' own files, from one web root folder and nothing else: /lib/ is
// its lib/ folder (what the pages share), /teach/ its teach/ folder, and
// every other path its take/ folder (the taker's page, "/" included). Only
// regular files whose every path segment is plain (letters, digits, '-',
// '_', '.', never starting with a dot) and whose type is one the pages use;
// a path ending in '/' is that folder's index.html. Anything else, including
// every encoded or traversing path, is simply not there.
//
// A file is read once and kept in memory with its gzip form and a strong
// validator (a hash of its bytes) until the file on disk changes (its
// inode, size, modification or change time): a request for an unchanged
// file costs a stat, not a read and a compression.
//
// A page and its modules name the files they load by plain paths. In the
// copy kept in memory each such reference to a file of the pages gets that
// file's version ("app.js" becomes "app.js?v=1a2b3c4d5e6f"), so that a
// browser may keep a file named with its version for good and a reload
// asks only for the page itself. A version covers what the file loads in
// turn: a changed module changes the version of every file that loads it.
// Pages, scripts and style sheets are kept without their comments and
// indentation, which no browser needs. The files on disk stay as written.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qvox::server {

// A file that is there but cannot be read now (out of descriptors or memory).
struct FilesUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct StaticFile {
    std::string_view contentType;
    std::shared_ptr<const std::string> body;
    // The same bytes gzipped, or null when that would not be smaller.
    std::shared_ptr<const std::string> gzipped;
    // Strong entity tags, quotes included: of body, and of gzipped (a
    // different representation, so a different tag).
    std::string etag;
    std::string gzipEtag;
    // What references to it carry as ?v=: a hash of the bytes sent.
    std::string version;
    // A document (a page, or an SVG opened by itself), which the headers
    // that guard a document concern; a script or a style sheet is not one.
    bool document = false;
};

class StaticFiles {
public:
    // root: the folder; it must exist. Throws std::runtime_error otherwise.
    explicit StaticFiles(const std::string& root);

    // The file for a request path or empty. Throws
    // FilesUnavailable when it may be there but cannot be opened now.
    std::optional<StaticFile> find(std::string_view path) const;

    // The same bytes with each of its references to the pages' files (src
    // and href of a page, the imports of a module and the files it names by
    // new URL('...', import.meta.url)) carrying that file's
    // version; find(path) gives the version for a path. Only references to
    // a file a page loads, never to a page, another site, a query or a
    // fragment, are changed.
    static std::string withVersions(std::string_view text, bool page, std::string_view folder,
                                    const std::function<std::string(const std::string& path)>& versionOf);

    // The file a request path names, relative to the root ("/" is
    // "take/index.html"), or empty for a path no file can have.
    static std::optional<std::string> fileFor(std::string_view path);

    // The Content-Type for a file name, or empty for a type not served.
    static std::string_view contentType(std::string_view name) noexcept;

    // Whether an If-None-Match value names tag (weak comparison, "*" included).
    static bool matches(std::string_view ifNoneMatch, std::string_view tag) noexcept;
    // Whether an Accept-Encoding value accepts gzip.
    static bool acceptsGzip(std::string_view acceptEncoding) noexcept;

private:
    struct Cached;
    // depth: how many files deep the versions of references are looked up.
    std::optional<StaticFile> find(std::string_view path, int depth) const;
    std::string root_;  // real path, without a trailing slash
    mutable std::mutex cacheMutex_;
    mutable std::unordered_map<std::string, std::shared_ptr<const Cached>> cache_;  // by real path
};

}  // namespace qvox::server
