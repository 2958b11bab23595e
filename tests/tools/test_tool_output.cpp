// Where the tools' output may go: only where the user pointed, and only as
// a regular file; standard output by name; a replaced file keeps its
// permissions; no temporary file is left by an error, a full disk, a
// file-size limit or an ending signal; with -d, every output or none.
#include "tiny_font.h"
#include "tool_child.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const std::string SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A run of either tool onto output, with its input in dir.
struct tool {
    const char* program;
    std::vector<std::string> (*args)(const temp_dir& dir, const std::string& output);
};

std::vector<std::string> font_args(const temp_dir&, const std::string& output)
{
    return {"-o", output, SANS};
}

std::vector<std::string> text_args(const temp_dir& dir, const std::string& output)
{
    if (access((dir / "book.txt").c_str(), F_OK) != 0) {
        std::string book;
        for (int k = 0; k < 4000; k++)
            book += "A line of the book, number " + std::to_string(k) + ".\n\n";
        write_file(dir / "book.txt", book);
    }
    return {"-o", output, dir / "book.txt"};
}

const tool TOOLS[] = {{READER_FONT, font_args}, {READER_TEXT, text_args}};

std::string name_of(const tool& t)
{
    return std::string(t.program).substr(std::string(t.program).rfind('/') + 1);
}

mode_t type_of(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

TEST(ToolOutput, OnlyARegularFileIsReplaced)
{
    for (const tool& t : TOOLS) {
        temp_dir dir;
        const std::string out = dir / "out";
        mkdir(out.c_str(), 0755);
        const std::string fifo = out + "/fifo", device = out + "/null",
                          socket_path = out + "/socket", to_stdout = out + "/to-stdout",
                          to_file = out + "/to-file", folder = out + "/folder";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        const bool may_make_devices = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        const int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << socket_path;
        close(s);
        ASSERT_EQ(symlink("/proc/self/fd/1", to_stdout.c_str()), 0);
        write_file(out + "/old", "old");
        ASSERT_EQ(symlink("old", to_file.c_str()), 0);
        mkdir(folder.c_str(), 0755);
        std::vector<std::string> targets = {fifo, socket_path, to_stdout, to_file, folder};
        if (may_make_devices)
            targets.push_back(device);
        for (const std::string& target : targets) {
            const auto before = names_in(out);
            const mode_t type = type_of(target);
            const child_result r = run_child(t.program, dir, t.args(dir, target));
            EXPECT_EQ(r.status, 1) << name_of(t) << " -o " << target;
            EXPECT_EQ(r.err.rfind(name_of(t) + ": cannot write " + target + ": ", 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(type_of(target), type) << target << " replaced";
            EXPECT_EQ(names_in(out), before) << target;
        }
        EXPECT_EQ(read_file(out + "/old"), "old");
    }
}

TEST(ToolOutput, StandardOutputByName)
{
    for (const tool& t : TOOLS) {
        temp_dir dir;
        const child_result file = run_child(t.program, dir, t.args(dir, dir / "made"));
        ASSERT_EQ(file.status, 0) << file.err;
        for (const char* name : {"-", "/dev/stdout"}) {
            const child_result r = run_child(t.program, dir, t.args(dir, name));
            EXPECT_EQ(r.status, 0) << name_of(t) << " -o " << name << ": " << r.err;
            EXPECT_EQ(r.out, read_file(dir / "made")) << name;
        }
    }
}

TEST(ToolOutput, AReplacedFileKeepsItsPermissionsAndALongNameFits)
{
    for (const tool& t : TOOLS) {
        temp_dir dir;
        const std::string out = dir / "private";
        write_file(out, "old");
        chmod(out.c_str(), 0600);
        const child_result r = run_child(t.program, dir, t.args(dir, out));
        ASSERT_EQ(r.status, 0) << r.err;
        struct stat st;
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name_of(t);
        EXPECT_NE(read_file(out), "old");

        // 255 bytes: the temporary name beside it is cut to fit
        const std::string long_name = dir / (std::string(251, 'n') + ".txt");
        const child_result named = run_child(t.program, dir, t.args(dir, long_name));
        EXPECT_EQ(named.status, 0) << named.err;
        EXPECT_EQ(type_of(long_name), mode_t(S_IFREG));
    }
}

// A small tmpfs as a full disk (root only); a file-size limit.
TEST(ToolOutput, AFullDiskOrAFileSizeLimitIsACleanError)
{
    for (const tool& t : TOOLS) {
        temp_dir dir;
        t.args(dir, "");  // the input, made before the limits apply
        const std::string small = dir / "small";
        mkdir(small.c_str(), 0755);
        const bool mounted = mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") == 0;
        struct {
            const char* what;
            std::string folder;
            child_options options;
            const char* message;
        } cases[] = {
            {"a file-size limit", dir / "limited", {}, "File too large"},
            {"a full disk", small, {}, "No space left on device"},
        };
        cases[0].options.file_size = 16384;
        mkdir(cases[0].folder.c_str(), 0755);
        for (const auto& c : cases) {
            if (c.folder == small && !mounted)
                continue;
            const std::string out = c.folder + "/out";
            write_file(out, "old");
            const auto before = names_in(c.folder);
            const child_result r = run_child(t.program, dir, t.args(dir, out), c.options);
            EXPECT_EQ(r.status, 1) << name_of(t) << ", " << c.what;
            EXPECT_EQ(r.err, name_of(t) + ": cannot write " + out + ": " + c.message + "\n")
                << c.what;
            EXPECT_EQ(read_file(out), "old") << c.what;
            EXPECT_EQ(names_in(c.folder), before) << c.what << ": a temporary file left";
        }
        if (mounted)
            umount(small.c_str());
    }
    // a full standard output: the text's, the font's table
    temp_dir dir;
    child_options full;
    full.out = "/dev/full";
    const child_result text = run_child(READER_TEXT, dir, {"-"}, [&] {
        write_file(dir / "in.txt", "text\n");
        child_options o = full;
        o.in = dir / "in.txt";
        return o;
    }());
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "reader-text: cannot write the standard output: No space left on device\n");
    const child_result table =
        run_child(READER_FONT, dir, {"-p", "-o", dir / "font.bmp", SANS}, full);
    EXPECT_EQ(table.status, 1);
    EXPECT_NE(table.err.find("No space left on device"), std::string::npos) << table.err;
    EXPECT_EQ(type_of(dir / "font.bmp"), 0u) << "the strip is not put in place either";
}

// A run blocked reading a FIFO as its input, signalled once its temporary
// file is there.
TEST(ToolOutput, AnEndingSignalLeavesNoTemporaryFile)
{
    for (const int signal_number : {SIGINT, SIGTERM}) {
        temp_dir dir;
        const std::string out = dir / "out";
        mkdir(out.c_str(), 0755);
        write_file(out + "/book.txt", "old");
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
        child_options options;
        options.in = dir / "fifo";
        const pid_t child = start_child(READER_TEXT, dir, {"-o", out + "/book.txt", "-"}, options);
        const int writer = open((dir / "fifo").c_str(), O_RDWR);  // never blocks; never writes
        const std::string temporary = wait_for_file(out, "book.txt.");
        EXPECT_NE(temporary, "") << "no temporary file appeared";
        kill(child, signal_number);
        const child_result r = wait_child(child, dir, options);
        close(writer);
        EXPECT_EQ(r.signal, signal_number);
        EXPECT_EQ(names_in(out), std::vector<std::string>{"book.txt"}) << strsignal(signal_number);
        EXPECT_EQ(read_file(out + "/book.txt"), "old");
    }
}

// Standard error a pipe whose reader has gone: the warning's write raised
// SIGPIPE, which ended the run and left its temporary file beside the old
// output. The run ends so still, with nothing of it left.
TEST(ToolOutput, AStandardErrorWhoseReaderHasGoneLeavesNoTemporaryFile)
{
    temp_dir dir;
    write_file(dir / "snowman.txt", "A snow\xE2\x98\x83man.\n");
    write_file(dir / "only-a.ttf", tiny_font(1000, {{'A', 100, 0, 500, 400, 600}}));
    const std::string out = dir / "out";
    mkdir(out.c_str(), 0755);
    struct {
        const char* program;
        std::vector<std::string> args;
        const char* output;
    } cases[] = {
        {READER_TEXT, {"-d", out, dir / "snowman.txt"}, "snowman.txt"},
        {READER_FONT, {"-o", out + "/font.bmp", dir / "only-a.ttf"}, "font.bmp"},
    };
    for (const auto& c : cases) {
        write_file(out + "/" + c.output, "old");
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        close(ends[0]);
        child_options options;
        options.err_fd = ends[1];
        const child_result r = run_child(c.program, dir, c.args, options);
        close(ends[1]);
        EXPECT_EQ(r.signal, SIGPIPE) << c.output << ": status " << r.status;
        EXPECT_EQ(names_in(out), std::vector<std::string>{c.output}) << "a temporary file left";
        EXPECT_EQ(read_file(out + "/" + c.output), "old");
        unlink((out + "/" + c.output).c_str());
    }
}

// Started without a standard stream (2>&-, >&-), a tool's first file took
// its number: its warning, or reader-font's table, landed inside the
// output with status 0. The output is the same as with every stream open.
TEST(ToolOutput, AClosedStandardStreamNeverTakesTheOutput)
{
    temp_dir dir;
    write_file(dir / "snowman.txt", "A snow\xE2\x98\x83man.\n");  // U+2603 becomes "?", said
    write_file(dir / "only-a.ttf", tiny_font(1000, {{'A', 100, 0, 500, 400, 600}}));  // lacks 216
    struct {
        const char* what;
        const char* program;
        std::vector<std::string> args;  // after -o OUTPUT
        int closed;
    } cases[] = {
        {"reader-text 2>&-, warning of a \"?\"", READER_TEXT, {dir / "snowman.txt"}, 2},
        {"reader-font 2>&-, warning of blank glyphs", READER_FONT, {dir / "only-a.ttf"}, 2},
        {"reader-font -p >&-", READER_FONT, {"-p", SANS}, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> open_args = {"-o", dir / "open"},
                                 closed_args = {"-o", dir / "closed"};
        open_args.insert(open_args.end(), c.args.begin(), c.args.end());
        closed_args.insert(closed_args.end(), c.args.begin(), c.args.end());
        const child_result open = run_child(c.program, dir, open_args);
        ASSERT_EQ(open.status, 0) << c.what << ": " << open.err;
        child_options without;
        without.closed = {c.closed};
        const child_result closed = run_child(c.program, dir, closed_args, without);
        EXPECT_EQ(closed.status, 0) << c.what;
        const std::string made = read_file(dir / "closed");
        EXPECT_TRUE(made == read_file(dir / "open"))
            << c.what << ": " << made.size() << " bytes, starting " << made.substr(0, 40);
        EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"closed", "only-a.ttf", "open",
                                                                "snowman.txt", "stderr", "stdout"}))
            << c.what << ": a temporary file left";
    }
}

// The second of two outputs cannot be replaced (it is immutable, which
// only root may make it): the first stays as it was.
TEST(ToolOutput, DirectoryOutputsAreAllInPlaceOrNoneChanges)
{
    temp_dir dir;
    const std::string out = dir / "out";
    mkdir(out.c_str(), 0755);
    write_file(dir / "a.txt", "new a\n");
    write_file(dir / "b.txt", "new b\n");
    write_file(out + "/a.txt", "old a");
    write_file(out + "/b.txt", "old b");
    const int fd = open((out + "/b.txt").c_str(), O_RDONLY);
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ||
        (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
        close(fd);
        GTEST_SKIP() << "no immutable file here (root on a file system that has them)";
    }
    const child_result r = run_child(READER_TEXT, dir, {"-d", out, dir / "a.txt", dir / "b.txt"});
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
    close(fd);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write " + out + "/b.txt"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(out + "/a.txt"), "old a");
    EXPECT_EQ(read_file(out + "/b.txt"), "old b");
    EXPECT_EQ(names_in(out), (std::vector<std::string>{"a.txt", "b.txt"}));

    // and when both can be, both are
    const child_result fine =
        run_child(READER_TEXT, dir, {"-d", out, dir / "a.txt", dir / "b.txt"});
    EXPECT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(read_file(out + "/a.txt"), "new a\n");
    EXPECT_EQ(read_file(out + "/b.txt"), "new b\n");
    EXPECT_EQ(names_in(out), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// Names that differ only in the case of a letter beyond ASCII are one name
// on the card's FAT, and so are names one once romanised.
TEST(ToolOutput, DirectoryNamesThatDifferInCaseAreOneName)
{
    temp_dir dir;
    const std::string out = dir / "out";
    mkdir(out.c_str(), 0755);
    for (const auto& pair : std::vector<std::pair<std::string, std::string>>{
             {"\xC3\x89mile.txt", "\xC3\xA9mile.txt"},    // Émile, émile
             {"\xC3\x89mile.txt", "E\xCC\x81mile.epub"},  // É, and E with a combining accent
             {"Stra\xC3\x9F"
              "e.txt",
              "STRASSE.txt"},                       // ß folds to ss
             {"\xC3\x89mile.txt", "Emile.txt"}}) {  // one once romanised
        write_file(dir / pair.first, "one\n");
        write_file(dir / pair.second, "two\n");
        const child_result r =
            run_child(READER_TEXT, dir, {"-d", out, dir / pair.first, dir / pair.second});
        EXPECT_EQ(r.status, 1) << pair.second;
        EXPECT_NE(r.err.find(dir / pair.first + " and " + dir / pair.second + " would both be"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(names_in(out).empty()) << pair.second;
    }
}

}  // namespace
