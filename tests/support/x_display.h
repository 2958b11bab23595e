// A real X server for the tests that look at a window: one Xvfb for the
// whole test program, and what it shows read back with xwd, in the
// screen's 5-6-5.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// ":N" once the server serves; register it with AddGlobalTestEnvironment.
extern std::string display;

struct x_server : ::testing::Environment {
    pid_t pid = -1;
    int ready = -1;  // Xvfb writes its display number here once it serves
    void SetUp() override;
    void TearDown() override;
};

// Runs a shell command against the server and gives its standard output.
std::string x_shell(const std::string& command);

// The top-left width x height of the screen, whatever depth it has; empty
// when it could not be read.
std::vector<uint16_t> screenshot(int width, int height);

// Waits until the top-left of the screen shows picture, width pixels wide;
// how many pixels differ at the end.
size_t differences_after_waiting(const std::vector<uint16_t>& picture, int width,
                                 std::chrono::seconds patience = std::chrono::seconds(15));

// A screen-sized picture enlarged scale times by repeating pixels, as the
// PC's window shows it.
std::vector<uint16_t> enlarged(const std::vector<uint16_t>& page, int scale);
