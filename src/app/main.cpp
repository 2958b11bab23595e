// reader: shows a text file, or lists the working directory for one, on
// the handheld's 320 x 240 screen. Every end of the process has status 0.
//
// The flow to follow: start_up (app/startup.cpp) sets up SDL, the register
// block, the font and the bookmarks file, then shows the first text with
// open_document or list_directory (documents/). Either leaves its bytes in
// text_buffer and calls layout_text (display/layout.cpp), which breaks them
// into line_table and has draw_view (display/renderer.cpp) paint both video
// pages. Then the event loop (app/event_loop.cpp) waits: a button becomes
// scroll_by (display/view.cpp), which moves scroll_y and calls draw_view to
// move the old picture, paint the band it exposed and flip the pages.
#include "app/event_loop.h"
#include "app/startup.h"

int main(int argc, char** argv)
{
    start_up(argc, argv);
    return run_event_loop();
}
