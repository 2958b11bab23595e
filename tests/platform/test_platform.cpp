// The PC stand-ins: two video pages whose exchange the incremental scroll
// relies on, keys and wheel as joystick buttons, and the register file.
#include "device/registers.h"
#include "display/layout.h"
#include "display/renderer.h"
#include "display/view.h"
#include "platform/platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <sys/mman.h>

namespace {

size_t picture_hash()
{
    const auto picture = shown_picture();
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(picture.data()), picture.size() * 2));
}

class Pages : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_video();
        reset_reader();
    }
};

TEST_F(Pages, FlipShowsThePageAndDrawsOnTheOther)
{
    SDL_Rect all = {0, 0, 320, 240};
    SDL_FillRect(reader.screen, &all, 0x1111);
    video_flip(reader.screen);
    EXPECT_EQ(shown_picture()[0], 0x1111);
    SDL_FillRect(reader.screen, &all, 0x2222);
    video_flip(reader.screen);
    EXPECT_EQ(shown_picture()[0], 0x2222);
    // the drawing page still holds the picture of two flips ago
    EXPECT_EQ(drawing_page()[0], 0x1111);
}

TEST_F(Pages, WindowShowsThePageScaled)
{
    const std::pair<const char*, int> settings[] = {
        {"1", 1}, {"3", 3}, {"8", 8}, {"0", 2}, {"9", 2}, {"12", 2}, {"x", 2}, {"", 2}, {"-1", 2}};
    SDL_Surface* page = reader.screen;
    for (auto [setting, scale] : settings) {
        setenv("READER_SCALE", setting, 1);
        SDL_Surface* scaled = video_set_mode();
        ASSERT_NE(scaled, nullptr);
        SDL_Surface* window = SDL_GetVideoSurface();
        EXPECT_EQ(window->w, 320 * scale) << setting;
        EXPECT_EQ(window->h, 240 * scale) << setting;
        // one pixel per row and column, each its own colour
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++)
                static_cast<uint16_t*>(scaled->pixels)[y * 320 + x] = uint16_t(y * 320 + x);
        video_flip(scaled);
        bool exact = true;
        for (int y = 0; y < 240 * scale; y++) {
            const uint16_t* row = reinterpret_cast<const uint16_t*>(
                static_cast<const uint8_t*>(window->pixels) + y * window->pitch);
            for (int x = 0; x < 320 * scale; x++)
                exact &= row[x] == uint16_t(y / scale * 320 + x / scale);
        }
        EXPECT_TRUE(exact) << setting;
        SDL_FreeSurface(scaled);
    }
    // back to a window of the page's own size; every page surface is a
    // view of the same two pages
    setenv("READER_SCALE", "1", 1);
    SDL_FreeSurface(video_set_mode());
    reader.screen = page;
}

TEST_F(Pages, RandomScrollingShowsWhatAFullRedrawShows)
{
    std::mt19937 random(7);
    // whole-line starts, and starts between lines (a bookmark made under
    // another font), which the clamps at both ends bring back to whole lines
    for (auto [height, offset] : {std::pair{14, 0}, {9, 0}, {23, 0}, {14, 1}, {14, 5}, {14, 13}, {9, 4}}) {
        reset_reader();
        load_five_pixel_font(height);
        std::string text;
        for (int k = 0; k < 400; k++)
            text += std::string(size_t(random() % 50), char('!' + k % 90)) +
                    (k % 3 ? " " : "\n");
        set_text(text);
        reader.scroll_y = uint32_t(height * 3 + offset);
        layout_text();
        const int32_t steps[] = {reader.font_height, -reader.font_height, reader.page_step,
                                 -reader.page_step};
        // The scrolling runs undisturbed; every picture it showed is checked
        // against a full redraw afterwards.
        std::vector<std::pair<uint32_t, size_t>> shown;
        for (int k = 0; k < 400; k++) {
            // runs in one direction reach both clamps now and then
            const int32_t step = steps[random() % 4];
            for (int n = int(random() % 4 ? 1 : random() % 20); n > 0; n--) {
                scroll_by(step);
                shown.emplace_back(reader.scroll_y, picture_hash());
            }
        }
        uint32_t clamps = 0;
        for (size_t k = 0; k < shown.size(); k++) {
            reader.scroll_y = shown[k].first;
            clamps += shown[k].first == 0 || shown[k].first == scroll_limit();
            draw_view(true);
            ASSERT_EQ(picture_hash(), shown[k].second)
                << "height " << height << " offset " << offset << " step " << k;
        }
        EXPECT_GT(clamps, 10u);
    }
}

SDL_Event next_event()
{
    SDL_Event event;
    EXPECT_EQ(wait_event(&event), 1);
    return event;
}

TEST(Controls, KeysAndWheelBecomeJoystickButtons)
{
    start_video();
    const std::pair<SDLKey, int> keys[] = {
        {SDLK_UP, 0},       {SDLK_LEFT, 2},      {SDLK_PAGEUP, 2},   {SDLK_DOWN, 4},
        {SDLK_RIGHT, 6},    {SDLK_PAGEDOWN, 6},  {SDLK_SPACE, 6},    {SDLK_RETURN, 13},
        {SDLK_KP_ENTER, 13}, {SDLK_b, 14},
    };
    for (auto [key, button] : keys) {
        SDL_Event press = {};
        press.type = SDL_KEYDOWN;
        press.key.keysym.sym = key;
        SDL_PushEvent(&press);
        const SDL_Event got = next_event();
        EXPECT_EQ(got.type, SDL_JOYBUTTONDOWN) << key;
        EXPECT_EQ(got.jbutton.which, 0);
        EXPECT_EQ(got.jbutton.button, button) << key;
    }
    for (auto [wheel, button] : {std::pair{SDL_BUTTON_WHEELUP, 0}, {SDL_BUTTON_WHEELDOWN, 4}}) {
        SDL_Event roll = {};
        roll.type = SDL_MOUSEBUTTONDOWN;
        roll.button.button = Uint8(wheel);
        SDL_PushEvent(&roll);
        const SDL_Event got = next_event();
        EXPECT_EQ(got.type, SDL_JOYBUTTONDOWN);
        EXPECT_EQ(got.jbutton.button, button);
    }
    for (SDLKey key : {SDLK_ESCAPE, SDLK_q}) {
        SDL_Event press = {};
        press.type = SDL_KEYDOWN;
        press.key.keysym.sym = key;
        SDL_PushEvent(&press);
        EXPECT_EQ(next_event().type, SDL_QUIT) << key;
    }
    // other keys, key releases and a real joystick pass unchanged
    SDL_Event other = {};
    other.type = SDL_KEYDOWN;
    other.key.keysym.sym = SDLK_x;
    SDL_PushEvent(&other);
    EXPECT_EQ(next_event().type, SDL_KEYDOWN);
    other.type = SDL_KEYUP;
    other.key.keysym.sym = SDLK_DOWN;
    SDL_PushEvent(&other);
    EXPECT_EQ(next_event().type, SDL_KEYUP);
    SDL_Event axis = {};
    axis.type = SDL_JOYAXISMOTION;
    axis.jaxis.axis = 1;
    axis.jaxis.value = -20000;
    SDL_PushEvent(&axis);
    const SDL_Event got = next_event();
    EXPECT_EQ(got.type, SDL_JOYAXISMOTION);
    EXPECT_EQ(got.jaxis.value, -20000);
}

TEST(RegisterFile, OnlyAWholeBlockIsMapped)
{
    temp_dir dir;
    const std::string file = dir / "registers";
    struct {
        const char* name;
        long size;  // -1: no file
        bool mapped;
    } cases[] = {{"64 KiB", 65536, true}, {"larger", 70000, true}, {"too short", 65535, false},
                 {"empty", 0, false},     {"missing", -1, false}};
    for (const auto& c : cases) {
        reset_reader();
        unlink(file.c_str());
        if (c.size >= 0) {
            write_file(file, "");
            ASSERT_EQ(truncate(file.c_str(), c.size), 0);
        }
        setenv("READER_REGISTERS", file.c_str(), 1);
        device_open();
        EXPECT_EQ(reader.device_regs16 != nullptr, c.mapped) << c.name;
        EXPECT_EQ(reader.device_regs32 != nullptr, c.mapped) << c.name;
        EXPECT_EQ(reader.device_fd != -1, c.mapped) << c.name;
        if (c.mapped) {
            // shared: a store reaches the file
            reader.device_regs16[0x910 / 2] = 0xBEEF;
            EXPECT_EQ(uint8_t(read_file(file)[0x910]), 0xEF);
            munmap(const_cast<uint16_t*>(reader.device_regs16), 65536);
            close(reader.device_fd);
        }
    }
    reset_reader();
    unsetenv("READER_REGISTERS");
    device_open();
    EXPECT_EQ(reader.device_regs16, nullptr);
    EXPECT_EQ(reader.device_fd, -1);
}

}  // namespace
