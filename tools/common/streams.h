// The three standard streams a tool starts with. One the tool was started
// without (2>&-, >&-) would be taken by the next file it opens, its output
// among them, and what it writes to that stream would land in the file.
#pragma once

// Puts /dev/null on each of descriptors 0 to 2 that is closed, before
// anything else is opened; fails when it cannot.
void open_standard_streams();
