/*
 * Turns signals and a window close into one flag that long loops read through poll(). onSignal
 * runs in signal context and touches only sig_atomic_t and lock-free state, while the pump and its
 * timer belong to the polling thread. The first request fixes the signal number until clear().
 */
#include "KStopFlag.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <unistd.h>

namespace
{
volatile sig_atomic_t s_requested = 0;
volatile sig_atomic_t s_signal = 0;
// Monotonic time of the first signal in milliseconds, 0 before it (lock-free, so a handler may
// read and write it).
std::atomic<long long> s_firstSignal{0};
static_assert(std::atomic<long long>::is_always_lock_free, "the signal handler needs a lock-free time");
void (*s_pump)() = nullptr;
long long s_lastPump = 0;

const long long PUMP_INTERVAL_MS = 50;
const long long SECOND_SIGNAL_WINDOW_MS = 2000;

long long nowMilliseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void onSignal(int signal)
{
    // clock_gettime is async-signal-safe.
    long long now = nowMilliseconds() + 1;
    long long first = s_firstSignal.load();
    // With the first signal at 5000, a second at 7000 still exits (2000 <= 2000), SIGINT giving
    // 128 + 2 = 130. _exit skips the atexit handlers, which must not run in a signal handler.
    if (first != 0 && now - first <= SECOND_SIGNAL_WINDOW_MS)
        _exit(128 + signal);
    if (first == 0)
        s_firstSignal.store(now);
    KStopFlag::request(signal);
}
}

void KStopFlag::request(int signal)
{
    // Stored before the flag, so a reader that sees the flag sees its signal.
    if (!s_requested)
        s_signal = signal;
    s_requested = 1;
}

bool KStopFlag::isRequested()
{
    return s_requested != 0;
}

int KStopFlag::getSignal()
{
    return s_requested ? (int)s_signal : 0;
}

int KStopFlag::getExitStatus()
{
    int signal = getSignal();
    return signal ? 128 + signal : 0;
}

void KStopFlag::clear()
{
    s_requested = 0;
    s_signal = 0;
    s_firstSignal.store(0);
}

void KStopFlag::installSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking wait returns so its loop can look at the flag.
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void KStopFlag::setEventPump(void (*pump)())
{
    s_pump = pump;
}

bool KStopFlag::poll()
{
    if (s_pump)
    {
        long long now = nowMilliseconds();
        if (now - s_lastPump >= PUMP_INTERVAL_MS)
        {
            // Set before the call, so a pump that itself calls poll() does not recurse at once.
            s_lastPump = now;
            s_pump();
        }
    }
    return isRequested();
}
