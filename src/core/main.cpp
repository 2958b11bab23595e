// reader: shows a text file, or lists the working directory for one, on
// the handheld's 320 x 240 screen. Every end of the process has status 0.
#include "core/event_loop.h"
#include "core/startup.h"

int main(int argc, char** argv)
{
    start_up(argc, argv);
    return run_event_loop();
}
