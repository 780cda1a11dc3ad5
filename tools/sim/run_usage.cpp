/*
 * Holds the help text for a full run of the program: what it runs, the report's closing lines, the
 * options and the exit codes.
 */
#include "tools/sim/commands.h"

namespace zp::simtool {

// Returns one string literal with static storage, so a caller may keep the pointer; the report
// lines and exit codes it promises must match what the run code prints and returns, so a change
// there needs a change here too.
const char* RunUsage() {
    // Adjacent literals join into one string at compile time; option descriptions start at the
    // same column, so a new option should be padded to match.
    return "Without a command, runs the whole program on the simulated sensor: start-up with the\n"
           "scenario's answers to its dialogs and messages, alignment, gain finding and tracking\n"
           "along the pen's path, then exit; prints a report whose last lines are\n"
           "  grade G\n"
           "  pointer_error_px mean M p95 P max X\n"
           "  frames delivered D handled H dropped R\n"
           "  track_us median U p99 V\n"
           "A scenario with sessions runs the program again for each, on the data folder the\n"
           "runs before left, and reports each run; the last lines are then the last run's.\n"
           "SCENARIO defaults to scenarios/default.json beside the program.\n"
           "  --report FILE.json        also write the report as JSON\n"
           "  --plot FILE.png           draw the screen, the pen's true path and the pointer\n"
           "  --gui                     show the windows (default: off-screen)\n"
           "  --pointer recorder|xtest  xtest also moves the X server's pointer and reads it back\n"
           "                            (x_pointer_error_px in the JSON report)\n"
           "  --pen-area X,Y,W,H        with xtest: the desktop lands on that rectangle of the X\n"
           "                            screen, and the pointer is read back there\n"
           "  --monitor NAME            with --gui: that monitor is the pen screen, chosen as the\n"
           "                            program chooses (the primary one when none has the name)\n"
           "  --scale FACTOR            run the program's screens scaled by FACTOR (Qt's\n"
           "                            QT_SCALE_FACTOR, e.g. 1.5); it still works in device pixels\n"
           "  --screenshots DIR         save the program's screen as DIR/NN-NAME.png for each mode\n"
           "                            and workflow step it passes through\n"
           "  --duration SECONDS        the length of each run, in place of the scenario's\n"
           "  --soak                    keep no per-move or per-frame records (a long run's\n"
           "                            memory is then the program's; no p95 or frame times)\n"
           "Exit codes of a run: 0 the scenario's expectations hold, 1 one failed (named in the\n"
           "report), 2 bad usage or a bad scenario.\n";
}

}  // namespace zp::simtool
