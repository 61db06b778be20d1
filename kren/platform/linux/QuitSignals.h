#pragma once

// The signals that ask the program to end (SIGTERM, what a desktop logout
// sends; SIGINT, a terminal's Ctrl+C; SIGHUP, a closed terminal) caught into
// a self-pipe, so that the toolkit's loop can end the game through the same
// path as the menu's quit: the settings saved, the connections closed, exit
// code 0. The handler only writes the signal's number to the pipe.
//
// Process-wide, as signal dispositions are. Install before any thread
// starts, so that a signal during start-up is kept for the loop instead of
// killing the process.
//
// Threads: `install` on the main thread; the handler on whichever thread
// the kernel picks; `take` on the thread that watches `readFd`.

namespace kren::platform::gnulinux {

class QuitSignals {
public:
    // Makes the pipe and catches the three signals; true when all of it
    // worked. A second call does nothing more and answers as the first did.
    static bool install();
    // The pipe's reading end (non-blocking), -1 before `install`.
    static int readFd();
    // Empties the pipe; the last signal caught, 0 when none was pending.
    static int take();
};

} // namespace kren::platform::gnulinux
