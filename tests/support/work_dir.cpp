#include "tests/support/work_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

namespace qvox::testing {

namespace fs = std::filesystem;

namespace {

// Gives the owner full rights on every directory below path (links are not
// followed), so that remove_all can empty them.
void openUp(const fs::path& path) {
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        if (ignored) break;
    }
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qvox-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A directory opened up may reveal more directories below it.
    for (int pass = 0; pass < 8 && fs::exists(path_, ignored); ++pass) {
        openUp(path_);
        fs::remove_all(path_, ignored);
    }
}

ScopedWorkDir::ScopedWorkDir() : previous_(fs::current_path()) {
    fs::current_path(dir_.path());
}

ScopedWorkDir::~ScopedWorkDir() {
    // Back first: the directory cannot be removed while a test may have made
    // it unreadable, and the next test must not start in it.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

}  // namespace qvox::testing
