// The PC stand-ins: two video pages whose exchange the incremental scroll
// relies on, keys and wheel as joystick buttons, the caption's word of a
// saved bookmark, and the register file.
#include "device/registers.h"
#include "display/layout.h"
#include "display/renderer.h"
#include "display/view.h"
#include "platform/buttons.h"
#include "platform/platform.h"
#include "support/events.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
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
    SDL_Rect all = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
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
        EXPECT_EQ(window->w, SCREEN_WIDTH * scale) << setting;
        EXPECT_EQ(window->h, SCREEN_HEIGHT * scale) << setting;
        // one pixel per row and column, each its own colour
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            for (int x = 0; x < SCREEN_WIDTH; x++)
                static_cast<uint16_t*>(scaled->pixels)[y * SCREEN_WIDTH + x] =
                    uint16_t(y * SCREEN_WIDTH + x);
        video_flip(scaled);
        bool exact = true;
        for (int y = 0; y < SCREEN_HEIGHT * scale; y++) {
            const uint16_t* row = reinterpret_cast<const uint16_t*>(
                static_cast<const uint8_t*>(window->pixels) + y * window->pitch);
            for (int x = 0; x < SCREEN_WIDTH * scale; x++)
                exact &= row[x] == uint16_t(y / scale * SCREEN_WIDTH + x / scale);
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
    for (auto [height, offset] :
         {std::pair{14, 0}, {9, 0}, {23, 0}, {14, 1}, {14, 5}, {14, 13}, {9, 4}}) {
        reset_reader();
        load_five_pixel_font(height);
        std::string text;
        for (int k = 0; k < 400; k++)
            text += std::string(size_t(random() % 50), char('!' + k % 90)) + (k % 3 ? " " : "\n");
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

constexpr int UNCHANGED = -1, QUIT = -2;

TEST(Controls, KeysAndWheelBecomeJoystickButtons)
{
    start_video();
    const struct {
        const char* name;
        SDL_Event pushed;
        int becomes;  // a button of joystick 0, or UNCHANGED, or QUIT
    } cases[] = {
        {"Up", key_event(SDLK_UP), BUTTON_LINE_BACK},
        {"Left", key_event(SDLK_LEFT), BUTTON_PAGE_BACK},
        {"Page Up", key_event(SDLK_PAGEUP), BUTTON_PAGE_BACK},
        {"Down", key_event(SDLK_DOWN), BUTTON_LINE_FORWARD},
        {"Right", key_event(SDLK_RIGHT), BUTTON_PAGE_FORWARD},
        {"Page Down", key_event(SDLK_PAGEDOWN), BUTTON_PAGE_FORWARD},
        {"Space", key_event(SDLK_SPACE), BUTTON_PAGE_FORWARD},
        {"Return", key_event(SDLK_RETURN), BUTTON_OPEN_ENTRY},
        {"keypad Enter", key_event(SDLK_KP_ENTER), BUTTON_OPEN_ENTRY},
        {"B", key_event(SDLK_b), BUTTON_BOOKMARK},
        {"wheel up", mouse_event(SDL_BUTTON_WHEELUP), BUTTON_LINE_BACK},
        {"wheel down", mouse_event(SDL_BUTTON_WHEELDOWN), BUTTON_LINE_FORWARD},
        {"Escape", key_event(SDLK_ESCAPE), QUIT},
        {"Q", key_event(SDLK_q), QUIT},
        // other keys, key releases, other mouse buttons and a real joystick
        {"X", key_event(SDLK_x), UNCHANGED},
        {"Down released", key_event(SDLK_DOWN, SDL_KEYUP), UNCHANGED},
        {"left mouse button", mouse_event(SDL_BUTTON_LEFT), UNCHANGED},
        {"a joystick's axis", axis_event(1, -20000), UNCHANGED},
    };
    for (const auto& c : cases) {
        SDL_Event pushed = c.pushed;
        SDL_PushEvent(&pushed);
        const SDL_Event got = next_event();
        if (c.becomes == QUIT) {
            EXPECT_EQ(got.type, SDL_QUIT) << c.name;
        } else if (c.becomes == UNCHANGED) {
            EXPECT_EQ(memcmp(&got, &c.pushed, sizeof got), 0) << c.name;
        } else {
            EXPECT_EQ(got.type, SDL_JOYBUTTONDOWN) << c.name;
            EXPECT_EQ(got.jbutton.which, 0) << c.name;
            EXPECT_EQ(got.jbutton.button, c.becomes) << c.name;
            EXPECT_EQ(got.jbutton.state, SDL_PRESSED) << c.name;
        }
    }
}

// The window's caption, as SDL holds it.
std::string caption()
{
    char* title = nullptr;
    SDL_WM_GetCaption(&title, nullptr);
    return title ? title : "";
}

TEST(Caption, ASavedBookmarkShowsUntilTheNextCommand)
{
    start_video();
    const struct {
        const char* name;
        SDL_Event pushed;
        bool command;
    } cases[] = {
        {"Down", key_event(SDLK_DOWN), true},
        {"B again", key_event(SDLK_b), true},
        {"wheel down", mouse_event(SDL_BUTTON_WHEELDOWN), true},
        {"a joystick's button", button_event(BUTTON_PAGE_BACK), true},
        {"a joystick's axis", axis_event(0, 20000), true},
        {"X, which does nothing", key_event(SDLK_x), false},
        {"Down released", key_event(SDLK_DOWN, SDL_KEYUP), false},
        {"left mouse button", mouse_event(SDL_BUTTON_LEFT), false},
    };
    temp_dir dir;
    scoped_cwd in(dir.path);
    video_title(".");
    const std::string title = "reader: " + dir.path;
    EXPECT_EQ(caption(), title);
    for (const auto& c : cases) {
        video_bookmark_saved("welcome.txt");
        EXPECT_EQ(caption(), "welcome.txt: bookmark saved");
        SDL_Event pushed = c.pushed;
        SDL_PushEvent(&pushed);
        next_event();
        EXPECT_EQ(caption(), c.command ? title : "welcome.txt: bookmark saved") << c.name;
    }
    // a new text shown is named whatever the caption said
    video_bookmark_saved("welcome.txt");
    video_title(".");
    EXPECT_EQ(caption(), title);
}

TEST(RegisterFile, OnlyAWholeBlockIsMapped)
{
    temp_dir dir;
    const std::string file = dir / "registers";
    struct {
        const char* name;
        long size;  // -1: no file
        bool mapped;
    } cases[] = {{"64 KiB", 65536, true},
                 {"larger", 70000, true},
                 {"too short", 65535, false},
                 {"empty", 0, false},
                 {"missing", -1, false}};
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
            reader.device_regs16[CPU_PLL / 2] = 0xBEEF;
            EXPECT_EQ(uint8_t(read_file(file)[CPU_PLL]), 0xEF);
        }
        // the mapping and its descriptor go with the state's release
        release_device();
        EXPECT_EQ(reader.device_regs16, nullptr) << c.name;
    }
    reset_reader();
    unsetenv("READER_REGISTERS");
    device_open();
    EXPECT_EQ(reader.device_regs16, nullptr);
    EXPECT_EQ(reader.device_fd, -1);
}

}  // namespace
