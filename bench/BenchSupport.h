// Helpers every benchmark uses to compare its code with a limit measured in the same run:
// wall-clock time of one call, and the median of the times of one side.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace kbench {

// Seconds the call of f takes.
template <typename F> double seconds(F&& f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 0 for no values.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace kbench
