// The card's binary, run end to end under qemu-arm from a copy of
// reader.zip as it is, on its own screen and controls: the GP2X's
// /dev/fb0 and /dev/GPIO are files in qemu's prefix (support/card_run.h),
// and the buttons are pressed by writing the 4 bytes the device gives.
// Every frame it shows is compared, pixel for pixel, with what the PC
// build shows at scale 1 after the same presses, and every system call of
// every run is one that the firmware's Linux 2.4 has. Root's test runs
// the reader as nobody, who cannot open a real /dev/mem.
#include "app/event_loop.h"
#include "device/registers.h"
#include "display/font.h"
#include "documents/bookmarks.h"
#include "documents/browser.h"
#include "documents/document.h"
#include "platform/buttons.h"
#include "support/card_run.h"
#include "support/events.h"
#include "support/process_support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr uint32_t MASK_BEFORE = 0xCAFEF00D;
constexpr uint16_t INDICATOR_BEFORE = 0x5A5E;  // bit 2 set, among others

uint32_t bit(uint8_t button) { return uint32_t{1} << button; }

size_t differing_pixels(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t k = 0; k < a.size(); k++)
        count += a[k] != b[k];
    return count;
}

class Card : public ::testing::Test {
protected:
    card_devices devices;
    temp_dir unpacked;  // reader.zip as the user unzips it into game/
    std::string folder = unpacked / "reader";
    temp_dir model;  // the PC reader's bookmarks
    std::vector<std::unique_ptr<card_run>> runs;
    uint32_t held = 0;

    card_run& run() { return *runs.back(); }

    void SetUp() override
    {
        ASSERT_TRUE(devices.ready());
        chmod(unpacked.path.c_str(), 0755);
        command_output("cd " + unpacked.path + " && cmake -E tar xf " CARD_ZIP);
        ASSERT_EQ(access((folder + "/reader").c_str(), X_OK), 0) << "no reader in " CARD_ZIP;
        reset_registers();
        start_video();
        reset_reader();
        // the PC reader draws with the card's own font
        scoped_cwd in(folder);
        load_font();
    }

    void TearDown() override
    {
        for (const auto& r : runs) {
            const auto outside = not_in_linux_24(r->system_calls());
            EXPECT_TRUE(outside.empty()) << "calls Linux 2.4 lacks, the first: " << outside[0];
        }
        release_bookmarks();
    }

    // The registers a run may touch, as a device would have them.
    void reset_registers()
    {
        volatile uint16_t* regs16 = devices.block.regs16;
        regs16[CPU_PLL / 2] = 0;
        regs16[CLOCK_STATUS / 2] = 0;  // the PLL settles at once
        devices.block.regs32[INTERRUPT_MASK / 4] = MASK_BEFORE;
        regs16[INDICATOR / 2] = INDICATOR_BEFORE;
    }

    void expect_registers_after_a_run()
    {
        EXPECT_EQ(devices.block.regs16[CPU_PLL / 2], PLL_50_MHZ);
        EXPECT_EQ(devices.block.regs32[INTERRUPT_MASK / 4], MASK_BEFORE);
        EXPECT_EQ(devices.block.regs16[INDICATOR / 2], INDICATOR_BEFORE);
    }

    // A bookmarks file the card's reader may append to, and the same
    // records for the PC reader, which opens documents where it does.
    void add_bookmarks(const std::string& records)
    {
        write_file(folder + "/bookmarks", records);
        chmod((folder + "/bookmarks").c_str(), 0666);
        write_file(model / "bookmarks", records);
        scoped_cwd in(model.path);
        open_bookmarks();
    }

    // Starts the card's binary by its path in the card's folder, in
    // start_dir, as nobody when the test is root's; false, and a failure
    // that says why, when the stand-ins are not in place or the run's user
    // cannot reach what it needs.
    bool launch_card(const std::string& start_dir, const std::vector<std::string>& args)
    {
        const bool as_nobody = getuid() == 0;
        if (!devices.ready()) {
            ADD_FAILURE() << "the stand-ins in " << devices.dir.path
                          << " are not in place: not run";
            return false;
        }
        const std::string missing = unreachable({{QEMU_ARM, X_OK},
                                                 {folder + "/reader", R_OK | X_OK},
                                                 {devices.fb0, R_OK | W_OK},
                                                 {start_dir, R_OK | X_OK}},
                                                as_nobody);
        if (!missing.empty()) {
            ADD_FAILURE() << (as_nobody ? "nobody" : "this user") << " cannot reach " << missing
                          << ": not run (the run needs every folder on the way enterable)";
            return false;
        }
        devices.set_buttons(held);
        std::vector<std::string> qemu = {"-L", devices.dir.path, "-strace", folder + "/reader"};
        qemu.insert(qemu.end(), args.begin(), args.end());
        launch_options options = {
            start_dir, qemu, {{"SDL_VIDEODRIVER", ""}, {"DISPLAY", ""}}, as_nobody};
        runs.push_back(std::make_unique<card_run>());
        options.err_pipe = &run().log;
        run().pid = launch(QEMU_ARM, options);
        return true;
    }

    // Starts it and waits until it shows its first text and waits.
    void start(const std::string& start_dir, const std::vector<std::string>& args)
    {
        ASSERT_TRUE(launch_card(start_dir, args));
        ASSERT_TRUE(run().until_idle(60s)) << "the first text never came";
        run().stop();
    }

    // The buttons held change: the reader reads them and waits again.
    void set_held(uint32_t buttons)
    {
        held = buttons;
        devices.set_buttons(held);
        ASSERT_TRUE(run().resume(30s)) << "no wait after the buttons became " << held;
        run().stop();
    }

    void expect_frame_is_the_pcs(const std::string& when)
    {
        EXPECT_EQ(differing_pixels(devices.frame(), shown_picture()), 0u) << when;
    }

    // Presses and releases each button on the card and presses it on the
    // PC reader in this process, comparing the frames: the first text, then
    // the picture after each press.
    void expect_same_frames(const std::vector<uint8_t>& buttons, bool first = true)
    {
        if (first)
            expect_frame_is_the_pcs("the first text");
        for (size_t k = 0; k < buttons.size(); k++) {
            set_held(held | bit(buttons[k]));
            handle_event(button_event(buttons[k]));
            expect_frame_is_the_pcs("after press " + std::to_string(k) + ", button " +
                                    std::to_string(buttons[k]) + ", at " +
                                    std::to_string(reader.scroll_y));
            set_held(held & ~bit(buttons[k]));
        }
    }

    // Start, then Select while Start is held: the quit.
    void quit()
    {
        set_held(held | bit(BUTTON_START));
        held |= bit(BUTTON_SELECT);
        devices.set_buttons(held);
        EXPECT_EQ(run().end(30s), 0) << "Start and Select did not end it";
        expect_registers_after_a_run();
    }

    // How many listings it has read: each reads its directory to the end.
    size_t listings_read() const
    {
        const std::vector<std::string>& lines = runs.back()->lines;
        return size_t(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find(" getdents64(") != std::string::npos && l.ends_with(" = 0");
        }));
    }
};

std::string prose(int paragraphs = 12)
{
    std::string text;
    for (int k = 0; k < paragraphs; k++)
        text += "Paragraph " + std::to_string(k) +
                ". The keeper climbed the ninety-one steps of the tower with a lamp in one "
                "hand and a book in the other, as he had done for thirty years.\n\n";
    return text;
}

// The display line of a listing whose entry is name.
uint32_t line_of(const std::string& name)
{
    for (uint32_t n = 0; n < reader.line_count; n++)
        if (std::string(reader.text_buffer + reader.line_table[n].start,
                        reader.line_table[n].length) == name)
            return n;
    ADD_FAILURE() << name << " is not in the listing";
    return 0;
}

// Lines and pages both ways, into both ends and past them.
TEST_F(Card, ScrollsADocumentFrameForFrameFromTheTop)
{
    write_file(folder + "/doc.txt", prose(30));
    start(folder, {"doc.txt"});
    scoped_cwd in(folder);
    open_document("doc.txt");
    expect_same_frames(
        {BUTTON_LINE_FORWARD, BUTTON_LINE_FORWARD, BUTTON_PAGE_FORWARD, BUTTON_LINE_BACK,
         BUTTON_PAGE_FORWARD, BUTTON_PAGE_FORWARD, BUTTON_PAGE_FORWARD, BUTTON_PAGE_FORWARD,
         BUTTON_PAGE_FORWARD, BUTTON_LINE_FORWARD, BUTTON_LINE_BACK,    BUTTON_PAGE_BACK,
         BUTTON_LINE_BACK,    BUTTON_PAGE_BACK,    BUTTON_PAGE_BACK,    BUTTON_PAGE_BACK,
         BUTTON_PAGE_BACK,    BUTTON_PAGE_BACK,    BUTTON_LINE_BACK,    BUTTON_LINE_FORWARD});
    quit();
}

// From a position between lines; a bookmark saved on the way is the
// file's last record, and the indicator is back as it was.
TEST_F(Card, ScrollsFromABookmarkAndSavesOne)
{
    write_file(folder + "/doc.txt", prose(30));
    const std::string records =
        "other.txt/28\ndoc.txt/" + std::to_string(5 * reader.font_height + 3) + "\n";
    add_bookmarks(records);
    start(folder, {"doc.txt"});
    scoped_cwd in(folder);
    open_document("doc.txt");
    ASSERT_EQ(reader.scroll_y, 5u * reader.font_height + 3);
    expect_same_frames({BUTTON_LINE_BACK, BUTTON_PAGE_BACK, BUTTON_LINE_FORWARD,
                        BUTTON_PAGE_FORWARD, BUTTON_LINE_FORWARD, BUTTON_BOOKMARK,
                        BUTTON_PAGE_BACK});
    quit();
    // the PC reader saved its own copy at the same place
    EXPECT_NE(read_file(model / "bookmarks"), records);
    EXPECT_EQ(read_file(folder + "/bookmarks"), read_file(model / "bookmarks"));
}

// Into a folder by its entry, then a file opened from that folder's listing.
TEST_F(Card, WalksAListingIntoAFolderAndOpensAFile)
{
    const std::string books = folder + "/books";
    mkdir((books + "/shelf").c_str(), 0755);
    for (int k = 0; k < 30; k++)
        write_file(books + "/novel" + std::to_string(k) + ".txt", "novel");
    write_file(books + "/notes.md", "not listed");
    for (const char* name : {"first.txt", "tale.txt", "zeta.txt"})
        write_file(books + "/shelf/" + name, prose(20));
    start(books, {});
    scoped_cwd in(books);
    list_directory();
    std::vector<uint8_t> presses(line_of("shelf/"), BUTTON_LINE_FORWARD);
    presses.push_back(BUTTON_OPEN_ENTRY);
    expect_same_frames(presses);
    ASSERT_EQ(reader.reader_mode, MODE_BROWSING) << "shelf/ not entered";
    presses.assign(line_of("tale.txt"), BUTTON_LINE_FORWARD);
    presses.insert(presses.end(), {BUTTON_OPEN_ENTRY, BUTTON_PAGE_FORWARD, BUTTON_LINE_FORWARD,
                                   BUTTON_LINE_BACK, BUTTON_PAGE_BACK});
    expect_same_frames(presses, false);
    EXPECT_EQ(reader.reader_mode, MODE_READING) << "tale.txt not opened";
    quit();
}

// The menu starts the reader with B, which is still held when the reader
// first reads the buttons: that press opens nothing, and the next one does.
TEST_F(Card, ThePressThatStartedItIsIgnored)
{
    const std::string books = folder + "/books";
    mkdir((books + "/shelf").c_str(), 0755);
    write_file(books + "/shelf/tale.txt", prose());
    held = bit(BUTTON_OPEN_ENTRY);
    start(books, {});
    scoped_cwd in(books);
    list_directory();
    expect_frame_is_the_pcs("the listing, B held");
    set_held(0);
    expect_frame_is_the_pcs("the listing, B released");
    EXPECT_EQ(listings_read(), 1u) << "the launch press opened the top entry";
    expect_same_frames({BUTTON_OPEN_ENTRY}, false);
    EXPECT_EQ(listings_read(), 2u) << "a fresh press of B opened nothing";
    quit();
}

// Start and Select each do nothing alone, and end the reader together,
// whichever is pressed first, with its registers as a normal end leaves them.
TEST_F(Card, StartAndSelectTogetherEndIt)
{
    for (const uint8_t first : {BUTTON_START, BUTTON_SELECT}) {
        const uint8_t second = first == BUTTON_START ? BUTTON_SELECT : BUTTON_START;
        reset_registers();
        held = 0;
        write_file(folder + "/doc.txt", prose());
        start(folder, {"doc.txt"});
        reset_reader();
        scoped_cwd in(folder);
        load_font();
        open_document("doc.txt");
        expect_same_frames({first, second, BUTTON_PAGE_FORWARD});
        set_held(bit(first));
        held |= bit(second);
        devices.set_buttons(held);
        EXPECT_EQ(run().end(30s), 0) << "pressed " << int(first) << " then " << int(second);
        expect_registers_after_a_run();
    }
}

// The menu's way in and out: it starts reader.gpe in the card's folder,
// which starts the reader on books/ and, once Start and Select end it,
// syncs and hands back to the menu in /usr/gp2x. Here the menu is a
// stand-in put at /usr/gp2x/gp2xmenu by an overlay in a mount namespace of
// the run's own, which takes root; and qemu-arm runs the card's binary in
// the place of the CPU, under the binary's own name.
TEST_F(Card, TheMenuStartsItOnItsBooksAndComesBack)
{
    if (getuid() != 0)
        GTEST_SKIP() << "the stand-in for the menu is mounted at /usr/gp2x, which takes root";
    const std::string books = folder + "/books";
    for (const char* name : {"first.txt", "second.txt"})
        write_file(books + "/" + name, prose());
    rename((folder + "/reader").c_str(), (folder + "/reader.arm").c_str());
    write_file(folder + "/reader", "#!/bin/sh\nexec " QEMU_ARM " -L " + devices.dir.path +
                                       " -strace -0 \"$0\" \"$0.arm\" \"$@\"\n");
    chmod((folder + "/reader").c_str(), 0755);
    temp_dir overlay;
    chmod(overlay.path.c_str(), 0755);
    for (const char* dir : {"/upper", "/upper/gp2x", "/work"})
        mkdir((overlay.path + dir).c_str(), 0755);
    write_file(overlay / "upper/gp2x/gp2xmenu", "#!/bin/sh\necho \"the menu, in $(pwd)\"\n");
    chmod((overlay / "upper/gp2x/gp2xmenu").c_str(), 0755);

    runs.push_back(std::make_unique<card_run>());
    int menu_said = -1;
    launch_options options = {folder, {}, {{"SDL_VIDEODRIVER", ""}, {"DISPLAY", ""}}};
    options.err_pipe = &run().log;
    options.out_pipe = &menu_said;
    const std::string usr =
        "lowerdir=/usr,upperdir=" + overlay.path + "/upper,workdir=" + overlay.path + "/work";
    run().pid = launch_function(
        [&] {
            if (unshare(CLONE_NEWNS) != 0 ||
                mount("", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
                mount("overlay", "/usr", "overlay", 0, usr.c_str()) != 0)
                return 70;
            if (!become_nobody())
                return 71;
            execl("./reader.gpe", "./reader.gpe", nullptr);
            return 72;
        },
        options);
    ASSERT_TRUE(run().until_idle(60s)) << "the reader never came to wait";
    {
        scoped_cwd in(books);
        list_directory();
        expect_frame_is_the_pcs("the listing of books/");
    }
    devices.set_buttons(bit(BUTTON_START) | bit(BUTTON_SELECT));
    EXPECT_EQ(run().end(60s), 0);
    expect_registers_after_a_run();
    std::string said;
    char bytes[256];
    for (ssize_t got; (got = read(menu_said, bytes, sizeof bytes)) > 0;)
        said.append(bytes, size_t(got));
    close(menu_said);
    EXPECT_EQ(said, "the menu, in /usr/gp2x\n");
}

// A folder on the way that the run's user may not enter: said at once,
// rather than a wait for a picture that never comes.
TEST_F(Card, AFolderTheRunCannotEnterFailsAtOnce)
{
    const std::string locked = folder + "/locked";
    mkdir(locked.c_str(), getuid() == 0 ? 0700 : 0);
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(launch_card(locked, {})), "cannot reach " + locked);
    EXPECT_TRUE(runs.empty()) << "started all the same";
    chmod(locked.c_str(), 0700);
}

// A missing font ends the reader before it sets the clock; a missing
// document ends it within the load, at 200 MHz, with the mask restored.
TEST_F(Card, MissingFontOrDocumentEndsQuietly)
{
    write_file(folder + "/doc.txt", prose());
    rename((folder + "/font.bmp").c_str(), (folder + "/font.bmp.away").c_str());
    ASSERT_TRUE(launch_card(folder, {"doc.txt"}));
    EXPECT_EQ(run().end(60s), 0) << "no font";
    EXPECT_EQ(devices.block.regs16[CPU_PLL / 2], 0);

    rename((folder + "/font.bmp.away").c_str(), (folder + "/font.bmp").c_str());
    ASSERT_TRUE(launch_card(folder, {"missing.txt"}));
    EXPECT_EQ(run().end(60s), 0) << "no document";
    EXPECT_EQ(devices.block.regs16[CPU_PLL / 2], PLL_200_MHZ);
    EXPECT_EQ(devices.block.regs32[INTERRUPT_MASK / 4], MASK_BEFORE);
    EXPECT_EQ(devices.block.regs16[INDICATOR / 2], INDICATOR_BEFORE);
}

}  // namespace
