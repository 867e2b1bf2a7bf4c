// Cold start of korvane-editor to its first drawn frame, against the limit: a bare FLTK
// Fl_Gl_Window program (this benchmark itself, started with --bare-window) to its first frame.
// Each start is a fresh process; both report "first frame drawn" on standard output after a
// glFinish, and the time from spawn to that line is measured. The editor comes from the build
// tree's bin/ (it is built with the benchmarks). Needs an X display: bench/run.sh runs it under
// Xvfb when there is none.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <epoxy/gl.h>

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

std::string selfDirectory()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    std::string s(path);
    return s.substr(0, s.rfind('/'));
}

// Seconds from spawn to the "first frame drawn" line, or a negative value on failure.
double timeToFirstFrame(const std::vector<std::string>& argv)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    setenv("KORVANE_REPORT_FIRST_FRAME", "1", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);

    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0)
    {
        close(pipeFds[0]);
        return -1;
    }
    std::string out;
    double seconds = -1;
    char buffer[4096];
    while (true)
    {
        struct pollfd p = {pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            break;
        ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        out.append(buffer, (size_t)n);
        if (out.find("first frame drawn") != std::string::npos)
        {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(pipeFds[0]);
    return seconds;
}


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
