// What the scene benchmarks that draw share: a GL window and context made current, the scene, its
// camera and renderer, one frame of them, and the benchmark loop that skips without a display.
// A benchmark derives from SceneBench, builds its scene after openWindow and measures its limit.
#pragma once

#include "BenchGLWindow.h"
#include "BenchSceneFrame.h"

#include <benchmark/benchmark.h>

#include "KEngine.h"
#include "KGLContext.h"
#include "KOCamera.h"
#include "KRenderer.h"
#include "KScene.h"

#include <memory>

namespace kbench {

struct SceneBench
{
    std::unique_ptr<GLWindow> window;
    std::unique_ptr<KGLContext> context;
    std::unique_ptr<KScene> scene = std::make_unique<KScene>();
    KOCamera* camera = nullptr;
    KRenderer* renderer = nullptr;
    unsigned int width = 0;
    unsigned int height = 0;

    // False when there is no display: the benchmark then skips.
    bool openWindow(unsigned int w, unsigned int h, const char* title)
    {
        width = w;
        height = h;
        window = GLWindow::open((int)w, (int)h, title);
        if (!window)
            return false;
        context = std::make_unique<KGLContext>();
        KEngine::getInstance()->setRenderingContext(context.get());
        return true;
    }

    // The benchmark object of type B, opened once per program (B::open() builds it); null when
    // it could not open (no display).
    template <typename B> static B* once()
    {
        static B* bench = [] {
            B* b = new B();
            return b->open() ? b : nullptr;
        }();
        return bench;
    }

    double frame() { return drawFrame(context.get(), renderer, scene.get(), camera, width, height); }
    double bestFrame(int frames)
    {
        return kbench::bestFrame(frames, [this] { return frame(); });
    }
};

// Runs bench's frames against limitSeconds with the goal; null bench (no display) skips.
inline void runSceneBench(benchmark::State& state, SceneBench* bench, double limitSeconds, double goal)
{
    if (!bench)
    {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    runFramesAgainstLimit(state, [bench] { return bench->frame(); }, limitSeconds, goal);
}

} // namespace kbench
