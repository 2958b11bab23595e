// The built reader in a real X window under Xvfb, driven by real key
// presses (xdotool) and read back from the X server (xwd): every picture
// must equal the reader's own full redraw of the same view, enlarged as the
// window shows it; its caption names what is shown, or a bookmark saved.
#include "display/font.h"
#include "display/renderer.h"
#include "display/view.h"
#include "documents/browser.h"
#include "documents/document.h"
#include "platform/platform.h"
#include "support/process_support.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int SCALE = 2;
constexpr int WINDOW_W = SCREEN_WIDTH * SCALE;

const auto* registered = ::testing::AddGlobalTestEnvironment(new x_server);

// What the test process itself shows, enlarged as the window does.
std::vector<uint16_t> expected_window() { return enlarged(shown_picture(), SCALE); }

size_t differences_after_waiting(const std::vector<uint16_t>& picture)
{
    return ::differences_after_waiting(picture, WINDOW_W);
}

// Real key presses (XTEST). With no window manager the keyboard follows the
// pointer, so the pointer goes over the window first; aiming the keys at a
// window instead loses them after an earlier reader's window has gone.
void press(const std::string& keys) { x_shell("xdotool mousemove 100 100 key --delay 30 " + keys); }

class Window : public ::testing::Test {
protected:
    program_folder folder;

    void SetUp() override
    {
        ASSERT_FALSE(display.empty());
        for (const char* name : {"font.bmp", "bookmarks"})
            write_file(folder.dir / name, read_file(std::string(READER_PROGRAM_DIR) + "/" + name));
        start_video();
        reset_reader();
        scoped_cwd in(folder.dir.path);
        load_font();
    }
    void TearDown() override
    {
        for (pid_t child : children)
            if (kill(child, SIGKILL) == 0)
                waitpid(child, nullptr, 0);
        release_bookmarks();
    }

    std::vector<pid_t> children;

    pid_t start(const std::string& dir, std::vector<std::string> args)
    {
        children.push_back(
            launch(folder.binary, {dir,
                                   std::move(args),
                                   {{"DISPLAY", display},
                                    {"SDL_VIDEODRIVER", ""},
                                    {"READER_SCALE", std::to_string(SCALE)},
                                    {"READER_REGISTERS", ""},
                                    {"LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS}},
                                   false}));
        return children.back();
    }

    void end(pid_t child, const char* key = "Escape")
    {
        press(key);
        EXPECT_EQ(wait_exit(child), 0);
    }
};

std::string prose()
{
    std::string text;
    for (int k = 0; k < 12; k++)
        text += "Paragraph " + std::to_string(k) +
                ". The keeper climbed the ninety-one steps of the tower with a lamp in "
                "one hand and a book in the other, as he had done for thirty years, and at the "
                "top he sat down by the great lens.\n\n";
    return text;
}

// The caption of the reader's window: the one whose caption matches
// pattern, by default the caption that names what is shown.
std::string caption(const std::string& pattern = "^reader: ")
{
    std::string name = x_shell("xdotool search --name '" + pattern + "' getwindowname");
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// Waits until the window's caption, found by pattern, is expected; the
// caption it has at the end.
std::string caption_after_waiting(const std::string& pattern, const std::string& expected)
{
    std::string now = caption(pattern);
    for (auto until = std::chrono::steady_clock::now() + 10s;
         now != expected && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(20ms))
        now = caption(pattern);
    return now;
}

TEST_F(Window, FirstPageIsTheReadersOwnFullRedraw)
{
    write_file(folder.dir / "doc.txt", prose());
    const pid_t child = start(folder.dir.path, {"doc.txt"});
    open_document((folder.dir / "doc.txt").c_str());
    EXPECT_EQ(differences_after_waiting(expected_window()), 0u);
    EXPECT_EQ(caption(), "reader: " + (folder.dir / "doc.txt"));
    end(child);
}

TEST_F(Window, ScrollingShowsAFullRedrawOfWhereItLands)
{
    write_file(folder.dir / "doc.txt", prose());
    const pid_t child = start(folder.dir.path, {"doc.txt"});
    open_document((folder.dir / "doc.txt").c_str());
    ASSERT_EQ(differences_after_waiting(expected_window()), 0u);

    // Each key as the button it stands for, back and forth, past the start.
    const std::pair<const char*, int32_t> keys[] = {
        {"Down", reader.font_height}, {"Down", reader.font_height}, {"Next", reader.page_step},
        {"Up", -reader.font_height},  {"Right", reader.page_step},  {"space", reader.page_step},
        {"Prior", -reader.page_step}, {"Left", -reader.page_step},  {"Left", -reader.page_step},
        {"Left", -reader.page_step},  {"Down", reader.font_height}, {"Next", reader.page_step},
    };
    std::string sequence;
    for (auto [key, delta] : keys) {
        sequence += std::string(key) + " ";
        scroll_by(delta);
    }
    draw_view(true);
    press(sequence);
    EXPECT_EQ(differences_after_waiting(expected_window()), 0u) << "at " << reader.scroll_y;
    end(child, "q");
}

// Brings the entry to the top in both readers and presses Return.
void choose(const std::string& entry)
{
    const std::string listing(reader.text_buffer, reader.text_length);
    const size_t at = ("\n" + listing + "\n").find("\n" + entry + "\n");
    ASSERT_NE(at, std::string::npos) << entry;
    uint32_t line = 0;
    while (line < reader.line_count && reader.line_table[line].start != at)
        line++;
    ASSERT_LT(line, reader.line_count) << entry << " begins no display line";
    std::string keys;
    for (uint32_t k = 0; k < line; k++)
        keys += "Down ";
    press(keys + "Return");
    reader.scroll_y = line * reader.font_height;
    open_selected_entry();
}

TEST_F(Window, ReturnEntersDirectoriesAndOpensFiles)
{
    const std::string books = folder.dir / "books";
    mkdir(books.c_str(), 0755);
    mkdir((books + "/shelf").c_str(), 0755);
    for (int k = 0; k < 5; k++)
        write_file(books + "/novel" + std::to_string(k) + ".txt", "novel");
    write_file(books + "/shelf/story.txt", prose());
    const pid_t child = start(books, {});

    scoped_cwd in(books);
    list_directory();
    ASSERT_EQ(differences_after_waiting(expected_window()), 0u) << "the listing";
    EXPECT_EQ(caption(), "reader: " + books);
    choose("shelf/");
    EXPECT_EQ(differences_after_waiting(expected_window()), 0u) << "the directory entered";
    EXPECT_EQ(caption(), "reader: " + books + "/shelf");
    choose("story.txt");
    ASSERT_EQ(reader.reader_mode, MODE_READING);
    EXPECT_EQ(differences_after_waiting(expected_window()), 0u) << "the file opened";
    end(child);
}

TEST_F(Window, BSavesABookmarkThatTheNextStartOpensAt)
{
    write_file(folder.dir / "doc.txt", prose());
    pid_t child = start(folder.dir.path, {"doc.txt"});
    open_document((folder.dir / "doc.txt").c_str());
    ASSERT_EQ(differences_after_waiting(expected_window()), 0u);
    press("Down Down Down b");
    const std::string expected_line = "doc.txt/" + std::to_string(3 * reader.font_height) + "\n";
    std::string saved;
    for (auto until = std::chrono::steady_clock::now() + 10s;
         saved != expected_line && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(20ms))
        saved = read_file(folder.dir / "bookmarks");
    EXPECT_EQ(saved, expected_line);
    // the caption says so, and nothing else does, until the next command
    scroll_by(3 * reader.font_height);
    EXPECT_EQ(caption_after_waiting("bookmark saved$", "doc.txt: bookmark saved"),
              "doc.txt: bookmark saved");
    EXPECT_EQ(differences_after_waiting(expected_window()), 0u);
    press("Down");
    EXPECT_EQ(caption_after_waiting("^reader: ", "reader: " + (folder.dir / "doc.txt")),
              "reader: " + (folder.dir / "doc.txt"));
    end(child);

    child = start(folder.dir.path, {"doc.txt"});
    install_bookmarks(fopen((folder.dir / "bookmarks").c_str(), "r+"));
    ASSERT_NE(reader.bookmarks_file, nullptr);
    open_document((folder.dir / "doc.txt").c_str());
    EXPECT_EQ(reader.scroll_y, 3u * reader.font_height);
    EXPECT_EQ(differences_after_waiting(expected_window()), 0u);
    end(child);
}

}  // namespace
