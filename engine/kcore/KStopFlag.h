// KStopFlag: the process-wide request to stop the game, raised by SIGTERM or SIGINT (through the
// handlers installSignalHandlers puts in place) or by the game window's close. Whatever runs for
// long (a script's loop, the game loop around each draw) polls it and winds down: the script
// context raises a Lua error that ends the running script, the player then leaves its loop and
// exits with getExitStatus().
//
// Everything here is process-wide and lives for the whole process. request() may be called from a
// signal handler; the rest runs on the thread that drives the engine.
#pragma once

class KStopFlag
{
public:
    KStopFlag() = delete;

    // Async-signal-safe. signal 0 stands for the window's close; the first request decides the
    // exit status.
    static void request(int signal);
    static bool isRequested();
    // 0 when nothing was requested or the window was closed, else the signal's number.
    static int getSignal();
    // The status the process ends with after a stop: 0 for a close, 128 + signal for a signal.
    static int getExitStatus();
    // Forgets a request (a new game in the same process, tests).
    static void clear();

    // SIGTERM and SIGINT request a stop; a second one of them within 2 s of the first ends the
    // process at once with status 128 + signal (a frame stuck in the driver cannot poll).
    static void installSignalHandlers();

    // A function that takes the window system's pending events (so a close reaches request(0));
    // null for none. poll() runs it at most every 50 ms.
    static void setEventPump(void (*pump)());
    // Runs the event pump when its last run is 50 ms old or more; true when a stop is requested.
    static bool poll();
};
