// The event loop: the command table, the axis rule, the gating of opening
// an entry and saving a bookmark by mode, the quit event, and the clamps of scroll_by.
#include "app/event_loop.h"

#include "display/view.h"

#include "display/layout.h"
#include "display/metrics.h"
#include "platform/buttons.h"
#include "support/events.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// A page of the five-pixel font: the whole lines of 14 rows the text area holds.
constexpr uint32_t PAGE = TEXT_ROWS / 14 * 14;

class EventLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_video();
        reset_reader();
        load_five_pixel_font();  // font_height 14, page_step PAGE
        std::string text;
        for (int k = 0; k < 100; k++)
            text += "line\n";
        set_text(text.substr(0, text.size() - 1));  // 100 lines
        reader.scroll_y = 0;
        layout_text();
        reader.reader_mode = MODE_READING;
    }

    // Handles the event from scroll_y `from`; redrew tells whether the
    // renderer ran (it hands the front position on to the back).
    uint32_t after(const SDL_Event& event, uint32_t from, bool* redrew = nullptr)
    {
        reader.scroll_y = from;
        reader.back_buffer_y = from;
        reader.front_buffer_y = 0xDEAD;
        handle_event(event);
        if (redrew)
            *redrew = reader.back_buffer_y == 0xDEAD;
        return reader.scroll_y;
    }
};

// The buttons by their numbers on the handheld: the one place that spells
// them out, the check of the names in platform/buttons.h.
TEST_F(EventLoop, CommandTable)
{
    const uint32_t middle = 700;
    const std::pair<int, uint32_t> cases[] = {
        {0, middle - 14}, {2, middle - PAGE}, {4, middle + 14}, {6, middle + PAGE},
        {1, middle},      {3, middle},        {5, middle},      {7, middle},
        {12, middle},     {15, middle},       {18, middle},     {255, middle},
    };
    for (auto [number, expected] : cases) {
        bool redrew;
        EXPECT_EQ(after(button_event(Uint8(number)), middle, &redrew), expected) << number;
        EXPECT_EQ(redrew, expected != middle) << number;
    }
    // releases do nothing
    bool redrew;
    EXPECT_EQ(after(button_event(4, SDL_JOYBUTTONUP), middle, &redrew), middle);
    EXPECT_FALSE(redrew);
}

TEST_F(EventLoop, AxisRule)
{
    const uint32_t middle = 700;
    const std::tuple<int, int, uint32_t> cases[] = {
        {0, 10000, middle},         {0, -10000, middle},
        {1, 10000, middle},         {0, 10001, middle + PAGE},
        {0, -10001, middle - PAGE}, {1, 10001, middle + 14},
        {1, -10001, middle - 14},   {7, 32767, middle + 14},
        {2, -32768, middle - 14},   {0, 0, middle},
    };
    for (auto [number, value, expected] : cases)
        EXPECT_EQ(after(axis_event(Uint8(number), Sint16(value)), middle), expected)
            << number << " " << value;
}

TEST_F(EventLoop, ScrollClamps)
{
    const uint32_t limit = 14 * 99;
    ASSERT_EQ(scroll_limit(), limit);
    const std::tuple<const char*, uint32_t, uint8_t, uint32_t> cases[] = {
        {"line back at 0", 0, BUTTON_LINE_BACK, 0},
        {"line back below a line", 5, BUTTON_LINE_BACK, 0},
        {"page back near the top", 100, BUTTON_PAGE_BACK, 0},
        {"page forward near the end", limit - 20, BUTTON_PAGE_FORWARD, limit},
        {"line forward at the end", limit, BUTTON_LINE_FORWARD, limit},
        {"beyond the end, line back", limit + 100, BUTTON_LINE_BACK, limit},
        {"beyond the end, page back ends below", limit + 100, BUTTON_PAGE_BACK, limit + 100 - PAGE},
        {"beyond the end, forward", limit + 100, BUTTON_LINE_FORWARD, limit},
        // a bookmark of -1, as %d wrote 4294967295: forward must not wrap
        {"at 2^32 - 1, line forward", 4294967295u, BUTTON_LINE_FORWARD, limit},
        {"near 2^32, page forward", 4294967295u - 100, BUTTON_PAGE_FORWARD, limit},
        {"at 2^32 - 1, page back", 4294967295u, BUTTON_PAGE_BACK, limit},
    };
    for (auto [name, from, number, expected] : cases) {
        bool redrew;
        EXPECT_EQ(after(button_event(number), from, &redrew), expected) << name;
        EXPECT_TRUE(redrew) << name << ": every command redraws";
    }

    set_text("one line");
    layout_text();
    EXPECT_EQ(scroll_limit(), 0u);
    for (uint8_t number :
         {BUTTON_LINE_BACK, BUTTON_PAGE_BACK, BUTTON_LINE_FORWARD, BUTTON_PAGE_FORWARD})
        EXPECT_EQ(after(button_event(number), 0), 0u) << int(number);
}

TEST_F(EventLoop, OpenEntryAndBookmarkFollowTheMode)
{
    temp_dir dir;
    write_file(dir / "bookmarks", "");
    write_file(dir / "only.txt", "text");
    scoped_cwd in(dir.path);
    install_bookmarks(fopen("bookmarks", "r+"));
    ASSERT_NE(reader.bookmarks_file, nullptr);
    strcpy(reader.document_name, "doc.txt");

    // reading: opening an entry does nothing, a bookmark is saved
    const char* text = reader.text_buffer;
    handle_event(button_event(BUTTON_OPEN_ENTRY));
    EXPECT_EQ(reader.text_buffer, text);
    EXPECT_EQ(reader.reader_mode, MODE_READING);
    reader.scroll_y = 42;
    handle_event(button_event(BUTTON_BOOKMARK));
    EXPECT_EQ(read_file(dir / "bookmarks"), "doc.txt/42\n");

    // browsing: a bookmark is not saved, the entry at the top opens
    reader.reader_mode = MODE_BROWSING;
    handle_event(button_event(BUTTON_BOOKMARK));
    EXPECT_EQ(read_file(dir / "bookmarks"), "doc.txt/42\n");
    set_text("only.txt");
    layout_text();
    reader.scroll_y = 0;
    handle_event(button_event(BUTTON_OPEN_ENTRY));
    EXPECT_EQ(reader.reader_mode, MODE_READING);
    EXPECT_STREQ(reader.document_name, "only.txt");
    EXPECT_STREQ(reader.text_buffer, "text");
    release_bookmarks();
}

TEST_F(EventLoop, QuitEndsTheProcessWithStatusZero)
{
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    EXPECT_EXIT(handle_event(quit), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
