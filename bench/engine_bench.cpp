// Speed of the engine: a whole test from start to the built record, and the
// word file's load as the file grows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/test_run.h"
#include "engine/word_list.h"
#include "tests/support/bytes.h"
#include "tests/support/silent_window.h"
#include "tests/support/word_file.h"
#include "tests/support/work_dir.h"

namespace {

// A word file of `lines` lines in the shipped format, one item of each level a line.
std::string writeWordFile(int lines) {
    static const qvox::testing::TempDir dir;
    const std::string path = dir.file("words" + std::to_string(lines) + ".txt");
    qvox::testing::writeBytes(path, qvox::testing::numberedWordFile(lines));
    return path;
}

void BM_WholeTest(benchmark::State& state) {
    const qvox::RunPaths paths{writeWordFile(120), "/nonexistent/q_vox_dat.txt", "/nonexistent/q_vox_items.csv"};
    qvox::testing::SilentWindow window;
    int code = 0;
    for (auto _ : state) {
        qvox::TestRun run(window, paths);
        run.start(code++ % 10000, "English 10K", true);
        run.nextWord();
        for (int answer = 0; answer < 120; ++answer) (answer % 3 == 0) ? run.answerYes() : run.answerNo();
        benchmark::DoNotOptimize(run.result()->record.data());
    }
}
BENCHMARK(BM_WholeTest)->Unit(benchmark::kMicrosecond);

void BM_Load(benchmark::State& state) {
    const auto lines = static_cast<int>(state.range(0));
    const std::string path = writeWordFile(lines);
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        qvox::WordList list;
        list.load(path);
        benchmark::DoNotOptimize(list.lineAt(0).data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(lines);
}
BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
