// Tests that change what a whole process may do (its user, its limits, its
// signals, its mounts) run that part in a child process.
#pragma once

#include <functional>
#include <string>

namespace qvox::testing {

// How a child ended, beyond the exit codes its body gives.
inline constexpr int kChildKilled = -1;       // ended by a signal (or could not be started)
inline constexpr int kChildCannotSetUp = 77;  // the body could not arrange its conditions
inline constexpr int kChildThrew = 78;        // the body ended by an exception

// Runs body in a forked child and returns its exit code, or kChildKilled.
int inChild(const std::function<int()>& body);

// Runs body in a forked child and returns the text it gave, or "<killed>"
// when it did not end normally, "<threw>" when it threw.
std::string inChildText(const std::function<std::string()>& body);

// Inside a child: drops root to the unprivileged user "nobody", since root
// reads and writes past every permission. True when the process is now
// unprivileged.
bool becomeUnprivileged();

}  // namespace qvox::testing
