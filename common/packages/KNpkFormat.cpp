#include "KNpkFormat.h"

namespace npk {

namespace {
// Package work runs on one thread (the user interface's), like the rest of the engine.
int g_lastError = kSuccess;
} // namespace

int getLastError()
{
    return g_lastError;
}

int fail(int code)
{
    g_lastError = code;
    return code;
}

} // namespace npk
