// Where the real KorvanePlayer program built beside the tests is; the tests run it with
// ktest::runChild (on the test's X display, SDL on X11 and OpenAL on its null device).
#pragma once

#include "ChildProcess.h"

#include <string>

// The player built beside the tests.
std::string playerPath();
