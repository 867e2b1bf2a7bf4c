// Cold start of korvane-editor to its first drawn frame, against the limit: a bare FLTK
// Fl_Gl_Window program (this benchmark itself, started with --bare-window) to its first frame.
// Each start is a fresh process; both report "first frame drawn" on standard output after a
// glFinish, and the time from spawn to that line is measured. The editor comes from the build
// tree's bin/ (it is built with the benchmarks). Needs an X display: bench/run.sh runs it under
// Xvfb when there is none.
#include <benchmark/benchmark.h>

#include "BenchProcess.h"
#include "BenchSupport.h"

#include <epoxy/gl.h>

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kbench::median;

class BareWindow : public Fl_Gl_Window
{
public:
    BareWindow() : Fl_Gl_Window(918, 624, "bare") { mode(FL_RGB | FL_ALPHA | FL_DOUBLE | FL_DEPTH | FL_STENCIL); }
    void draw() override
    {
        glClearColor(0.18f, 0.32f, 0.45f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        if (!m_reported)
        {
            m_reported = true;
            printf("first frame drawn\n");
            fflush(stdout);
        }
    }

private:
    bool m_reported = false;
};

using kbench::selfDirectory;
using kbench::timeToFirstFrame;

void BM_ColdStartToFirstFrame(benchmark::State& state)
{
    std::string dir = selfDirectory();
    std::string editor = dir + "/../bin/korvane-editor";
    std::string self = dir + "/bench_coldstart";
    if (access(editor.c_str(), X_OK) != 0)
    {
        state.SkipWithError(("no editor program at " + editor).c_str());
        return;
    }
    // The editor is killed after its first frame, before it can remove its undo directory:
    // give it a temporary directory of the benchmark's own and remove that afterwards.
    char tmpTemplate[] = "/tmp/korvane-coldstart-XXXXXX";
    const char* scratch = mkdtemp(tmpTemplate);
    std::string oldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    if (scratch)
        setenv("TMPDIR", scratch, 1);
    std::vector<double> editorTimes, limitTimes;
    for (auto _ : state)
    {
        double bare = timeToFirstFrame({self, "--bare-window"});
        double full = timeToFirstFrame({editor});
        if (bare < 0 || full < 0)
        {
            state.SkipWithError("a program did not draw its first frame");
            return;
        }
        limitTimes.push_back(bare);
        editorTimes.push_back(full);
        state.SetIterationTime(full);
    }
    if (scratch)
    {
        std::error_code error;
        std::filesystem::remove_all(scratch, error);
        if (oldTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", oldTmp.c_str(), 1);
    }
    double limit = median(limitTimes);
    state.counters["ratio"] = limit > 0.0 ? median(editorTimes) / limit : 0.0;
    state.counters["goal"] = 2.0;
    state.counters["limit_ms"] = limit * 1e3;
}

} // namespace

BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0)
    {
        BareWindow window;
        window.show();
        return Fl::run();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
