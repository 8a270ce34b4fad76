// Private temporary directories for tests that need files, removed on every
// way out of the test, assertion failures included.
#pragma once

#include <filesystem>
#include <string>

namespace qvox::testing {

class TempDir {
public:
    TempDir();
    // Removes the directory and all it holds, even parts a test made
    // unreadable or unwritable.
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A temporary directory that is the working directory for its lifetime: the
// program's fixed relative paths (the word file, the results file) land in it.
// The old working directory comes back in the destructor.
class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

    const std::filesystem::path& path() const noexcept { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    std::filesystem::path previous_;
    TempDir dir_;
};

}  // namespace qvox::testing
