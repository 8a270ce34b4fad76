// One copy of the program's save, for the concurrency benchmark
// (concurrent_append.sh): appends one record to a results file through the
// engine, optionally at a given wall-clock moment so that many copies start
// together. Prints "saved", "absent" or the error message; exits 0 when saved.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/errors.h"
#include "engine/results_file.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RESULTS_FILE RECORD [START_AT_EPOCH_MS [LOCK_WAIT_MS]]\n", argv[0]);
        return 2;
    }
    if (argc > 3) {
        const std::chrono::system_clock::time_point at{std::chrono::milliseconds(std::atoll(argv[3]))};
        std::this_thread::sleep_until(at);
    }
    const auto wait = argc > 4 ? std::chrono::milliseconds(std::atoll(argv[4])) : qvox::kResultsLockWait;
    try {
        const bool saved = qvox::appendResultLine(argv[1], argv[2], wait);
        std::puts(saved ? "saved" : "absent");
        return saved ? 0 : 1;
    } catch (const qvox::EInOutError& e) {
        std::puts(e.what());
        return 1;
    }
}
