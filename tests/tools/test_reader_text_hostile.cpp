// reader-text on hostile input: every case ends, within its memory, either
// with the text read whole or with one line on stderr and status 1; never
// an empty or cut text with status 0, nor libxml2's own noise.
#include "harness/launch.h"
#include "tool_child.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds a zip archive at path holding each member under its name, deflated at level 9, in the
// order given; each ASSERT_* returns from this helper on the first failing minizip call and
// records a fatal failure for the running test.
void write_zip(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& members)
{
    // APPEND_STATUS_CREATE makes a new archive rather than adding to one, so a test may write the
    // same path more than once.
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr) << path;
    for (const auto& [name, bytes] : members) {
        // The null and zero arguments give each member no file info, no local or global extra
        // field and no comment; only the name, the method and the level are set.
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, 9),
                  ZIP_OK);
        // The length is narrowed to unsigned; the largest member written here is the 1 MiB chapter
        // or the 100,000-entry spine, well within that range.
        ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    // Closing the archive writes its central directory, with no archive comment.
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// The default container.xml names p.opf as the package, which is the name epub() gives the package
// member.
const std::string CONTAINER =
    "<container><rootfiles><rootfile full-path=\"p.opf\"/></rootfiles></container>";

// Wraps body in a bare html and body element, with no head and no XML declaration.
std::string page(const std::string& body) { return "<html><body>" + body + "</body></html>"; }

// An EPUB of a package and its members, the container naming the package.
std::vector<std::pair<std::string, std::string>>
epub(const std::string& package, std::vector<std::pair<std::string, std::string>> more = {},
     const std::string& container = CONTAINER)
{
    // Puts container.xml first and the package second, ahead of the caller's members, so epub(pkg,
    // {{"c.xhtml", x}}) yields three members in that order.
    more.insert(more.begin(), {{"META-INF/container.xml", container}, {"p.opf", package}});
    return more;
}

// Leaves the manifest open, so each caller adds any further items and then writes "</manifest>"
// itself.
const std::string ONE_CHAPTER =
    "<manifest><item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>";

// Concatenates times copies of s; zero times gives an empty string, and repeated("&e;", 20000) is
// 60,000 bytes.
std::string repeated(const std::string& s, size_t times)
{
    std::string out;
    // Reserving the final size once avoids regrowing the string while copies are appended.
    out.reserve(s.size() * times);
    for (size_t k = 0; k < times; k++)
        out += s;
    return out;
}

// The result a case expects, checked by expect() against a finished child run.
struct outcome {
    int status;
    std::string text_or_message;  // the whole output for status 0; a part of the message for 1
};

// Checks one run against its outcome; what labels every failure so a case in a table can be found.
void expect(const child_result& r, const outcome& o, const std::string& what)
{
    // Only the first 300 bytes of stderr are shown, so a flood of diagnostics keeps the failure
    // message short.
    EXPECT_EQ(r.status, o.status) << what << ": " << r.err.substr(0, 300);
    if (o.status == 0) {
        EXPECT_EQ(r.out, o.text_or_message) << what;
        EXPECT_EQ(r.err, "") << what;
    } else {
        EXPECT_EQ(r.out, "") << what;
        // rfind at position 0 tests for a prefix: the message must begin with the tool's name.
        EXPECT_EQ(r.err.rfind("reader-text: ", 0), 0u) << what;
        // Exactly one newline in stderr means a single line of message and nothing printed before
        // or after it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1)
            << what << ": " << r.err.substr(0, 300);
        // Only a part of the message is matched, so the rest of its wording may change freely.
        EXPECT_NE(r.err.find(o.text_or_message), std::string::npos)
            << what << ": " << r.err.substr(0, 300);
    }
}

// Each case is a whole EPUB built in memory; the table pairs its members with the status and text
// or message expected.
TEST(ReaderTextHostile, Epubs)
{
    const std::string chapter = page("<p>The chapter.</p>");
    // Every member list comes from epub(), so each archive holds container.xml and p.opf and then
    // the case's own members.
    struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> members;
        outcome expected;
    } cases[] = {
        {"a package that declares an entity (its reference led the walk into the DTD, for ever)",
         epub("<!DOCTYPE package [<!ENTITY t "
              "\"Title\">]><package><metadata><title>&t;</title></metadata>" +
                  ONE_CHAPTER + "</manifest><spine><itemref idref=\"c\"/></spine></package>",
              {{"c.xhtml", chapter}}),
         {1, "declares entities"}},
        {"a container whose attribute expands an entity 20,000 times",
         epub("<package>" + ONE_CHAPTER +
                  "</manifest><spine><itemref idref=\"c\"/></spine></package>",
              {{"c.xhtml", chapter}},
              "<!DOCTYPE container [<!ENTITY e \"p.opf\">]><container><rootfiles><rootfile "
              "full-path=\"" +
                  repeated("&e;", 20000) + "\"/></rootfiles></container>"),
         {1, "declares entities"}},
        {"a spine that names one 1 MiB chapter 100,000 times",
         epub("<package>" + ONE_CHAPTER + "</manifest><spine>" +
                  repeated("<itemref idref=\"c\"/>", 100000) + "</spine></package>",
              {{"c.xhtml", page("<p>" + std::string(1 << 20, 'a') + "</p>")}}),
         {1, "would hold more than"}},
        {"a spine of 100,000 items beside 300,000 others in the manifest (the lookup was "
         "quadratic)",
         epub("<package><manifest>" + repeated("<item/>", 300000) +
                  "<item id=\"a\" href=\"a.png\" media-type=\"image/png\"/></manifest><spine>" +
                  repeated("<itemref idref=\"a\"/>", 100000) + "</spine></package>",
              {{"a.png", "\x89PNG\r\n\x1A\n"}}),
         {1, "gives no text"}},
        {"spine items that are an image and a zip, beside a chapter",
         epub("<package>" + ONE_CHAPTER +
                  "<item id=\"i\" href=\"i.png\" media-type=\"image/png\"/>"
                  "<item id=\"z\" href=\"z.zip\" media-type=\"application/zip\"/></manifest>"
                  "<spine><itemref idref=\"i\"/><itemref idref=\"c\"/><itemref "
                  "idref=\"z\"/></spine></package>",
              {{"c.xhtml", chapter},
               {"i.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF\xFE", 18)},
               {"z.zip", std::string("PK\x03\x04\x14\0\0\0\x08\0\xFF\xFE\x81\x9D", 14)}}),
         {0, "The chapter.\n"}},
        {"a spine whose idref names nothing",
         epub("<package>" + ONE_CHAPTER +
                  "</manifest><spine><itemref idref=\"nothing\"/></spine></package>",
              {{"c.xhtml", chapter}}),
         {1, "gives no text"}},
        {"an empty spine",
         epub("<package>" + ONE_CHAPTER + "</manifest><spine/></package>", {{"c.xhtml", chapter}}),
         {1, "gives no text"}},
        // cut from the shelf's Wuthering Heights, its meta as an older
        // conversion left it: the chapter's XML declaration decides
        {"a UTF-8 chapter with a stale ISO-8859-1 meta",
         epub("<package>" + ONE_CHAPTER +
                  "</manifest><spine><itemref idref=\"c\"/></spine></package>",
              {{"c.xhtml",
                "<?xml version='1.0' encoding='utf-8'?>\n\n<html "
                "xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\"><head>\n<meta "
                "http-equiv=\"Content-Type\" content=\"text/html;charset=iso-8859-1\"/><title>"
                "Wuthering Heights | Project Gutenberg</title>\n</head>\n<body><div "
                "class=\"chapter\">\n<h2>CHAPTER I</h2>\n<p>\n1801\xE2\x80\x94I have just "
                "returned from a visit to my landlord\xE2\x80\x94the solitary\nneighbour that I "
                "shall be troubled with.</p></div></body></html>"}}),
         {0, "CHAPTER I\n\n1801\x97I have just returned from a visit to my landlord\x97the "
             "solitary neighbour that I shall be troubled with.\n"}},
        {"a chapter with an internal DTD subset",
         epub("<package>" + ONE_CHAPTER +
                  "</manifest><spine><itemref idref=\"c\"/></spine></package>",
              {{"c.xhtml",
                "<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY nbsp \"&#160;\"> <!-- ] > -->"
                "<!ENTITY q \"a ]> b\">]><html><body><p>The chapter.</p></body></html>"}}),
         {0, "The chapter.\n"}},
    };
    // A fresh temp_dir per case keeps one case's files out of the next.
    for (const auto& c : cases) {
        temp_dir dir;
        // Every case writes its archive under the same name, book.epub, so only the members differ
        // between runs.
        write_zip(dir / "book.epub", c.members);
        expect(run_child(READER_TEXT, dir, {dir / "book.epub"}), c.expected, c.what);
    }
}

// Single files read by name, so the extension (.html, .htm, .xhtml or .txt) is part of each case.
TEST(ReaderTextHostile, HtmlAndEncodings)
{
    // Accented letters as two-byte UTF-8 sequences, the input side of several cases.
    const std::string accents =
        "Caf\xC3\xA9 na\xC3\xAFve r\xC3\xA9sum\xC3\xA9 \xC3\xA9l\xC3\xA8ve.";
    // The same letters one byte each: the output of these cases is expected in a single-byte
    // encoding, so C3 A9 in accents becomes E9 here.
    const std::string accents_out = "Caf\xE9 na\xEFve r\xE9sum\xE9 \xE9l\xE8ve.";
    // Each case names its file and gives its exact bytes.
    struct {
        const char* what;
        std::string name, in;
        outcome expected;
    } cases[] = {
        {"Windows-1252 HTML with a byte the encoding leaves undefined",
         "page.html",
         "<html><head><meta charset=\"windows-1252\"></head><body><p>caf\xE9 \x81 and</p><p>the "
         "rest</p></body></html>",
         {0, "caf\xE9 ? and\n\nthe rest\n"}},
        {"300 divs deep",
         "page.html",
         "<html><body>" + repeated("<div>", 300) + "deep" + repeated("</div>", 300) +
             "<p>after</p></body></html>",
         {0, "deep\n\nafter\n"}},
        {"300 unclosed spans",
         "page.html",
         "<html><body><p>" + repeated("<span>a ", 300) + "deep</p><p>after</p></body></html>",
         {0, repeated("a ", 300) + "deep\n\nafter\n"}},
        {"deeper than the bound",
         "page.html",
         "<html><body>" + repeated("<div>", 5000) + "x</body></html>",
         {1, "nested more than 1024"}},
        {"HTML declared UTF-8 with one bad byte",
         "page.html",
         "<html><head><meta charset=\"utf-8\"></head><body><p>" + accents + " \xFF " + accents +
             "</p></body></html>",
         {0, accents_out + " ? " + accents_out + "\n"}},
        // labels as browsers read them: Windows-1252's 0x80 to 0x9F were "?"
        {"HTML labelled ISO-8859-1, with Windows-1252's quotes and dashes",
         "page.html",
         "<html><head><meta charset=\"iso-8859-1\"></head><body><p>\x93"
         "Caf\xE9\x94 \x97 "
         "\x85</p></body></html>",
         {0, "\x93"
             "Caf\xE9\x94 \x97 \x85\n"}},
        {"HTML labelled latin1 in an old http-equiv",
         "page.htm",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=latin1\">"
         "</head><body><p>it\x92s</p></body></html>",
         {0, "it\x92s\n"}},
        {"XHTML declared US-ASCII",
         "page.html",
         "<?xml version=\"1.0\" encoding=\"us-ascii\"?><html><body><p>\x80 5</p></body></html>",
         {0, "\x80 5\n"}},
        // the whole text came out as romanised CJK
        {"a page not in UTF-16 whose meta says utf-16",
         "page.html",
         "<html><head><meta charset=\"utf-16\"></head><body><p>" + accents + "</p></body></html>",
         {0, accents_out + "\n"}},
        // each was "?"; 129 is one of the five Windows-1252 leaves out
        {"references from &#128; to &#159;, Windows-1252's characters as browsers read them",
         "page.html",
         "<html><body><p>&#146;quoted&#146; &#151; &#x80;5 &#0150;&#X9f &#129;</p>"
         "<p title=\"&#146;\">&amp;#146;</p></body></html>",
         {0, "\x92quoted\x92 \x97 \x80"
             "5 \x96\x9F ?\n\n&#146;\n"}},
        // libxml2 looked for "-->", and dropped the text up to the next one
        {"comments that HTML ends at once: <!--> and <!--->, and --!>",
         "page.html",
         "<html><body><p>one<!-->two</p><p>three<!--->four</p><p>five<!-- x --!>six</p>"
         "<!-- the end --></body></html>",
         {0, "onetwo\n\nthreefour\n\nfivesix\n"}},
        {"\"<!--\" in an attribute and in a script, which starts no comment",
         "page.html",
         "<html><body><p title=\"<!--\">kept</p><script><!-- code</script><p>after</p>"
         "<!-- a > b --></body></html>",
         {0, "kept\n\nafter\n"}},
        // its markers and its markup were written into the book
        {"a CDATA section's text",
         "page.xhtml",
         "<?xml version=\"1.0\"?><html><body><p>seven <![CDATA[<b>x</b> & y]]> eight</p>"
         "</body></html>",
         {0, "seven <b>x</b> & y eight\n"}},
        // XML's declaration and mark decide, never a stale meta: mojibake
        {"XHTML declared UTF-8 with a stale ISO-8859-1 meta",
         "page.xhtml",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><html><head><meta http-equiv=\"Content-Type\" "
         "content=\"text/html; charset=iso-8859-1\"/></head><body><p>" +
             accents + "</p></body></html>",
         {0, accents_out + "\n"}},
        {"XHTML in UTF-8 undeclared, with a stale ISO-8859-1 meta",
         "page.xhtml",
         "<html><head><meta charset=\"iso-8859-1\"/></head><body><p>" + accents +
             "</p></body></html>",
         {0, accents_out + "\n"}},
        {"plain UTF-8 with a stray byte",
         "in.txt",
         repeated(accents + " ", 4) + "\xFF end.\n",
         {0, repeated(accents_out + " ", 4) + "? end.\n"}},
        {"plain Windows-1252 stays Windows-1252",
         "in.txt",
         "Caf\xE9 na\xEFve \x93quoted\x94.\n",
         {0, "Caf\xE9 na\xEFve \x93quoted\x94.\n"}},
    };
    // A new directory per case, so every input is the only file beside the run.
    for (const auto& c : cases) {
        temp_dir dir;
        write_file(dir / c.name, c.in);
        // The result is kept mutable so the allowed warning below can be cleared before expect()
        // sees it.
        child_result r = run_child(READER_TEXT, dir, {dir / c.name});
        // what became "?" is reported, on one line naming the file
        if (r.status == 0 && r.err.find("became \"?\"") != std::string::npos &&
            r.err.find(dir / c.name) == 13)
            r.err.clear();
        expect(r, c.expected, c.what);
    }
}

// Books that cannot be read, and books that looked so: onto an existing
// output, each ends with its text, or with one line naming it and the old
// output as it was.
TEST(ReaderTextHostile, BooksThatCannotBeReadLeaveTheOldOutput)
{
    // One directory serves all cases; each input is removed once its case ends.
    temp_dir dir;
    const std::string package =
        "<package>" + ONE_CHAPTER + "</manifest><spine><itemref idref=\"c\"/></spine></package>";
    // A complete one-chapter EPUB, read back so one case can use its first half.
    write_zip(dir / "whole.epub", epub(package, {{"c.xhtml", page("<p>The chapter.</p>")}}));
    const std::string book = read_file(dir / "whole.epub");
    // A valid zip with no container.xml, for the case of a zip that is no EPUB.
    write_zip(dir / "texts.zip", {{"a.txt", "A text in a zip.\n"}});
    // a shop's book: its chapter ciphertext, which encryption.xml lists;
    // another that obfuscates only its font, as EPUB allows
    std::string ciphertext;
    // 1024 pseudo-random bytes from a fixed seed, the same on every run; each byte is the top 8
    // bits of the 32-bit state after a step, the state wrapping as unsigned arithmetic does.
    for (uint32_t k = 0, x = 12345; k < 1024; k++)
        ciphertext += char((x = x * 1103515245 + 12345) >> 24);
    // Builds an encryption.xml that lists one member, uri, as encrypted by algorithm.
    const auto encrypting = [](const std::string& algorithm, const std::string& uri) {
        return "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
               "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
               "<enc:EncryptionMethod Algorithm=\"" +
               algorithm + "\"/><enc:CipherData><enc:CipherReference URI=\"" + uri +
               "\"/></enc:CipherData></enc:EncryptedData></encryption>";
    };
    // Here the chapter itself is the ciphertext and is the member encryption.xml lists.
    write_zip(
        dir / "drm.epub",
        epub(package, {{"c.xhtml", ciphertext},
                       {"META-INF/encryption.xml",
                        encrypting("http://www.w3.org/2001/04/xmlenc#aes128-cbc", "c.xhtml")}}));
    // Here the chapter is plain text and only the font member is listed, so the book can still be
    // read.
    write_zip(dir / "font.epub",
              epub("<package>" + ONE_CHAPTER +
                       "<item id=\"f\" href=\"f.otf\" media-type=\"font/otf\"/></manifest>"
                       "<spine><itemref idref=\"c\"/></spine></package>",
                   {{"c.xhtml", page("<p>The chapter.</p>")},
                    {"f.otf", ciphertext},
                    {"META-INF/encryption.xml",
                     encrypting("http://www.idpf.org/2008/embedding", "f.otf")}}));
    // Each case gives the input's name and bytes; the archives made above are read into the table
    // while it is built.
    struct {
        const char* what;
        std::string name, bytes;
        outcome expected;
    } cases[] = {
        {"an empty .epub (a download that failed)", "book.epub", "", {1, "book.epub is empty"}},
        {"an empty text", "book.txt", "", {1, "book.txt is empty"}},
        {"a zip that is no EPUB",
         "texts.zip",
         read_file(dir / "texts.zip"),
         {1, "texts.zip: a zip that is no EPUB: it holds no META-INF/container.xml"}},
        {"a truncated EPUB",
         "book.epub",
         book.substr(0, book.size() / 2),
         {1, "book.epub: damaged EPUB"}},
        {"a .epub of PK and then garbage",
         "book.epub",
         "PK" + std::string(300, 'x'),
         {1, "book.epub: damaged EPUB"}},
        {"a zip's signature and then garbage",
         "book",
         std::string("PK\x03\x04", 4) + "garbage",
         {1, "book: damaged EPUB"}},
        {"an EPUB whose chapter encryption.xml lists (a shop's DRM)",
         "book.epub",
         read_file(dir / "drm.epub"),
         {1, "book.epub: encrypted (DRM): cannot be read"}},
        {"an EPUB whose only encrypted member is an obfuscated font",
         "book.epub",
         read_file(dir / "font.epub"),
         {0, "The chapter.\n"}},
    };
    // Outputs go into their own folder so names_in can show that nothing but book.txt is ever left
    // there.
    const std::string out = dir / "out";
    mkdir(out.c_str(), 0755);
    // Each case first restores the output to "old", so a failing case must leave exactly that.
    for (const auto& c : cases) {
        write_file(dir / c.name, c.bytes);
        write_file(out + "/book.txt", "old");
        const child_result r = run_child(READER_TEXT, dir, {"-o", out + "/book.txt", dir / c.name});
        EXPECT_EQ(r.status, c.expected.status) << c.what << ": " << r.err;
        if (c.expected.status == 0) {
            EXPECT_EQ(read_file(out + "/book.txt"), c.expected.text_or_message) << c.what;
        } else {
            EXPECT_EQ(read_file(out + "/book.txt"), "old") << c.what;
            // The line must begin with the tool's name and then the input's path under dir.
            EXPECT_EQ(r.err.rfind("reader-text: " + (dir / ""), 0), 0u) << c.what << ": " << r.err;
            EXPECT_NE(r.err.find(c.expected.text_or_message), std::string::npos)
                << c.what << ": " << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what;
        }
        // Whether the case ends well or not, the folder holds only book.txt: no temporary file
        // stays beside it.
        EXPECT_EQ(names_in(out), std::vector<std::string>{"book.txt"}) << c.what;
        // Removing the input is harmless, since the table already holds the bytes of every archive
        // it needs.
        unlink((dir / c.name).c_str());
    }
}

// An input changed while the tool runs, as a sync tool or a download
// rewriting the book changes it, or as a damaged card fails to read it:
// cut short once the tool had mapped it, the text faulted (SIGBUS) when it
// was next touched and the temporary file stayed; rewritten, it was read as
// a mix of two files. Each is now an error, the old output stays, and
// nothing else does.
TEST(ReaderTextHostile, AnInputThatChangesWhileItIsRead)
{
    temp_dir dir;
    std::string book;
    // Lines are added until the text reaches 1 MiB (1,048,576 bytes); each line carries its
    // number, so no two parts of the text are alike.
    for (int k = 0; book.size() < (1 << 20); k++)
        book += "A line of the book, number " + std::to_string(k) + ".\n\n";
    write_file(dir / "whole.txt", book);
    // The same text as one paragraph of the EPUB's only chapter.
    write_zip(dir / "whole.epub",
              epub("<package>" + ONE_CHAPTER +
                       "</manifest><spine><itemref idref=\"c\"/></spine></package>",
                   {{"c.xhtml", page("<p>" + book + "</p>")}}));
    const std::string out = dir / "out";
    mkdir(out.c_str(), 0755);
    // to_nothing truncates to zero, to_half to half the size, and rewritten truncates and then
    // writes the same bytes back.
    enum class change { to_nothing, to_half, rewritten };
    // Three changes for the text and two for the EPUB; the EPUB is never rewritten.
    struct {
        const char* input;
        change how;
    } cases[] = {
        {"whole.txt", change::to_nothing}, {"whole.txt", change::to_half},
        {"whole.txt", change::rewritten},  {"whole.epub", change::to_nothing},
        {"whole.epub", change::to_half},
    };
    for (const auto& c : cases) {
        // The change is shown by its number, so to_half reads as "change 1".
        const std::string what = std::string(c.input) + ", change " + std::to_string(int(c.how));
        const std::string whole = read_file(dir / c.input);
        // The run uses a copy, so the originals stay whole for the cases after it.
        const std::string input = dir / (std::string("changing-") + c.input);
        write_file(input, whole);
        // a time of change long past, which any change now makes another
        const timespec long_ago[2] = {{946684800, 0}, {946684800, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, input.c_str(), long_ago, 0), 0);
        write_file(out + "/book.txt", "old");
        bool changed = false;
        // The lambda makes the change at moment::mapped, and changed records whether it ran at
        // all.
        const child_result r = run_child_changing(
            READER_TEXT, dir, {"-o", out + "/book.txt", input}, input, moment::mapped,
            [&] {
                // A nonzero return from truncate is a failure, reported without stopping the run.
                if (truncate(input.c_str(), c.how == change::to_half ? off_t(whole.size() / 2) : 0))
                    ADD_FAILURE() << "truncate " << input;
                if (c.how == change::rewritten)
                    write_file(input, whole);
            },
            &changed);
        EXPECT_TRUE(changed) << what << ": the moment to change it never came";
        // A signal of 0 means the child ended by exit rather than being killed by a signal.
        EXPECT_EQ(r.signal, 0) << what << ": " << strsignal(r.signal);
        EXPECT_EQ(r.status, 1) << what;
        // The whole of stderr must equal this single line.
        EXPECT_EQ(r.err, "reader-text: cannot read " + input + ": it changed while it was read\n")
            << what;
        EXPECT_EQ(read_file(out + "/book.txt"), "old") << what;
        EXPECT_EQ(names_in(out), std::vector<std::string>{"book.txt"}) << what;
    }
}

// Inputs far larger than any book: refused by their size or their first
// bytes, and read within 4 times what they hold.
TEST(ReaderTextHostile, SizesAreBounded)
{
    temp_dir dir;
    // Standard input is /dev/zero and "-" names it, an endless stream of NUL bytes that must be
    // refused rather than read to its end.
    child_options zero;
    zero.in = "/dev/zero";
    expect(run_child(READER_TEXT, dir, {"-"}, zero), {1, "binary"}, "/dev/zero");

    // an endless text: `yes` into a FIFO
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    // (a function, not launch: opening the FIFO waits for its reader,
    // which starts only after)
    const pid_t yes = launch_function([&] {
        // Opening for writing blocks until reader-text opens the FIFO to read.
        const int fd = open((dir / "fifo").c_str(), O_WRONLY);
        // The FIFO becomes standard output, so yes writes its line into it without end.
        dup2(fd, 1);
        execl("/usr/bin/yes", "yes", "an endless line", nullptr);
        // Reached only if execl fails.
        return 127;
    });
    child_options endless;
    endless.in = dir / "fifo";
    // An endless stream of text must stop at the size bound instead of growing without limit.
    expect(run_child(READER_TEXT, dir, {"-"}, endless), {1, "more than 256 MiB"},
           "an endless stream");
    // yes is ended and waited for, so no process outlives the test.
    kill(yes, SIGTERM);
    wait_to_end(yes);

    // sparse files of NUL bytes: one decided by its first 8 KB, never read
    // whole; one over 2 GiB, named .html
    for (const auto& [name, size] : {std::pair<std::string, off_t>{"nul.txt", off_t(200) << 20},
                                     std::pair<std::string, off_t>{"huge.html", off_t(3) << 30}}) {
        const int fd = open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Extending an empty file with ftruncate makes a sparse file of NULs without writing its
        // data.
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
    }
    const child_result nul = run_child(READER_TEXT, dir, {dir / "nul.txt"});
    expect(nul, {1, "binary"}, "200 MiB of NULs");
    // A peak below 64 * 1024 KiB (64 MiB), far under the file's 200 MiB, shows the file was never
    // read whole.
    EXPECT_LT(nul.peak_kib, 64 * 1024) << "read whole";
    expect(run_child(READER_TEXT, dir, {dir / "huge.html"}), {1, "more than 256 MiB"},
           "3 GiB of HTML");

    // 8 MB of two-byte lines in one block
    write_file(dir / "one-line.txt", "a\n");  // an empty input is an error
    // 4 << 20 copies of "a\n" give 4,194,304 lines, 8,388,608 bytes in all.
    write_file(dir / "short.txt", repeated("a\n", 4 << 20));
    const child_result one_line = run_child(READER_TEXT, dir, {dir / "one-line.txt"});
    const child_result lines = run_child(READER_TEXT, dir, {dir / "short.txt"});
    EXPECT_EQ(one_line.status, 0) << one_line.err;
    EXPECT_EQ(lines.status, 0) << lines.err;
    // Each two-byte line comes out unchanged, so the output is 8 MiB as well.
    EXPECT_EQ(lines.out.size(), size_t(8) << 20);
    // 4 * 8 * 1024 KiB is 32 MiB, four times the 8 MiB input, the bound this test holds the tool
    // to.
    EXPECT_LE(lines.peak_kib - one_line.peak_kib, 4 * 8 * 1024)
        << "peak memory above a one-line input, KiB";
}

}  // namespace
