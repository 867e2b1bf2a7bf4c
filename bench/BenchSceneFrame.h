// Timing whole frames of a scene drawn by a renderer, for the renderer benchmarks that compare
// a frame with a limit frame of the same run: one frame's seconds (viewport, clear, camera,
// drawScene, glFinish), the best of several after a first one, and the benchmark loop that
// reports the ratio to the limit. A GL context must be current (see BenchGLWindow.h).
#pragma once

#include <epoxy/gl.h>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "KOCamera.h"
#include "KRenderer.h"
#include "KRenderingContext.h"
#include "KScene.h"

#include <algorithm>

namespace kbench {

inline double drawFrame(KRenderingContext* context, KRenderer* renderer, KScene* scene, KOCamera* camera,
                        unsigned int width, unsigned int height)
{
    return seconds([&] {
        context->setViewport(0, 0, width, height);
        context->enableDepthTest();
        context->setDepthMask(true);
        context->clear(K_COLOR_BUFFER | K_DEPTH_BUFFER);
        camera->enable();
        renderer->drawScene(scene, camera);
        glFinish();
    });
}

// The best of frames calls of frame after one first call (buffers, shadow maps and queries are
// made on the first draw).
template <typename F> double bestFrame(int frames, F&& frame)
{
    frame();
    double best = 1e30;
    for (int i = 0; i < frames; ++i)
        best = std::min(best, frame());
    return best;
}

// The benchmark loop over frame (after one first call); reports ratio = best frame / limit
// seconds, the goal and the limit in milliseconds.
template <typename F> void runFramesAgainstLimit(benchmark::State& state, F&& frame, double limitSeconds, double goal)
{
    frame();
    double best = 1e30;
    for (auto _ : state)
    {
        double frameSeconds = frame();
        state.SetIterationTime(frameSeconds);
        best = std::min(best, frameSeconds);
    }
    state.counters["ratio"] = best / limitSeconds;
    state.counters["goal"] = goal;
    state.counters["limit_ms"] = limitSeconds * 1000.0;
}

} // namespace kbench
