// reader-text, run as the user runs it: tables of input and expected output
// for the unwrapping, each way of decoding, the forms of characters a table
// lacks, the cut of a Project Gutenberg frame, the names of -d; every error
// with status 1 and no file; an EPUB made here with minizip; and a prepared
// book laid out by the reader's own break_lines with the bundled font.
#include "display/font.h"
#include "display/layout.h"
#include "support/tool_support.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <unicode/ucnv.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

// Runs reader-text inside dir with args, its standard input read from the file named by input.
// That defaults to /dev/null, so a case that reads standard input without meaning to gets end of
// file at once. The result carries the exit status and the captured stdout and stderr that the
// tests below inspect.
tool_result run(const temp_dir& dir, const std::vector<std::string>& args,
                const std::string& input = "/dev/null")
{
    return run_tool(READER_TEXT, dir, args, input);
}

// Prepares bytes as a file named name, with extra arguments; the output.
std::string prepared(const std::string& bytes, const std::vector<std::string>& args = {},
                     const std::string& name = "in.txt")
{
    // A fresh directory per call keeps cases from seeing each other's files or outputs. The name
    // matters: the tool reads markup by its extension, so a caller passes book.htm or page.html
    // where a case is HTML and in.txt otherwise.
    temp_dir dir;
    write_file(dir / name, bytes);
    std::vector<std::string> all = args;
    // The input path goes after any options the caller gave, as the tool's command line takes
    // them.
    all.push_back(dir / name);
    const tool_result r = run(dir, all);
    // Both checks sit inside the helper, so every caller of prepared also demands silence on
    // stderr. A warning about characters with no form, or any other message, fails the case even
    // when stdout is right.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Only stdout is returned; callers compare it with the expected text and label their own
    // failures.
    return r.out;
}

std::vector<std::string> files_in(const std::string& dir)
{
    // Sorted so that comparisons with an expected list, and the before and after snapshots in the
    // error test, do not depend on the order in which the directory yields its entries.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Greedy wrapping at width columns, as a plain-text book's lines are.
std::string wrapped(const std::string& paragraph, size_t width)
{
    // Words are read with >>, which skips every run of spaces, tabs and newlines, so the
    // paragraph's own spacing never reaches the output.
    std::istringstream words(paragraph);
    std::string out, line;
    for (std::string word; words >> word;) {
        // A break comes only when the line already holds a word, so a single word longer than
        // width still gets a line to itself. Example at width 10: the line "the keeper" is 10
        // long, and adding "climbed" would make 10 + 1 + 7 = 18, so "the keeper" is emitted first.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        // The first word of each line takes no leading space; each later one takes exactly one.
        line += (line.empty() ? "" : " ") + word;
    }
    // The last line is added unconditionally, so an empty paragraph gives a lone newline and every
    // result ends with one.
    return out + line + "\n";
}

// Prose around each case, wrapped at 66 columns: the text's own evidence
// of its wrap width, as a book gives it.
const std::string PROSE_1 =
    "It was the kind of evening when the sea forgets to move. The keeper climbed the steps of the "
    "tower with a lamp in one hand and a book in the other, as he had done for thirty years, and "
    "at the "
    "top he sat down by the great lens and opened the book where a folded letter marked his place.";
// A second paragraph of prose, so the two together give the tool several full-width lines before
// each case begins.
const std::string PROSE_2 =
    "Nobody had written to him for a long time. The letter was his own, never sent: a list of the "
    "things "
    "he meant to say to his brother, who lived inland and had never once come to see the light. He "
    "read "
    "it again, as he did every evening, and found that he agreed with all of it.";
// Each paragraph is wrapped at 66 and ended by a blank line. The whole is put before every case,
// so a case's first line always starts a new paragraph after a blank line.
const std::string CONTEXT_IN = wrapped(PROSE_1, 66) + "\n" + wrapped(PROSE_2, 66) + "\n";
// The context's expected form: each paragraph joined into one line and followed by a blank line.
// Every case expects this followed by its own output, so the context has to come out exactly so
// for any case to pass.
const std::string CONTEXT_OUT = PROSE_1 + "\n\n" + PROSE_2 + "\n\n";

// Each row gives a block of text and what it must become after the 66-column context. Either its
// lines join into paragraphs, with spaces collapsed and the typewriter's "--" turned into one
// byte, or they stay as set, as verse, lists, contents, addresses and headings do.
TEST(ReaderText, UnwrapsProseAndKeepsWhatIsMeantAsLines)
{
    // what labels a failure among many rows; in and out are std::string so that each can be built
    // from adjacent literals and escapes.
    struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"prose joins; runs of spaces and its indentation go",
         "  The keeper climbed the ninety-one steps of the tower with a lamp\n"
         "in one hand and a book in the other.  At the top he sat down by\n"
         "the lens and opened the book where a folded letter marked it.\n",
         "The keeper climbed the ninety-one steps of the tower with a lamp in one hand and a book "
         "in the "
         "other. At the top he sat down by the lens and opened the book where a folded letter "
         "marked it.\n"},
        {"a line short only because the next word is long",
         "Nobody could ever decide which of the clocks was the most\n"
         "extraordinarily complicated, and the children argued about it.\n",
         "Nobody could ever decide which of the clocks was the most extraordinarily complicated, "
         "and the "
         "children argued about it.\n"},
        {"a hyphen after a letter and a dash join without a space",
         "The mayor, who was a kind and patient man, lived in a large well-\n"
         "known house by the river, with a clock that had a brass rim--\n"
         "and a door that nobody in the town had ever seen standing open.\n",
         "The mayor, who was a kind and patient man, lived in a large well-known house by the "
         "river, with a "
         "clock that had a brass rim\x97"
         "and a door that nobody in the town had ever seen standing open.\n"},
        {"verse with alternate lines indented",
         "    Turn, little wheel, and turn again,\n"
         "      the hours are long, the days are few;\n"
         "    what one hand takes, the other gives,\n"
         "      and all the old is made anew.\n",
         "    Turn, little wheel, and turn again,\n"
         "      the hours are long, the days are few;\n"
         "    what one hand takes, the other gives,\n"
         "      and all the old is made anew.\n"},
        {"verse whose long lines look full",
         "Along the river where the willows lean and the mill wheel turns,\n"
         "The miller's daughter sings of summers that will not come again,\n"
         "And all the boats that pass her window carry songs she never knew,\n"
         "But every evening when the bells ring out she lights the lamp.\n",
         "Along the river where the willows lean and the mill wheel turns,\n"
         "The miller's daughter sings of summers that will not come again,\n"
         "And all the boats that pass her window carry songs she never knew,\n"
         "But every evening when the bells ring out she lights the lamp.\n"},
        {"a list: items stay lines, a hanging line joins its item",
         "The rules of the shop were these:\n"
         "1. Every clock is wound on Sunday, before the church bells ring,\n"
         "   and never on any other day of the week.\n"
         "2. Nobody touches the tall clock.\n"
         "- Nor the small one.\n",
         "The rules of the shop were these:\n"
         "1. Every clock is wound on Sunday, before the church bells ring, and never on any other "
         "day of the "
         "week.\n"
         "2. Nobody touches the tall clock.\n"
         "- Nor the small one.\n"},
        {"a table of contents",
         "CONTENTS\n\n"
         "    I. The Shop on the Square ..................... 1\n"
         "   II. A Letter from Lyon ......................... 14\n"
         "  III. The Song of the Wheels .................... 27\n",
         "CONTENTS\n\n"
         "    I. The Shop on the Square ..................... 1\n"
         "   II. A Letter from Lyon ......................... 14\n"
         "  III. The Song of the Wheels .................... 27\n"},
        {"an address and a letter's closing",
         "To Monsieur Anselme Fabre,\nThe Clock Shop,\nSaint-Aubin.\n\n"
         "                                        Your friend always,\n"
         "                                        \xC3\x89lise Dumont\n",
         "To Monsieur Anselme Fabre,\nThe Clock Shop,\nSaint-Aubin.\n\n"
         "                                        Your friend always,\n"
         "                                        \xC9lise Dumont\n"},
        {"centred lines lose their centring",
         "                         CHAPTER THE FIRST\n"
         "                      In Which a Letter Comes\n",
         "CHAPTER THE FIRST\nIn Which a Letter Comes\n"},
        {"one-line paragraphs, as dialogue", "\"Yes,\" she said.\n\n\"No,\" said he.\n",
         "\"Yes,\" she said.\n\n\"No,\" said he.\n"},
        {"paragraphs marked by indentation, not blank lines",
         "    It was late in the autumn when the letter came at last, in an\n"
         "envelope the colour of weak tea, and the postman carried it in.\n"
         "    The clockmaker read it twice in his doorway, and then he put it\n"
         "into his waistcoat pocket and went back to his bench to work.\n",
         "It was late in the autumn when the letter came at last, in an envelope the colour of "
         "weak tea, and "
         "the postman carried it in.\n\n"
         "The clockmaker read it twice in his doorway, and then he put it into his waistcoat "
         "pocket and went "
         "back to his bench to work.\n"},
        {"prose in capitals throughout",
         "THE CLOCKS ARE SOLD AS THEY ARE, WITHOUT ANY PROMISE THAT THEY WILL\n"
         "KEEP THE TIME OF ANY PLACE AT ALL, AND THE SHOP WILL NOT MEND THEM\n"
         "IF THEY STOP, RUN BACKWARDS, OR STRIKE THIRTEEN IN THE NIGHT.\n"
         "MERCHANTABILITY OF THE HOURS IS NOT PROMISED EITHER, NOR FITNESS.\n",
         "THE CLOCKS ARE SOLD AS THEY ARE, WITHOUT ANY PROMISE THAT THEY WILL KEEP THE TIME OF ANY "
         "PLACE AT "
         "ALL, AND THE SHOP WILL NOT MEND THEM IF THEY STOP, RUN BACKWARDS, OR STRIKE THIRTEEN IN "
         "THE NIGHT. "
         "MERCHANTABILITY OF THE HOURS IS NOT PROMISED EITHER, NOR FITNESS.\n"},
        {"runs of blank lines are one; none at the end",
         "\n\n\nA short line.\n\n\n\n\nAnother.\n\n\n", "A short line.\n\nAnother.\n"},
        {"the typewriter's dash between words, and only there",
         "He stopped--and then, -- slowly, went on.\n\nA rule of four: ---- stays.\n\n--\n",
         "He stopped\x97"
         "and then, \x97 slowly, went on.\n\nA rule of four: ---- stays.\n\n--\n"},
    };
    // Each row is prepared alone, after the context and in its own directory, so one row's reading
    // of the wrap width cannot carry into the next.
    for (const auto& c : cases)
        EXPECT_EQ(prepared(CONTEXT_IN + c.in), CONTEXT_OUT + c.out) << c.what;
}

// A few lines cut from real books, each prepared on its own: what comes out
// right today, kept so while the rules learn more.
TEST(ReaderText, RealBooksThatComeOutRightStayRight)
{
    // name is the input's file name. The HTML row uses book.htm so the tool reads it as markup;
    // plain text goes in as in.txt.
    struct {
        const char* what;
        std::string name, in, out;
    } cases[] = {
        {"a novel in UTF-8: a byte-order mark, CR LF, curly quotes and em dashes", "in.txt",
         "\xEF\xBB\xBF\xE2\x80\x9CYou remember the children, Stiva, to play with them; but I "
         "remember\r\n"
         "them, and know that this means their ruin,\xE2\x80\x9D she said\xE2\x80\x94obviously one "
         "of\r\n"
         "the phrases she had more than once repeated to herself in the course of\r\n"
         "the last few days.\r\n\r\n"
         "She had called him \xE2\x80\x9CStiva,\xE2\x80\x9D and he glanced at her with gratitude, "
         "and\r\n"
         "moved to take her hand, but she drew back from him with aversion.\r\n",
         "\x93You remember the children, Stiva, to play with them; but I remember them, and know "
         "that this "
         "means their ruin,\x94 she said\x97obviously one of the phrases she had more than once "
         "repeated to "
         "herself in the course of the last few days.\n\n"
         "She had called him \x93Stiva,\x94 and he glanced at her with gratitude, and moved to "
         "take her hand, "
         "but she drew back from him with aversion.\n"},
        {"a German novel in Latin-1", "in.txt",
         "Eben hatte sich Effi wieder erhoben, um abwechselnd nach links und\r\n"
         "rechts ihre turnerischen Drehungen zu machen, als die von ihrer\r\n"
         "Stickerei gerade wieder aufblickende Mama ihr zurief: \xBB"
         "Effi,\r\n"
         "eigentlich h\xE4ttest du doch wohl Kunstreiterin werden m\xFCssen. Immer\r\n"
         "am Trapez, immer Tochter der Luft. Ich glaube beinah, da\xDF du so was\r\n"
         "m\xF6"
         "chtest.\xAB\r\n",
         "Eben hatte sich Effi wieder erhoben, um abwechselnd nach links und rechts ihre "
         "turnerischen Drehungen "
         "zu machen, als die von ihrer Stickerei gerade wieder aufblickende Mama ihr zurief: \xBB"
         "Effi, "
         "eigentlich h\xE4ttest du doch wohl Kunstreiterin werden m\xFCssen. Immer am Trapez, "
         "immer Tochter der "
         "Luft. Ich glaube beinah, da\xDF du so was m\xF6"
         "chtest.\xAB\n"},
        {"a long speech in verse under its speaker's name", "in.txt",
         "SOLDIER.\r\nDoubtful it stood;\r\nAs two spent swimmers that do cling together\r\n"
         "And choke their art. The merciless Macdonwald,--\r\nWorthy to be a rebel,--for to "
         "that\r\n"
         "The multiplying villainies of nature\r\nDo swarm upon him,--from the Western isles\r\n"
         "Of kerns and gallowglasses is supplied;\r\n",
         "SOLDIER.\nDoubtful it stood;\nAs two spent swimmers that do cling together\n"
         "And choke their art. The merciless Macdonwald,\x97\nWorthy to be a rebel,\x97"
         "for to that\n"
         "The multiplying villainies of nature\nDo swarm upon him,\x97"
         "from the Western isles\n"
         "Of kerns and gallowglasses is supplied;\n"},
        {"a prose play's speeches", "in.txt",
         "THE FLOWER GIRL. Let him say what he likes. I don't want to have no\r\ntruck with "
         "him.\r\n\r\n"
         "THE BYSTANDER. You take us for dirt under your feet, don't you? Catch\r\n"
         "you taking liberties with a gentleman!\r\n",
         "THE FLOWER GIRL. Let him say what he likes. I don't want to have no truck with him.\n\n"
         "THE BYSTANDER. You take us for dirt under your feet, don't you? Catch you taking "
         "liberties with a "
         "gentleman!\n"},
        {"free verse of long and short lines", "in.txt",
         "  HERE I lie close to the grave\r\n  Of Old Bill Piersol,\r\n"
         "  Who grew rich trading with the Indians, and who\r\n  Afterwards took the Bankrupt "
         "Law\r\n"
         "  And emerged from it richer than ever\r\n  Myself grown tired of toil and poverty\r\n"
         "  And beholding how Old Bill and other grew in wealth\r\n"
         "  Robbed a traveler one Night near Proctor's Grove,\r\n",
         "  HERE I lie close to the grave\n  Of Old Bill Piersol,\n"
         "  Who grew rich trading with the Indians, and who\n  Afterwards took the Bankrupt Law\n"
         "  And emerged from it richer than ever\n  Myself grown tired of toil and poverty\n"
         "  And beholding how Old Bill and other grew in wealth\n"
         "  Robbed a traveler one Night near Proctor's Grove,\n"},
        {"an HTML book in Latin-1: its frame in <pre>, a paragraph, a letter kept as set",
         "book.htm",
         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Les "
         "Mis&eacute;rables</title></head><body>\n"
         "<pre xml:space=\"preserve\">\nThe Project Gutenberg EBook of Les Mis\xE9rables, by "
         "Victor Hugo\n\n"
         "Title: Les Mis\xE9rables\n       Complete in Five Volumes\n\nAuthor: Victor Hugo\n\n"
         "*** START OF THIS PROJECT GUTENBERG EBOOK LES MIS\xC9RABLES ***\n</pre>\n"
         "<h1>LES MIS\xC9RABLES</h1>\n<p>\n"
         "      we cannot do better than transcribe in this place a letter from\n"
         "      Mademoiselle Baptistine to Madame the Vicomtess de Boischevron, the friend\n"
         "      of her childhood. This letter is in our possession.\n</p>\n<pre "
         "xml:space=\"preserve\">\n"
         "                                        D&mdash;&mdash;, Dec. 16, 18&mdash;.\n"
         "MY GOOD MADAM: Not a day passes without our speaking of you. It is our\n"
         "established custom; but there is another reason besides.\n</pre>\n<pre "
         "xml:space=\"preserve\">\n"
         "End of the Project Gutenberg EBook of Les Mis\xE9rables, by Victor Hugo\n\n"
         "*** END OF THIS PROJECT GUTENBERG EBOOK LES MIS\xC9RABLES ***\n</pre></body></html>\n",
         "Title: Les Mis\xE9rables Complete in Five Volumes\nAuthor: Victor Hugo\n\nLES "
         "MIS\xC9RABLES\n\n"
         "we cannot do better than transcribe in this place a letter from Mademoiselle Baptistine "
         "to Madame the "
         "Vicomtess de Boischevron, the friend of her childhood. This letter is in our "
         "possession.\n\n"
         "                                        D\x97\x97, Dec. 16, 18\x97.\n"
         "MY GOOD MADAM: Not a day passes without our speaking of you. It is our\n"
         "established custom; but there is another reason besides.\n"},
    };
    // The empty options list is written out only so that the file name can be passed as the third
    // argument. Unlike the first table, no context comes before these rows, so each is judged by
    // its own lines.
    for (const auto& c : cases)
        EXPECT_EQ(prepared(c.in, {}, c.name), c.out) << c.what;
}

// Four dots in prose are an ellipsis and a full stop: the paragraph goes on
// (a table's dot leaders are in "UnwrapsProseAndKeepsWhatIsMeantAsLines").
TEST(ReaderText, AnEllipsisInProseIsNoDotLeader)
{
    // Two rows: dot leaders with no page numbers, which must keep their lines, and prose whose
    // four-dot ellipses must not stop the paragraph from joining.
    struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"dot leaders without page numbers, in a block of such lines",
         "CONTENTS\n\nThe Shop on the Square .......................\nA Letter from Lyon "
         "..........................\n"
         "The Song of the Wheels ......................\n",
         "CONTENTS\n\nThe Shop on the Square .......................\nA Letter from Lyon "
         "..........................\n"
         "The Song of the Wheels ......................\n"},
        {"a novel's four-dot ellipses, at a line's end and inside it",
         "\xE2\x80\x9CMy God! what have I done? Dolly! For God\xE2\x80\x99s sake!... You "
         "know....\xE2\x80\x9D "
         "He\r\n"
         "could not go on; there was a sob in his throat.\r\n"
         "\r\n"
         "She shut the bureau with a slam, and glanced at him.\r\n"
         "\r\n"
         "\xE2\x80\x9C"
         "Dolly, what can I say?... One thing: forgive.... Remember, cannot nine\r\n"
         "years of my life atone for an instant....\xE2\x80\x9D\r\n",
         "\x93My God! what have I done? Dolly! For God\x92s sake!... You know....\x94 He could not "
         "go on; there was a sob in his throat.\n"
         "\n"
         "She shut the bureau with a slam, and glanced at him.\n"
         "\n"
         "\x93"
         "Dolly, what can I say?... One thing: forgive.... Remember, cannot nine years of my "
         "life atone for an instant....\x94\n"},
    };
    // No context precedes these rows either. The second row's CR LF ends must also come out as
    // plain newlines, and its UTF-8 quotes as single bytes.
    for (const auto& c : cases)
        EXPECT_EQ(prepared(c.in), c.out) << c.what;
}

// A quotation or a letter indented as a whole, its lines shorter than the
// page's: judged by its own width it is prose; so is a block whose lines
// end as far from the right as they are indented, which is not centred.
TEST(ReaderText, BlocksSetNarrowerJoinByTheirOwnWidth)
{
    // Each row holds a page of full-width lines and then an indented block that must join by its
    // own narrower width. The telegram row adds lines holding one space, which count as blank and
    // collapse to one blank line.
    struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"a quotation indented by three, lines of 50 on a page of 68",
         "in a dream of the olden time, while the rain beat upon the windows,\r\n"
         "and the wind roared about the eaves and corners.  From time to\r\n"
         "time I dipped into old Sir Thomas Malory's enchanting book, and\r\n"
         "fed at its rich feast of prodigies and adventures, breathed in\r\n"
         "the fragrance of its obsolete names, and dreamed again.  Midnight\r\n"
         "being come at length, I read another tale, for a nightcap--this\r\n"
         "which here follows, to wit:\r\n"
         "\r\n"
         "HOW SIR LAUNCELOT SLEW TWO GIANTS, AND MADE A CASTLE FREE\r\n"
         "\r\n"
         "   Anon withal came there upon him two great giants,\r\n"
         "   well armed, all save the heads, with two horrible\r\n"
         "   clubs in their hands.  Sir Launcelot put his shield\r\n"
         "   afore him, and put the stroke away of the one\r\n"
         "   giant, and with his sword he clave his head asunder.\r\n"
         "   When his fellow saw that, he ran away as he were\r\n"
         "   wood [*demented], for fear of the horrible strokes,\r\n"
         "   and Sir Launcelot after him with all his might,\r\n",
         "in a dream of the olden time, while the rain beat upon the windows, and the wind roared "
         "about "
         "the eaves and corners. From time to time I dipped into old Sir Thomas Malory's "
         "enchanting "
         "book, and fed at its rich feast of prodigies and adventures, breathed in the fragrance "
         "of "
         "its obsolete names, and dreamed again. Midnight being come at length, I read another "
         "tale, "
         "for a nightcap\x97this which here follows, to wit:\n"
         "\n"
         "HOW SIR LAUNCELOT SLEW TWO GIANTS, AND MADE A CASTLE FREE\n"
         "\n"
         "Anon withal came there upon him two great giants, well armed, all save the heads, with "
         "two "
         "horrible clubs in their hands. Sir Launcelot put his shield afore him, and put the "
         "stroke "
         "away of the one giant, and with his sword he clave his head asunder. When his fellow saw "
         "that, he ran away as he were wood [*demented], for fear of the horrible strokes, and Sir "
         "Launcelot after him with all his might,\n"},
        {"a telegram in a novel typed by hand, its signature set right",
         "at it in perplexity, then stepped into the ele-\r\n"
         "vator without opening it.  As she walked down\r\n"
         "the corridor toward her room, she reflected that\r\n"
         "she was, in a manner, immune from evil tid-\r\n"
         "ings.  On reaching her room she locked the door,\r\n"
         "and sitting down on a chair by the dresser,\r\n"
         "opened the telegram.  It was from Hanover,\r\n"
         "and it read:--\r\n"
         " \r\n"
         " \r\n"
         "     Arrived Hanover last night.  Shall wait\r\n"
         "     here until you come.  Please hurry.\r\n"
         "                              CARL LINSTRUM.\r\n"
         " \r\n"
         "     Alexandra put her head down on the dresser\r\n"
         "and burst into tears.\r\n"
         " \r\n"
         " \r\n"
         " \r\n",
         "at it in perplexity, then stepped into the ele-vator without opening it. As she walked "
         "down "
         "the corridor toward her room, she reflected that she was, in a manner, immune from evil "
         "tid-ings. "
         "On reaching her room she locked the door, and sitting down on a chair by the dresser, "
         "opened "
         "the telegram. It was from Hanover, and it read:\x97\n"
         "\n"
         "Arrived Hanover last night. Shall wait here until you come. Please hurry.\n"
         "\n"
         "CARL LINSTRUM.\n"
         "\n"
         "Alexandra put her head down on the dresser and burst into tears.\n"},
        {"quotations indented by four, ending four short of the page",
         "\r\n"
         "THE ART OF PUBLIC SPEAKING\r\n"
         "\r\n"
         "    Sense never fails to give them that have it, Words enough to\r\n"
         "    make them understood. It too often happens in some\r\n"
         "    conversations, as in Apothecary Shops, that those Pots that are\r\n"
         "    Empty, or have Things of small Value in them, are as gaudily\r\n"
         "    Dress'd as those that are full of precious Drugs.\r\n"
         "\r\n"
         "    They that soar too high, often fall hard, making a low and level\r\n"
         "    Dwelling preferable. The tallest Trees are most in the Power of\r\n"
         "    the Winds, and Ambitious Men of the Blasts of Fortune. Buildings\r\n"
         "    have need of a good Foundation, that lie so much exposed to the\r\n"
         "    Weather.\r\n"
         "\r\n",
         "THE ART OF PUBLIC SPEAKING\n"
         "\n"
         "Sense never fails to give them that have it, Words enough to make them understood. It "
         "too "
         "often happens in some conversations, as in Apothecary Shops, that those Pots that are "
         "Empty, "
         "or have Things of small Value in them, are as gaudily Dress'd as those that are full of "
         "precious "
         "Drugs.\n"
         "\n"
         "They that soar too high, often fall hard, making a low and level Dwelling preferable. "
         "The "
         "tallest Trees are most in the Power of the Winds, and Ambitious Men of the Blasts of "
         "Fortune. "
         "Buildings have need of a good Foundation, that lie so much exposed to the Weather.\n"},
    };
    // Prepared with no options; the inputs carry CR LF ends, which the outputs show as single
    // newlines.
    for (const auto& c : cases)
        EXPECT_EQ(prepared(c.in), c.out) << c.what;
}

// Short speeches in verse under their speaker, short stanzas, stanzas in
// lower case, verse in Cyrillic: by capitals (Unicode's), line ends, the
// speaker's name and the blocks around; prose among them still joins.
TEST(ReaderText, VerseInPlaysAndPoemsStaysVerse)
{
    // The rows mix verse and prose in one text, so each expected output shows which blocks keep
    // their line breaks and which join. The two Russian rows differ only in using spaces or tabs
    // for indentation.
    struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"a play: speeches of one and two lines in verse, one in prose, a stage direction",
         "But I am faint; my gashes cry for help.\r\n"
         "\r\n"
         "DUNCAN.\r\n"
         "So well thy words become thee as thy wounds;\r\n"
         "They smack of honor both.--Go, get him surgeons.\r\n"
         "\r\n"
         "[Exit Soldier, attended.]\r\n"
         "\r\n"
         "Who comes here?\r\n"
         "\r\n"
         "MALCOLM.\r\n"
         "The worthy Thane of Ross.\r\n"
         "\r\n"
         "\r\n"
         "[Alarum within. Enter King Duncan, Malcolm, Donalbain, Lennox,\r\n"
         "with Attendants, meeting a bleeding Soldier.]\r\n"
         "\r\n"
         "PORTER.\r\n"
         "Here's a knocking indeed! If a man were porter of hell-gate, he\r\n"
         "should have old turning the key. [Knocking.] Knock, knock, knock.\r\n"
         "Who's there, i' the name of Belzebub? Here's a farmer that hanged\r\n"
         "himself on the expectation of plenty: come in time; have napkins\r\n",
         "But I am faint; my gashes cry for help.\n"
         "\n"
         "DUNCAN.\n"
         "So well thy words become thee as thy wounds;\n"
         "They smack of honor both.\x97Go, get him surgeons.\n"
         "\n"
         "[Exit Soldier, attended.]\n"
         "\n"
         "Who comes here?\n"
         "\n"
         "MALCOLM.\n"
         "The worthy Thane of Ross.\n"
         "\n"
         "[Alarum within. Enter King Duncan, Malcolm, Donalbain, Lennox, with Attendants, meeting "
         "a "
         "bleeding Soldier.]\n"
         "\n"
         "PORTER.\n"
         "Here's a knocking indeed! If a man were porter of hell-gate, he should have old turning "
         "the "
         "key. [Knocking.] Knock, knock, knock. Who's there, i' the name of Belzebub? Here's a "
         "farmer "
         "that hanged himself on the expectation of plenty: come in time; have napkins\n"},
        {"stanzas of three lines, some long",
         "  The Hill\r\n"
         "\r\n"
         "  Where are Elmer, Herman, Bert, Tom and Charley,\r\n"
         "  The weak of will, the strong of arm, the clown, the boozer, the fighter?\r\n"
         "  All, all are sleeping on the hill.\r\n"
         "\r\n"
         "  Where are Ella, Kate, Mag, Lizzie and Edith,\r\n"
         "  The tender heart, the simple soul, the loud, the proud, the happy one?--\r\n"
         "  All, all are sleeping on the hill.\r\n",
         "The Hill\n"
         "\n"
         "  Where are Elmer, Herman, Bert, Tom and Charley,\n"
         "  The weak of will, the strong of arm, the clown, the boozer, the fighter?\n"
         "  All, all are sleeping on the hill.\n"
         "\n"
         "  Where are Ella, Kate, Mag, Lizzie and Edith,\n"
         "  The tender heart, the simple soul, the loud, the proud, the happy one?\x97\n"
         "  All, all are sleeping on the hill.\n"},
        {"free verse in lower case, in a book of poems",
         "    My townspeople, beyond in the great world,\r\n"
         "    are many with whom it were far more\r\n"
         "    profitable for me to live than here with you.\r\n"
         "    These whirr about me calling, calling!\r\n"
         "    and for my own part I answer them, loud as I can,\r\n"
         "    but they, being free, pass!\r\n"
         "    I remain! Therefore, listen!\r\n"
         "    For you will not soon have another singer.\r\n"
         "\r\n"
         "    First I say this: you have seen\r\n"
         "    the strange birds, have you not, that sometimes\r\n"
         "    rest upon our river in winter?\r\n"
         "\r\n",
         "    My townspeople, beyond in the great world,\n"
         "    are many with whom it were far more\n"
         "    profitable for me to live than here with you.\n"
         "    These whirr about me calling, calling!\n"
         "    and for my own part I answer them, loud as I can,\n"
         "    but they, being free, pass!\n"
         "    I remain! Therefore, listen!\n"
         "    For you will not soon have another singer.\n"
         "\n"
         "    First I say this: you have seen\n"
         "    the strange birds, have you not, that sometimes\n"
         "    rest upon our river in winter?\n"},
        {"a sonnet one of whose lines starts in lower case, in prose",
         "It was the kind of evening when the sea\n"
         "forgets to move. The keeper climbed the steps\n"
         "of the tower with a lamp in one hand and a\n"
         "book in the other, as he had done for thirty\n"
         "years, and at the top he sat down by the great\n"
         "lens and opened the book where a folded letter\n"
         "marked his place, and read aloud to the gulls.\n"
         "\n"
         "Let me not to the marriage of true minds\n"
         "Admit impediments. Love is not love\n"
         "Which alters when it alteration finds,\n"
         "Or bends with the remover to remove:\n"
         "O no! it is an ever-fixed mark\n"
         "That looks on tempests and is never shaken;\n"
         "It is the star to every wandering bark,\n"
         "Whose worth's unknown, although his height be taken.\n"
         "Love's not Time's fool, though rosy lips and cheeks\n"
         "within his bending sickle's compass come:\n"
         "Love alters not with his brief hours and weeks,\n"
         "But bears it out even to the edge of doom.\n"
         "If this be error and upon me proved,\n"
         "I never writ, nor no man ever loved.\n"
         "\n"
         "Nobody had written to him for a long time. The\n"
         "letter was his own, never sent: a list of the\n"
         "things he meant to say to his brother, who\n"
         "lived inland and had never once come to see\n"
         "the light.\n",
         "It was the kind of evening when the sea forgets to move. The keeper climbed the steps of "
         "the tower with a lamp in one hand and a book in the other, as he had done for thirty "
         "years, "
         "and at the top he sat down by the great lens and opened the book where a folded letter "
         "marked "
         "his place, and read aloud to the gulls.\n"
         "\n"
         "Let me not to the marriage of true minds\n"
         "Admit impediments. Love is not love\n"
         "Which alters when it alteration finds,\n"
         "Or bends with the remover to remove:\n"
         "O no! it is an ever-fixed mark\n"
         "That looks on tempests and is never shaken;\n"
         "It is the star to every wandering bark,\n"
         "Whose worth's unknown, although his height be taken.\n"
         "Love's not Time's fool, though rosy lips and cheeks\n"
         "within his bending sickle's compass come:\n"
         "Love alters not with his brief hours and weeks,\n"
         "But bears it out even to the edge of doom.\n"
         "If this be error and upon me proved,\n"
         "I never writ, nor no man ever loved.\n"
         "\n"
         "Nobody had written to him for a long time. The letter was his own, never sent: a list of "
         "the things he meant to say to his brother, who lived inland and had never once come to "
         "see "
         "the light.\n"},
        {"Russian verse indented by spaces",
         "     Рукою верной я писал;\n"
         "     Примите ж вы мой труд игривый!\n"
         "     Ничьих не требуя похвал,\n"
         "     Счастлив уж я надеждой сладкой,\n"
         "\n"
         "              \n"
         "    Песнь первая\n"
         "   \n"
         "            У лукоморья дуб зелёный;\n"
         "     Златая цепь на дубе том:\n"
         "     И днём и ночью кот учёный\n",
         "     Rukoyu vernoy ya pisal;\n"
         "     Primite zh vy moy trud igrivyy!\n"
         "     Nich'ikh ne trebuya pokhval,\n"
         "     Schastliv uzh ya nadezhdoy sladkoy,\n"
         "\n"
         "Pesn' pervaya\n"
         "\n"
         "            U lukomor'ya dub zel\xEBnyy;\n"
         "     Zlataya tsep' na dube tom:\n"
         "     I dn\xEBm i noch'yu kot uch\xEBnyy\n"},
        {"Russian verse indented by tabs",
         "\tРукою верной я писал;\n"
         "\tПримите ж вы мой труд игривый!\n"
         "\tНичьих не требуя похвал,\n"
         "\tСчастлив уж я надеждой сладкой,\n"
         "\n"
         "\t         \n"
         "    Песнь первая\n"
         "   \n"
         "\t       У лукоморья дуб зелёный;\n"
         "\tЗлатая цепь на дубе том:\n"
         "\tИ днём и ночью кот учёный\n",
         "\tRukoyu vernoy ya pisal;\n"
         "\tPrimite zh vy moy trud igrivyy!\n"
         "\tNich'ikh ne trebuya pokhval,\n"
         "\tSchastliv uzh ya nadezhdoy sladkoy,\n"
         "\n"
         "Pesn' pervaya\n"
         "\n"
         "\t       U lukomor'ya dub zel\xEBnyy;\n"
         "\tZlataya tsep' na dube tom:\n"
         "\tI dn\xEBm i noch'yu kot uch\xEBnyy\n"},
        {"German prose whose lines start with nouns stays prose",
         "stellte der \xBBPh\xF6nix\xAB, von dem seit langem vergeblich gew\xFCnscht wurde,\r\n"
         "da\xDF er in einer passagierfreien Stunde sich seines Namens entsinnen\r\n"
         "und verbrennen m\xF6ge, regelm\xE4\xDFig seine Fahrten ein, weshalb denn\r\n"
         "auch Innstetten bereits von Stettin aus an seinen Kutscher Kruse\r\n"
         "telegrafiert hatte: \xBB"
         "F\xFCnf Uhr Bahnhof Klein-Tantow. Bei gutem Wetter\r\n"
         "offener Wagen.\xAB\r\n"
         "\r\n"
         "Und nun war gutes Wetter, und Kruse hielt in offenem Gef\xE4hrt am\r\n"
         "Bahnhof und begr\xFC\xDFte die Ankommenden mit dem vorschriftsm\xE4\xDFigen\r\n"
         "Anstand eines herrschaftlichen Kutschers. \xBBNun, Kruse, alles in\r\n"
         "Ordnung?\xAB\r\n"
         "\r\n"
         "\xBBZu Befehl, Herr Landrat.\xAB\r\n"
         "\r\n"
         "\xBB"
         "Dann, Effi, bitte, steig ein.\xAB Und w\xE4hrend Effi dem nachkam und einer\r\n"
         "von den Bahnhofsleuten einen kleinen Handkoffer vorn beim Kutscher\r\n"
         "unterbrachte, gab Innstetten Weisung, den Rest des Gep\xE4"
         "cks mit dem\r\n"
         "Omnibus nachzuschicken. Gleich danach nahm auch er seinen Platz, bat,\r\n",
         "stellte der \xBBPh\xF6nix\xAB, von dem seit langem vergeblich gew\xFCnscht wurde, da\xDF "
         "er in einer passagierfreien Stunde sich seines Namens entsinnen und verbrennen m\xF6ge, "
         "regelm\xE4\xDFig "
         "seine Fahrten ein, weshalb denn auch Innstetten bereits von Stettin aus an seinen "
         "Kutscher "
         "Kruse telegrafiert hatte: \xBB"
         "F\xFCnf Uhr Bahnhof Klein-Tantow. Bei gutem Wetter offener "
         "Wagen.\xAB\n"
         "\n"
         "Und nun war gutes Wetter, und Kruse hielt in offenem Gef\xE4hrt am Bahnhof und "
         "begr\xFC\xDFte "
         "die Ankommenden mit dem vorschriftsm\xE4\xDFigen Anstand eines herrschaftlichen "
         "Kutschers. "
         "\xBBNun, Kruse, alles in Ordnung?\xAB\n"
         "\n"
         "\xBBZu Befehl, Herr Landrat.\xAB\n"
         "\n"
         "\xBB"
         "Dann, Effi, bitte, steig ein.\xAB Und w\xE4hrend Effi dem nachkam und einer von den "
         "Bahnhofsleuten einen kleinen Handkoffer vorn beim Kutscher unterbrachte, gab Innstetten "
         "Weisung, "
         "den Rest des Gep\xE4"
         "cks mit dem Omnibus nachzuschicken. Gleich danach nahm auch er seinen "
         "Platz, bat,\n"},
    };
    // Each row runs alone, and the Cyrillic rows must also leave stderr empty, since every
    // character they hold has a romanised form.
    for (const auto& c : cases)
        EXPECT_EQ(prepared(c.in), c.out) << c.what;
}

// Tables of contents without dot leaders, lists of plates with hanging
// lines, a bill, an itinerary: each row a line, each item's hanging lines
// joined to it.
TEST(ReaderText, TablesAndListsKeepTheirRows)
{
    // Table rows set with spaces, dot leaders or page numbers stay lines, but a row that runs onto
    // an indented hanging line is joined to it. Inside a joined row the runs of spaces shrink to
    // one, while rows that join nothing keep theirs, as PLATE II's double space shows.
    struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"contents with numbers set right by spaces, roman and arabic",
         "\r\n"
         "Table of Contents\r\n"
         "                                                              Page\r\n"
         "THINGS TO THINK OF FIRST--A FOREWORD                           IX\r\n"
         "CHAPTER I--ACQUIRING CONFIDENCE BEFORE AN AUDIENCE              1\r\n"
         "CHAPTER II--THE SIN OF MONOTONY                                10\r\n"
         "\r\n"
         "CHAPTER XXX--AFTER-DINNER AND OTHER OCCASIONAL SPEAKING       362\r\n"
         "CHAPTER XXXI--MAKING CONVERSATION EFFECTIVE                   372\r\n"
         "\r\n"
         "APPENDIX A--FIFTY QUESTIONS FOR DEBATE        379\r\n",
         "Table of Contents\n"
         "                                                              Page\n"
         "THINGS TO THINK OF FIRST\x97"
         "A FOREWORD                           IX\n"
         "CHAPTER I\x97"
         "ACQUIRING CONFIDENCE BEFORE AN AUDIENCE              1\n"
         "CHAPTER II\x97THE SIN OF MONOTONY                                10\n"
         "\n"
         "CHAPTER XXX\x97"
         "AFTER-DINNER AND OTHER OCCASIONAL SPEAKING       362\n"
         "CHAPTER XXXI\x97MAKING CONVERSATION EFFECTIVE                   372\n"
         "\n"
         "APPENDIX A\x97"
         "FIFTY QUESTIONS FOR DEBATE        379\n"},
        {"contents of one row to a block",
         "\r\n"
         "\r\n"
         "PAGE\r\n"
         "\r\n"
         "SUB TERRA                                               13\r\n"
         "\r\n"
         "PASTORAL                                                14\r\n"
         "\r\n"
         "CHICKORY AND DAISIES                                    15\r\n",
         "PAGE\n"
         "\n"
         "SUB TERRA                                               13\n"
         "\n"
         "PASTORAL                                                14\n"
         "\n"
         "CHICKORY AND DAISIES                                    15\n"},
        {"lists of illustrations and of plates with hanging lines",
         "The book came with a great many pictures, which the children looked at\n"
         "long before they could read a word of the stories that went with them.\n"
         "\n"
         "LIST OF ILLUSTRATIONS\n"
         "\n"
         "THE LADY OF THE LAKE                                       _Frontispiece_\n"
         "SIR LAUNCELOT AND THE TWO GIANTS, FROM A DRAWING MADE BY\n"
         "    THE AUTHOR'S FRIEND                                               12\n"
         "THE CASTLE ON THE HILL                                                30\n"
         "\"HE RODE AWAY INTO THE FOREST, AND WAS NEVER AFTERWARDS\n"
         "    SEEN AGAIN\"                                                       44\n"
         "\n"
         "PLATE I.   The Tomb of Hafiz at Shiraz, from a drawing made by the\n"
         "           author's companion on the spot.\n"
         "PLATE II.  The Garden of the Forty Pillars at Ispahan.\n"
         "PLATE III. A Persian lady in the dress of the court, with her\n"
         "           attendants and a eunuch.\n",
         "The book came with a great many pictures, which the children looked at long before they "
         "could "
         "read a word of the stories that went with them.\n"
         "\n"
         "LIST OF ILLUSTRATIONS\n"
         "\n"
         "THE LADY OF THE LAKE                                       _Frontispiece_\n"
         "SIR LAUNCELOT AND THE TWO GIANTS, FROM A DRAWING MADE BY THE AUTHOR'S FRIEND 12\n"
         "THE CASTLE ON THE HILL                                                30\n"
         "\"HE RODE AWAY INTO THE FOREST, AND WAS NEVER AFTERWARDS SEEN AGAIN\" 44\n"
         "\n"
         "PLATE I. The Tomb of Hafiz at Shiraz, from a drawing made by the author's companion on "
         "the "
         "spot.\n"
         "PLATE II.  The Garden of the Forty Pillars at Ispahan.\n"
         "PLATE III. A Persian lady in the dress of the court, with her attendants and a "
         "eunuch.\n"},
        {"a bill whose item runs onto a hanging line",
         "   1 roast of mutton . . . . . . . . . . . .   400\r\n"
         "   1 ham . . . . . . . . . . . . . . . . . .   800\r\n"
         "   1 sucking pig . . . . . . . . . . . . . .   500\r\n"
         "   2 crockery dinner sets  . . . . . . . . . 6,000\r\n"
         "   2 men's suits and underwear . . . . . . . 2,800\r\n"
         "   1 stuff and 1 linsey-woolsey gown\r\n"
         "     and underwear . . . . . . . . . . . . . 1,600\r\n"
         "   8 wooden goblets  . . . . . . . . . . . .   800\r\n",
         "   1 roast of mutton . . . . . . . . . . . .   400\n"
         "   1 ham . . . . . . . . . . . . . . . . . .   800\n"
         "   1 sucking pig . . . . . . . . . . . . . .   500\n"
         "   2 crockery dinner sets  . . . . . . . . . 6,000\n"
         "   2 men's suits and underwear . . . . . . . 2,800\n"
         "   1 stuff and 1 linsey-woolsey gown and underwear . . . . . . . . . . . . . 1,600\n"
         "   8 wooden goblets  . . . . . . . . . . . .   800\n"},
        {"an itinerary whose last cells are words",
         "que la section entre Rothal et Allahabad a \xE9t\xE9 ouverte sur le\r\n"
         "\xABGreat-Indian peninsular railway\xBB, et voici le calcul \xE9tabli par le\r\n"
         "_Morning Chronicle_:\r\n"
         "\r\n"
         "  De Londres \xE0 Suez par le Mont-Cenis\r\n"
         "     et Brindisi, railways et paquebots:          7 jours.\r\n"
         "  De Suez \xE0 Bombay, paquebot:                    13 jours.\r\n"
         "  De Bombay \xE0 Calcutta, railway:                  3 jours.\r\n"
         "  De Calcutta \xE0 Hong-Kong (Chine), paquebot:     13 jours.\r\n"
         "  De Hong-Kong \xE0 Yokohama (Japon), paquebot:      6 jours.\r\n"
         "  De Yokohama \xE0 San Francisco, paquebot:         22 jours.\r\n"
         "  De San Francisco New York, rail-road:           7 jours.\r\n"
         "  De New York \xE0 Londres, paquebot et railway:     9 jours.\r\n"
         "                           Total:                80 jours.\r\n",
         "que la section entre Rothal et Allahabad a \xE9t\xE9 ouverte sur le\n"
         "\xABGreat-Indian peninsular railway\xBB, et voici le calcul \xE9tabli par le\n"
         "_Morning Chronicle_:\n"
         "\n"
         "  De Londres \xE0 Suez par le Mont-Cenis et Brindisi, railways et paquebots: 7 jours.\n"
         "  De Suez \xE0 Bombay, paquebot:                    13 jours.\n"
         "  De Bombay \xE0 Calcutta, railway:                  3 jours.\n"
         "  De Calcutta \xE0 Hong-Kong (Chine), paquebot:     13 jours.\n"
         "  De Hong-Kong \xE0 Yokohama (Japon), paquebot:      6 jours.\n"
         "  De Yokohama \xE0 San Francisco, paquebot:         22 jours.\n"
         "  De San Francisco New York, rail-road:           7 jours.\n"
         "  De New York \xE0 Londres, paquebot et railway:     9 jours.\n"
         "                           Total:                80 jours.\n"},
    };
    // The rows' CR LF ends come out as newlines, and their leading blank lines come out as
    // nothing.
    for (const auto& c : cases)
        EXPECT_EQ(prepared(c.in), c.out) << c.what;
}

// However the source marks its paragraphs (blank lines, indentation,
// hanging indentation or only a short last line), they come out parted
// the same way: the reader does not indent.
TEST(ReaderText, EveryParagraphIsPartedByABlankLine)
{
    // Three ways of marking paragraphs in source text; each expected output parts them by exactly
    // one blank line.
    struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"paragraphs that hang: the first line flush, the others indented",
         " remark, the crisis at which we are arrived may with propriety be\r\n"
         " regarded as the era in which that decision is to be made; and a\r\n"
         " wrong election of the part we shall act may, in this view, deserve\r\n"
         " to be considered as the general misfortune of mankind.\r\n"
         "This idea will add the inducements of philanthropy to those of\r\n"
         " patriotism, to heighten the solicitude which all considerate and\r\n"
         " good men must feel for the event. Happy will it be if our choice\r\n"
         " should be directed by a judicious estimate of our true interests,\r\n"
         " unperplexed and unbiased by considerations not connected with the\r\n"
         " public good. But this is a thing more ardently to be wished than\r\n"
         " seriously to be expected. The plan offered to our deliberations\r\n"
         " affects too many particular interests, innovates upon too many local\r\n"
         " institutions, not to involve in its discussion a variety of objects\r\n"
         " foreign to its merits, and of views, passions and prejudices little\r\n"
         " favorable to the discovery of truth.\r\n"
         "Among the most formidable of the obstacles which the new\r\n"
         " Constitution will have to encounter may readily be distinguished the\r\n"
         " obvious interest of a certain class of men in every State to resist\r\n"
         " all changes which may hazard a diminution of the power, emolument,\r\n"
         " and consequence of the offices they hold under the State\r\n"
         " establishments; and the perverted ambition of another class of men,\r\n"
         " who will either hope to aggrandize themselves by the confusions of\r\n"
         " their country, or will flatter themselves with fairer prospects of\r\n"
         " elevation from the subdivision of the empire into several partial\r\n"
         " confederacies than from its union under one government.\r\n",
         "remark, the crisis at which we are arrived may with propriety be regarded as the era in "
         "which "
         "that decision is to be made; and a wrong election of the part we shall act may, in this "
         "view, "
         "deserve to be considered as the general misfortune of mankind.\n"
         "\n"
         "This idea will add the inducements of philanthropy to those of patriotism, to heighten "
         "the "
         "solicitude which all considerate and good men must feel for the event. Happy will it be "
         "if "
         "our choice should be directed by a judicious estimate of our true interests, unperplexed "
         "and unbiased by considerations not connected with the public good. But this is a thing "
         "more "
         "ardently to be wished than seriously to be expected. The plan offered to our "
         "deliberations "
         "affects too many particular interests, innovates upon too many local institutions, not "
         "to "
         "involve in its discussion a variety of objects foreign to its merits, and of views, "
         "passions "
         "and prejudices little favorable to the discovery of truth.\n"
         "\n"
         "Among the most formidable of the obstacles which the new Constitution will have to "
         "encounter "
         "may readily be distinguished the obvious interest of a certain class of men in every "
         "State "
         "to resist all changes which may hazard a diminution of the power, emolument, and "
         "consequence "
         "of the offices they hold under the State establishments; and the perverted ambition of "
         "another "
         "class of men, who will either hope to aggrandize themselves by the confusions of their "
         "country, "
         "or will flatter themselves with fairer prospects of elevation from the subdivision of "
         "the "
         "empire into several partial confederacies than from its union under one government.\n"},
        {"paragraphs marked by nothing but a short last line",
         "one side, compressing the mouth and face to a mere\r\n"
         "mass of ruddy flesh on account of the exertion, and\r\n"
         "drawing up the watch by its chain, like a bucket from a\r\n"
         "well.\r\n"
         "But some thoughtfull persons, who had seen him\r\n"
         "walking across one of his fields on a certain December\r\n"
         "morning -- sunny and exceedingly mild -- might have\r\n"
         "regarded Gabriel Oak in other aspects than these. In\r\n"
         "his face one might notice that many of the hues and\r\n"
         "curves of youth had tarried on to manhood: there even\r\n"
         "remained in his remoter crannies some relics of the boy.\r\n"
         "His height and breadth would have been sufficient to\r\n"
         "make his presence imposing, had they been exhibited\r\n",
         "one side, compressing the mouth and face to a mere mass of ruddy flesh on account of the "
         "exertion, and drawing up the watch by its chain, like a bucket from a well.\n"
         "\n"
         "But some thoughtfull persons, who had seen him walking across one of his fields on a "
         "certain "
         "December morning \x97 sunny and exceedingly mild \x97 might have regarded Gabriel Oak in "
         "other aspects than these. In his face one might notice that many of the hues and curves "
         "of "
         "youth had tarried on to manhood: there even remained in his remoter crannies some relics "
         "of the boy. His height and breadth would have been sufficient to make his presence "
         "imposing, "
         "had they been exhibited\n"},
        {"dialogue marked so",
         "than half a minute, when the vehicle was brought to a\r\n"
         "standstill just beneath his eyes.\r\n"
         "\"The tailboard of the waggon is gone, Miss.\" said the\r\n"
         "waggoner.\r\n"
         "\"Then I heard it fall.\" said the girl, in a soft, though\r\n"
         "not particularly low voice. \"I heard a noise I could\r\n"
         "not account for when we were coming up the hill.\"\r\n"
         "\"I'll run back.\"\r\n"
         "\"Do.\" she answered.\r\n"
         "The sensible horses stood -- perfectly still, and the\r\n"
         "waggoner's steps sank fainter and fainter in the distance.\r\n",
         "than half a minute, when the vehicle was brought to a standstill just beneath his eyes.\n"
         "\n"
         "\"The tailboard of the waggon is gone, Miss.\" said the waggoner.\n"
         "\n"
         "\"Then I heard it fall.\" said the girl, in a soft, though not particularly low voice. "
         "\"I "
         "heard a noise I could not account for when we were coming up the hill.\" \"I'll run "
         "back.\"\n"
         "\n"
         "\"Do.\" she answered.\n"
         "\n"
         "The sensible horses stood \x97 perfectly still, and the waggoner's steps sank fainter "
         "and "
         "fainter in the distance.\n"},
    };
    // Each row runs alone, with no context before it.
    for (const auto& c : cases)
        EXPECT_EQ(prepared(c.in), c.out) << c.what;
}

// A line that goes on in lower case, or after a dash, continues its
// paragraph whatever starts it.
TEST(ReaderText, LinesThatGoOnAreJoined)
{
    // Rows where a line starts with a dash or a space and still goes on with the paragraph before
    // it.
    struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"a spaced dash at a line's start is no bullet",
         "nach den Auff\xFChrungen (aber kommt mir nicht mit Dienstmann oder\r\n"
         "Mausefallenh\xE4ndler) ist Ball. Und du mu\xDFt bedenken, mein erster\r\n"
         "gro\xDF"
         "er Ball ist vielleicht auch mein letzter. Unter sechs Kameraden\r\n"
         "- nat\xFCrlich beste T\xE4nzer - wird gar nicht angenommen. Und mit dem\r\n"
         "Fr\xFChzug k\xF6nnt ihr wieder zur\xFC"
         "ck.\xAB Der Vetter versprach alles, und so\r\n"
         "trennte man sich.\r\n",
         "nach den Auff\xFChrungen (aber kommt mir nicht mit Dienstmann oder "
         "Mausefallenh\xE4ndler) "
         "ist Ball. Und du mu\xDFt bedenken, mein erster gro\xDF"
         "er Ball ist vielleicht auch mein "
         "letzter. Unter sechs Kameraden - nat\xFCrlich beste T\xE4nzer - wird gar nicht "
         "angenommen. "
         "Und mit dem Fr\xFChzug k\xF6nnt ihr wieder zur\xFC"
         "ck.\xAB Der Vetter versprach alles, "
         "und so trennte man sich.\n"},
        {"a dash on a line indented by one",
         "Between this half-wooded, half naked hill, and the\r\n"
         "vague still horizon that its summit indistinctly com-\r\n"
         "manded, was a mysterious sheet of fathomless shade\r\n"
         " -- the sounds from which suggested that what it con-\r\n"
         "cealed bore some reduced resemblance to features here.\r\n"
         "The thin grasses, more or less coating the hill, were\r\n",
         "Between this half-wooded, half naked hill, and the vague still horizon that its summit "
         "indistinctly "
         "com-manded, was a mysterious sheet of fathomless shade\x97 the sounds from which "
         "suggested "
         "that what it con-cealed bore some reduced resemblance to features here. The thin "
         "grasses, "
         "more or less coating the hill, were\n"},
        {"a stray space before a line that goes on",
         "simply duels between strangers--duels between people who had never\r\n"
         "even been introduced to each other, and between whom existed no\r\n"
         "cause of offense whatever.  Many a time I had seen a couple of boys,\r\n"
         "strangers, meet by chance, and say simultaneously, \xE2\x80\x9CI can lick "
         "you,\xE2\x80\x9D\r\n"
         " and go at it on the spot; but I had always imagined until now that\r\n"
         "that sort of thing belonged to children only, and was a sign and\r\n"
         "mark of childhood; but here were these big boobies sticking to it\r\n",
         "simply duels between strangers\x97"
         "duels between people who had never even been introduced "
         "to each other, and between whom existed no cause of offense whatever. Many a time I had "
         "seen "
         "a couple of boys, strangers, meet by chance, and say simultaneously, \x93I can lick "
         "you,\x94 "
         "and go at it on the spot; but I had always imagined until now that that sort of thing "
         "belonged "
         "to children only, and was a sign and mark of childhood; but here were these big boobies "
         "sticking "
         "to it\n"},
    };
    // Each row runs alone; the UTF-8 quotes of the last row must also map to single bytes with
    // nothing said on stderr.
    for (const auto& c : cases)
        EXPECT_EQ(prepared(c.in), c.out) << c.what;
}

// Lines far longer than any wrap width and short lines with no sign of wrapping give the tool
// nothing to join. The two-space indent of the last line is kept too.
TEST(ReaderText, ATextOfWholeParagraphsComesOutUnchanged)
{
    const std::string text = "The shop stood on the corner of the square, between the baker and "
                             "the cafe, and its window was full "
                             "of clocks that all told a different hour, which nobody in the town "
                             "had ever thought strange.\n"
                             "They are not wrong, said the clockmaker when the mayor complained "
                             "about them: each of them keeps the "
                             "time of somewhere else, and one of them keeps the time of a ship "
                             "that sank a hundred years ago.\n"
                             "\n"
                             "Short lines stay too.\n"
                             "  And indented ones.\n";
    // The input is its own expectation, so any change at all, even one collapsed space, fails the
    // test.
    EXPECT_EQ(prepared(text), text);
}

// -l keeps every line as the source sets it. The prose stays wrapped at 66, the three blank lines
// stay three, and the doubled and trailing spaces stay, but the dash is still converted.
TEST(ReaderText, KeepLinesJoinsNothing)
{
    const std::string text = wrapped(PROSE_1, 66) + "\n\n\n  A line--kept   as it is.  \n";
    // The expectation is the input with its one "--" replaced. find gives the first occurrence,
    // which is in the last line, since the prose holds none.
    std::string out = text;
    out.replace(out.find("--"), 2, "\x97");
    // Both spellings of the option must give the same output.
    EXPECT_EQ(prepared(text, {"-l"}), out);
    EXPECT_EQ(prepared(text, {"--lines"}), out);
}

// Every row decodes to the same cp1252 bytes unless it names another table. This lets the decoding
// paths, with and without marks, by detection or by -f, be compared against one expectation.
TEST(ReaderText, DecodesEachEncoding)
{
    // "Caf\u00e9 \u201cn\u00e4\u00efve\u201d" in each form: the output in cp1252
    const std::string out = "Caf\xE9 \x93n\xE4\xEFve\x94\nLine two.\n";
    // The UTF-16 and UTF-32 forms are built by hand from one u16string. Every character here lies
    // below U+10000, so one char16_t is one whole character and needs no surrogate pair.
    std::string utf16le, utf16be, utf32le, utf32be;
    for (char16_t c : std::u16string(u"Caf\u00E9 \u201Cn\u00E4\u00EFve\u201D\nLine two.\n")) {
        // Low byte first for little-endian and high byte first for big-endian: U+201C gives 0x1C
        // 0x20 and 0x20 0x1C.
        utf16le += {char(c & 0xFF), char(c >> 8)};
        utf16be += {char(c >> 8), char(c & 0xFF)};
        // UTF-32 is the same value widened to four bytes; its two high bytes are zero for every
        // character in this string.
        utf32le += {char(c & 0xFF), char(c >> 8), '\0', '\0'};
        utf32be += {'\0', '\0', char(c >> 8), char(c & 0xFF)};
    }
    // args are options placed before the file. out is the shared expectation for every row that
    // converts into the default table.
    struct {
        const char* what;
        std::string in;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"UTF-8", "Caf\xC3\xA9 \xE2\x80\x9Cn\xC3\xA4\xC3\xAFve\xE2\x80\x9D\nLine two.\n", {}, out},
        {"UTF-8 with a byte-order mark and CR LF",
         "\xEF\xBB\xBF"
         "Caf\xC3\xA9 \xE2\x80\x9Cn\xC3\xA4\xC3\xAFve\xE2\x80\x9D\r\nLine two.\r\n",
         {},
         out},
        {"lone CR line ends",
         "Caf\xC3\xA9 \xE2\x80\x9Cn\xC3\xA4\xC3\xAFve\xE2\x80\x9D\rLine two.\r",
         {},
         out},
        {"UTF-16LE with its mark", "\xFF\xFE" + utf16le, {}, out},
        {"UTF-16BE with its mark", "\xFE\xFF" + utf16be, {}, out},
        // taken for UTF-16 (NUL bytes in the output), and refused as binary
        {"UTF-32LE with its mark", std::string("\xFF\xFE\0\0", 4) + utf32le, {}, out},
        {"UTF-32BE with its mark", std::string("\0\0\xFE\xFF", 4) + utf32be, {}, out},
        {"UTF-16LE without a mark, by its NUL bytes", utf16le, {}, out},
        {"UTF-16BE without a mark", utf16be, {}, out},
        {"not UTF-8: Windows-1252", "Caf\xE9 \x93n\xE4\xEFve\x94\r\nLine two.\r\n", {}, out},
        {"not UTF-8, with -f",
         "\xA3\xF3"
         "d\xBC \xB3\xF3"
         "d\xBC\n",
         {"-f", "ISO-8859-2"},
         "L\xF3"
         "dz l\xF3"
         "dz\n"},
        {"-f does not override valid UTF-8",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA\n",
         {"-f", "ISO-8859-2"},
         "L\xF3"
         "dz\n"},
        {"a UTF-8 mark on bytes that are not UTF-8", "\xEF\xBB\xBFok \xFF\n", {}, "ok ?\n"},
        {"Latin-1 out",
         "Caf\xC3\xA9 \xE2\x80\x9Cn\xC3\xA4\xC3\xAFve\xE2\x80\x9D\n",
         {"-t", "latin1"},
         "Caf\xE9 \"n\xE4\xEFve\"\n"},
        {"IBM437 out",
         "Caf\xC3\xA9 \xE2\x80\x9Cn\xC3\xA4\xC3\xAFve\xE2\x80\x9D\n",
         {"-t", "cp437"},
         "Caf\x82 \"n\x84\x8Bve\"\n"},
    };
    // These rows bypass prepared and check only status and stdout, since the row whose invalid
    // byte comes out as "?" may also report it on stderr.
    for (const auto& c : cases) {
        temp_dir dir;
        write_file(dir / "in.txt", c.in);
        std::vector<std::string> args = c.args;
        args.push_back(dir / "in.txt");
        const tool_result r = run(dir, args);
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        EXPECT_EQ(r.out, c.out) << c.what;
    }
    // standard input, and -o
    temp_dir dir;
    // The standard-input path must also drop the byte-order mark and turn CR LF into a single
    // newline.
    write_file(dir / "in.txt", "\xEF\xBB\xBF"
                               "Caf\xC3\xA9\r\n");
    // "-" names standard input, which run feeds from in.txt.
    const tool_result piped = run(dir, {"-"}, dir / "in.txt");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "Caf\xE9\n");
    // With -o the text goes to the named file and stdout stays empty. The next check reads the
    // file back to see that the same bytes landed there.
    EXPECT_EQ(run(dir, {"-o", dir / "out.txt", "-"}, dir / "in.txt").out, "");
    EXPECT_EQ(read_file(dir / "out.txt"), "Caf\xE9\n");
}

// A text in UTF-16 or UTF-32 without a mark, whose encoding -f names:
// Russian has too few NUL bytes for the pattern of UTF-16's Latin text,
// and was refused as binary before -f was looked at. Eight lines of the
// shelf's Boris Godunov come out as their UTF-8 form does.
TEST(ReaderText, AWideEncodingNamedByFIsUsedWithoutAMark)
{
    // The verse is held as UTF-32 so that each element is one whole character. Both the wide
    // encodings and the hand-made UTF-8 below are built from it one character at a time.
    const std::u32string lines = U"(1598 года, 20 февраля)\n"
                                 U"Князья Ш у й с к и й и В о р о т ы н с к и й.\n"
                                 U"В о р о т ы н с к и й\n"
                                 U"Наряжены мы вместе город ведать,\n"
                                 U"Но, кажется, нам не за кем смотреть:\n"
                                 U"Москва пуста; вослед за патриархом\n"
                                 U"К монастырю пошел и весь народ.\n"
                                 U"Как думаешь, чем кончится тревога?\n";
    // each character's bytes, least significant first, in units of width
    const auto units = [&](int width, bool big_endian) {
        // Each character becomes width bytes. Example for U+041A: at width 2, little-endian gives
        // 0x1A then 0x04 and big-endian 0x04 then 0x1A; at width 4, two zero bytes follow or lead.
        std::string out;
        for (const char32_t c : lines)
            for (int k = 0; k < width; k++)
                out += char(c >> 8 * (big_endian ? width - 1 - k : k));
        return out;
    };
    std::string utf8;
    // ASCII stays one byte. Every other character takes a two-byte form: lead byte 0xC0 with the
    // top five bits, then continuation 0x80 with the low six. U+041A gives 0xD0 0x9A.
    for (const char32_t c : lines)
        if (c < 0x80)
            utf8 += char(c);
        else
            utf8 += {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};  // all below U+0800
    // The UTF-8 form, prepared normally, is the reference. Each wide form must come out identical
    // to it, so the romanised text need not be spelled out here.
    const std::string expected = prepared(utf8);
    // Guards the reference: a romanised phrase from the fourth line must be there, or every
    // comparison below could agree on the same wrong output.
    ASSERT_NE(expected.find("Naryazheny my vmeste gorod vedat'"), std::string::npos) << expected;
    const struct {
        const char* encoding;
        std::string bytes;
    } cases[] = {
        {"UTF-16LE", units(2, false)},
        {"UTF-16BE", units(2, true)},
        {"UTF-32LE", units(4, false)},
        {"UTF-32BE", units(4, true)},
    };
    // No byte-order mark is written for any form, so -f is the only thing that tells the tool how
    // to read the bytes.
    for (const auto& c : cases)
        EXPECT_EQ(prepared(c.bytes, {"-f", c.encoding}), expected) << c.encoding;
}

// Whether the bytes are UTF-8 decides how they are read: each edge of
// each form's range, inside and across the sixteen bytes the check reads
// at a time and in the last few, which it reads apart. A text of one "é"
// and the sequence is UTF-8 only when the sequence is; otherwise it is
// Windows-1252, in which the two bytes of the "é" stay two characters.
TEST(ReaderText, EveryEdgeOfUtf8DecidesHowTheTextIsRead)
{
    // utf8 tells whether a text holding the sequence after "Café " must be read as UTF-8. The true
    // rows are well-formed characters at the edges of their ranges. The false rows are ill-formed:
    // overlong forms, a surrogate, values past U+10FFFF, and stray or missing continuation bytes.
    const struct {
        const char* what;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"U+0080, the least of two bytes", "\xC2\x80", true},
        {"U+07FF, the most of two bytes", "\xDF\xBF", true},
        {"an overlong form by C0", "\xC0\xAF", false},
        {"an overlong form by C1", "\xC1\xBF", false},
        {"U+0800, the least of three bytes", "\xE0\xA0\x80", true},
        {"an overlong form by E0", "\xE0\x9F\xBF", false},
        {"U+D7FF, below the surrogates", "\xED\x9F\xBF", true},
        {"a surrogate", "\xED\xA0\x80", false},
        {"U+FFFF, the most of three bytes", "\xEF\xBF\xBF", true},
        {"U+10000, the least of four bytes", "\xF0\x90\x80\x80", true},
        {"an overlong form by F0", "\xF0\x8F\xBF\xBF", false},
        {"U+10FFFF, the last character", "\xF4\x8F\xBF\xBF", true},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a lead beyond F4", "\xF5\x80\x80\x80", false},
        {"FF, never in UTF-8", "\xFF", false},
        {"a continuing byte alone", "\x80", false},
        {"a character cut short by ASCII", "\xE2\x80x", false},
        {"a character cut short by another", "\xC3\xC3\xA9", false},
        {"a continuing byte too many", "\xC3\xA9\xA9", false},
    };
    // "Caf\xC3\xA9 " and the padding put the sequence at each place from
    // 14 to 17 of the first sixteen bytes, then of the next; without ASCII
    // after it, it lies among the last few bytes
    const size_t pads[] = {0, 8, 9, 10, 11, 24, 25, 26, 27};
    // Two endings per place: the bare newline ends the file right after the sequence, while the
    // 29-byte tail keeps the file's end well past it.
    const std::string afters[] = {"\n", " and then twenty bytes more.\n"};
    temp_dir dir;
    const std::string out = dir / "out";
    mkdir(out.c_str(), 0755);
    // All the texts go through one run with -d, which writes one output per input into out, so all
    // 342 inputs cost a single process.
    std::vector<std::string> args = {"-d", out};
    std::vector<std::pair<std::string, bool>> texts;  // each output's name and whether it is UTF-8
    for (const auto& c : cases)
        for (const size_t pad : pads)
            for (const std::string& after : afters) {
                // The names t0, t1, ... follow the order of the three nested loops, which the
                // check below inverts from the index.
                const std::string name = "t" + std::to_string(texts.size());
                // The "Café " prefix is 6 bytes, so with pad 8 the sequence starts at offset 14
                // and a three-byte form runs from 14 to 16, across the first sixteen-byte
                // boundary. Pad 24 puts it at 30, across the second.
                write_file(dir / (name + ".in"),
                           "Caf\xC3\xA9 " + std::string(pad, 'x') + c.bytes + after);
                args.push_back(dir / (name + ".in"));
                // Each output is looked for under its input's stem with .txt in out, which is how
                // -d names them.
                texts.push_back({out + "/" + name + ".txt", c.utf8});
            }
    // 19 cases × 9 pads × 2 endings make 342 inputs. If the run fails, no output below could be
    // read, so the test stops here.
    const tool_result r = run(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (size_t k = 0; k < texts.size(); k++) {
        // Inverting the loops: each case spans 9 × 2 = 18 outputs, so index 40 is cases[40 / 18] =
        // cases[2], and its pad is pads[40 / 2 % 9] = pads[2] = 9.
        const auto& c = cases[k / (std::size(pads) * std::size(afters))];
        const size_t pad = pads[k / std::size(afters) % std::size(pads)];
        // Five bytes are enough to tell the readings apart. Read as UTF-8, the é becomes one byte
        // and the fifth byte is the space; read as Windows-1252, its two bytes stay two and the
        // space moves to sixth.
        EXPECT_EQ(read_file(texts[k].first).substr(0, 5),
                  texts[k].second ? "Caf\xE9 " : "Caf\xC3\xA9")
            << c.what << ", after " << pad << " bytes of padding";
    }
}

// Text that is neither UTF-8 nor given an encoding: Windows-1252, unless it
// is plainly a single-byte encoding of Cyrillic or Greek. Six lines of
// Pushkin's verse, as stored in Windows-1251, and the same in KOI8-R.
TEST(ReaderText, SingleByteCyrillicIsFoundByItsBytes)
{
    // The same verse stored in two single-byte Cyrillic encodings. Both must give the one
    // romanised expectation, so the tool has to tell from the bytes alone which table they follow.
    const std::string verse_1251 =
        "   \n            \xC4\xEB\xFF \xE2\xE0\xF1, \xE4\xF3\xF8\xE8 \xEC\xEE\xE5\xE9 "
        "\xF6\xE0\xF0\xE8\xF6\xFB,\n"
        "     \xCA\xF0\xE0\xF1\xE0\xE2\xE8\xF6\xFB, \xE4\xEB\xFF \xE2\xE0\xF1 "
        "\xEE\xE4\xED\xE8\xF5\n"
        "     \xC2\xF0\xE5\xEC\xB8\xED \xEC\xE8\xED\xF3\xE2\xF8\xE8\xF5 "
        "\xED\xE5\xE1\xFB\xEB\xE8\xF6\xFB,\n"
        "     \xC2 \xF7\xE0\xF1\xFB \xE4\xEE\xF1\xF3\xE3\xEE\xE2 \xE7\xEE\xEB\xEE\xF2\xFB\xF5,\n"
        "     \xCF\xEE\xE4 \xF8\xB8\xEF\xEE\xF2 \xF1\xF2\xE0\xF0\xE8\xED\xFB "
        "\xE1\xEE\xEB\xF2\xEB\xE8\xE2\xEE\xE9,\n"
        "     \xD0\xF3\xEA\xEE\xFE \xE2\xE5\xF0\xED\xEE\xE9 \xFF \xEF\xE8\xF1\xE0\xEB;\n";
    const std::string verse_koi8 =
        "   \n            \xE4\xCC\xD1 \xD7\xC1\xD3, \xC4\xD5\xDB\xC9 \xCD\xCF\xC5\xCA "
        "\xC3\xC1\xD2\xC9\xC3\xD9,\n"
        "     \xEB\xD2\xC1\xD3\xC1\xD7\xC9\xC3\xD9, \xC4\xCC\xD1 \xD7\xC1\xD3 "
        "\xCF\xC4\xCE\xC9\xC8\n"
        "     \xF7\xD2\xC5\xCD\xA3\xCE \xCD\xC9\xCE\xD5\xD7\xDB\xC9\xC8 "
        "\xCE\xC5\xC2\xD9\xCC\xC9\xC3\xD9,\n"
        "     \xF7 \xDE\xC1\xD3\xD9 \xC4\xCF\xD3\xD5\xC7\xCF\xD7 \xDA\xCF\xCC\xCF\xD4\xD9\xC8,\n"
        "     \xF0\xCF\xC4 \xDB\xA3\xD0\xCF\xD4 \xD3\xD4\xC1\xD2\xC9\xCE\xD9 "
        "\xC2\xCF\xCC\xD4\xCC\xC9\xD7\xCF\xCA,\n"
        "     \xF2\xD5\xCB\xCF\xC0 \xD7\xC5\xD2\xCE\xCF\xCA \xD1 \xD0\xC9\xD3\xC1\xCC;\n";
    // BGN/PCGN, ё keeping its diaeresis where the table has it
    const std::string romanised = "   \n"
                                  "            Dlya vas, dushi moyey tsaritsy,\n"
                                  "     Krasavitsy, dlya vas odnikh\n"
                                  "     Vrem\xEBn minuvshikh nebylitsy,\n"
                                  "     V chasy dosugov zolotykh,\n"
                                  "     Pod sh\xEBpot stariny boltlivoy,\n"
                                  "     Rukoyu vernoy ya pisal;\n";
    // German in Latin-1 with accents enough to judge by stays Latin
    std::string german;
    // Twelve copies of one accented German line. The expected output is the input itself, because
    // each of its bytes is the same character in Windows-1252 and -l keeps the lines.
    for (int k = 0; k < 12; k++)
        german += "\xDC"
                  "ber die Br\xFC"
                  "cke gingen die M\xE4"
                  "dchen, sch\xF6n und fr\xF6hlich.\n";
    const struct {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"Windows-1251", verse_1251, romanised},
        {"KOI8-R", verse_koi8, romanised},
        {"Latin-1 German", german, german},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_file(dir / "in.txt", c.in);
        // -l keeps the verse's indentation, and even its first line of three spaces, so the output
        // can be compared with the expectation byte for byte.
        const tool_result r = run(dir, {"-l", dir / "in.txt"});
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        EXPECT_EQ(r.out, c.out) << c.what;
    }
}

// A page of prose in each of the East Asian languages, written for these
// tests: Japanese, Chinese in simplified and in traditional characters,
// and Korean.
const std::string JAPANESE = "灯台守の老人は、毎晩ランプを持って塔の階段を上った。\n"
                             "海は静かで、遠くの船の明かりがゆっくりと動いていた。\n"
                             "彼は古い本を開き、折りたたまれた手紙をしおりにしていた。\n"
                             "その手紙は弟に宛てたもので、一度も送られたことがなかった。\n"
                             "「明日こそ送ろう」と彼は毎晩つぶやいたが、朝になると忘れてしまうの"
                             "だった。\n"
                             "ある夏、東京から来た若い学者が、灯台を訪ねてきた。\n"
                             "学者は老人の話を聞き、手紙を町の郵便局まで持って行こうと言った。\n"
                             "老人は長いあいだ黙っていたが、やがて小さくうなずいた。\n";
// The same story in simplified characters, used for the GB18030 and GBK rows.
const std::string SIMPLIFIED_CHINESE =
    "灯塔看守人每天晚上都提着一盏灯爬上塔楼的楼梯。\n"
    "大海很平静，远处船只的灯光慢慢地移动着。\n"
    "他打开一本旧书，书里夹着一封折好的信，当作书签。\n"
    "那封信是写给他弟弟的，可是从来没有寄出去。\n"
    "“明天一定寄出去，”他每天晚上都这样说，可是到了早上就忘了。\n"
    "有一年夏天，一位从北京来的年轻学者来到了灯塔。\n"
    "学者听了老人的故事，说愿意把信带到镇上的邮局。\n"
    "老人沉默了很久，最后轻轻地点了点头。\n";
// The same story in traditional characters with corner-bracket quotes, used for the Big5 row.
const std::string TRADITIONAL_CHINESE =
    "燈塔看守人每天晚上都提著一盞燈爬上塔樓的樓梯。\n"
    "大海很平靜，遠處船隻的燈光慢慢地移動著。\n"
    "他打開一本舊書，書裡夾著一封摺好的信，當作書籤。\n"
    "那封信是寫給他弟弟的，可是從來沒有寄出去。\n"
    "「明天一定寄出去，」他每天晚上都這樣說，可是到了早上就忘了。\n"
    "有一年夏天，一位從台北來的年輕學者來到了燈塔。\n"
    "學者聽了老人的故事，說願意把信帶到鎮上的郵局。\n"
    "老人沉默了很久，最後輕輕地點了點頭。\n";
// The same story in Korean, used for the EUC-KR row; it spaces its words and quotes with ASCII
// marks.
const std::string KOREAN = "등대지기 노인은 매일 밤 등불을 들고 탑의 계단을 올라갔다.\n"
                           "바다는 고요했고, 먼 배들의 불빛이 천천히 움직이고 있었다.\n"
                           "그는 낡은 책을 펴고, 접힌 편지를 책갈피로 끼워 두었다.\n"
                           "그 편지는 동생에게 쓴 것이었지만, 한 번도 부친 적이 없었다.\n"
                           "\"내일은 꼭 부쳐야지.\" 그는 매일 밤 그렇게 말했지만, 아침이 되면 "
                           "잊어버렸다.\n"
                           "어느 여름, 서울에서 온 젊은 학자가 등대를 찾아왔다.\n"
                           "학자는 노인의 이야기를 듣고, 편지를 마을 우체국까지 가져가겠다고 "
                           "했다.\n"
                           "노인은 오랫동안 말이 없다가, 마침내 조용히 고개를 끄덕였다.\n";

// utf8 in encoding, by ICU; every character of it must be there.
std::string in_encoding(const std::string& utf8, const char* encoding)
{
    // ICU's convention is that a call given an error code that already holds a failure does
    // nothing. One check at the end therefore covers opening both converters, setting the callback
    // and converting.
    UErrorCode error = U_ZERO_ERROR;
    UConverter* to = ucnv_open(encoding, &error);
    UConverter* from = ucnv_open("UTF-8", &error);
    // With the STOP callback, a character the encoding lacks is an error rather than a substitute
    // byte, and the check below turns that error into a failed test.
    ucnv_setFromUCallBack(to, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    // Room for twice the UTF-8 length plus 16 bytes; the string is cut back to what was written
    // once conversion ends.
    std::string out(utf8.size() * 2 + 16, '\0');
    char* target = out.data();
    const char* source = utf8.data();
    // The two trues reset the converters first and flush at the end, so the whole text converts in
    // one call. Null pivot pointers let ICU use its own pivot buffer.
    ucnv_convertEx(to, from, &target, out.data() + out.size(), &source, utf8.data() + utf8.size(),
                   nullptr, nullptr, nullptr, nullptr, true, true, &error);
    ucnv_close(to);
    ucnv_close(from);
    // Checked after both converters are closed, so they are closed whether or not the conversion
    // worked.
    EXPECT_TRUE(U_SUCCESS(error)) << encoding << ": " << u_errorName(error);
    // target has moved past the last byte written, so the difference is the encoded length.
    out.resize(size_t(target - out.data()));
    return out;
}

// The output and messages of bytes prepared from standard input, whose
// messages name no file.
tool_result prepared_from_standard_input(const std::string& bytes,
                                         const std::vector<std::string>& args = {})
{
    // Unlike prepared, this checks nothing and returns the whole result, so callers can test
    // refusals and compare stderr between two runs.
    temp_dir dir;
    write_file(dir / "in.txt", bytes);
    std::vector<std::string> all = args;
    // "-" makes the tool read standard input, fed from in.txt, so any message names standard input
    // instead of a path.
    all.push_back("-");
    return run(dir, all, dir / "in.txt");
}

// A text in a multibyte encoding of East Asia, neither marked nor named by
// -f, is in the encoding ICU's detector names where every byte reads as
// it: it comes out as the same text in UTF-8 does, romanised, where it was
// taken for Windows-1252 and came out as mojibake. A Shift_JIS and a
// GB18030 book (their page, as Aozora Bunko stores Japanese with CR LF)
// among them, a line of a few characters too.
TEST(ReaderText, EastAsianTextsAreFoundByTheirBytes)
{
    // CR and LF are ASCII and pass into Shift_JIS as they are, so the first row's UTF-8 reference
    // and its encoded form both carry CR LF.
    std::string crlf;
    for (char c : JAPANESE)
        crlf += c == '\n' ? "\r\n" : std::string(1, c);
    const struct {
        const char* what;
        std::string text;
        const char* encoding;
        const char* romanised;  // a word of it as it comes out
    } cases[] = {
        {"a Japanese book in Shift_JIS, with CR LF", crlf, "Shift_JIS", "ranpuwo"},
        {"Japanese in EUC-JP", JAPANESE, "EUC-JP", "yukkurito"},
        {"a Chinese book in GB18030", SIMPLIFIED_CHINESE, "GB18030", "bei jing"},
        {"Chinese in GBK", SIMPLIFIED_CHINESE, "GBK", "deng ta"},
        {"Chinese in Big5", TRADITIONAL_CHINESE, "Big5", "t\xE1i bei"},
        {"Korean in EUC-KR", KOREAN, "EUC-KR", "seoul-eseo"},
        {"a line of thirteen characters in Shift_JIS", "灯台の明かりが海を照らす。\n", "Shift_JIS",
         "haiwo"},
    };
    // The UTF-8 text is prepared first as the reference. The same text in the named encoding,
    // neither marked nor named, must then give the same stdout and the same stderr.
    for (const auto& c : cases) {
        const tool_result utf8 = prepared_from_standard_input(c.text);
        ASSERT_EQ(utf8.status, 0) << c.what << utf8.err;
        // Checks the reference itself against one romanised word, so a wrong reading of both
        // inputs cannot pass just by agreeing.
        EXPECT_NE(utf8.out.find(c.romanised), std::string::npos) << c.what << ": " << utf8.out;
        // in_encoding fails the test if the encoding lacks any character of the text.
        const tool_result found = prepared_from_standard_input(in_encoding(c.text, c.encoding));
        EXPECT_EQ(found.status, 0) << c.what << found.err;
        EXPECT_EQ(found.out, utf8.out) << c.what;
        EXPECT_EQ(found.err, utf8.err) << c.what;  // the same characters had no form
    }
}

// Where the detector cannot decide, a text whose bytes are no Latin text's
// is refused with a line that names -f, rather than turned into mojibake:
// Shift_JIS with a byte of Windows-1252 among its characters, Hebrew in
// Windows-1255, which is read as neither Latin nor a script's table. -f
// reads each. Latin texts whose accents are many (Portuguese's "ção"), and
// English with runs of quotes and dashes, stay Windows-1252, as ever.
TEST(ReaderText, ATextWhoseEncodingCannotBeToldIsRefused)
{
    // A well-formed Shift_JIS text that is about to be spoiled: Latin bytes inserted in its middle
    // leave some bytes that do not read as Shift_JIS.
    std::string damaged = in_encoding(JAPANESE, "Shift_JIS");
    // find locates the two bytes of the full stop, and +2 puts the insertion after both, so no
    // character is split.
    damaged.insert(damaged.find("\x81\x42") + 2, "caf\xE9 ");  // after the first "。"
    // Converted by ICU with the STOP callback, so every Hebrew letter here exists in Windows-1255.
    const std::string hebrew =
        in_encoding("בראשית ברא אלהים את השמים ואת הארץ. והארץ היתה תהו ובהו וחשך על פני תהום.\n"
                    "ויאמר אלהים יהי אור ויהי אור. וירא אלהים את האור כי טוב.\n",
                    "windows-1255");
    // message is compared whole, so it must name standard input, end in a newline and be the only
    // thing on stderr.
    const struct {
        const char* what;
        std::string bytes;
        std::string message;
        const char* encoding;  // for -f
    } refused[] = {
        {"Shift_JIS with a byte of another encoding", damaged,
         "reader-text: standard input: looks like Shift_JIS, but not every byte of it reads as "
         "Shift_JIS: name its encoding with -f\n",
         "Shift_JIS"},
        {"Hebrew in Windows-1255", hebrew,
         "reader-text: standard input: neither UTF-8 nor Windows-1252, nor an encoding its bytes "
         "show: name it with -f\n",
         "windows-1255"},
    };
    // Each refused text must give status 1, no output and exactly its message. Naming the encoding
    // with -f must then make the same bytes readable.
    for (const auto& c : refused) {
        const tool_result r = prepared_from_standard_input(c.bytes);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, c.message) << c.what;
        const tool_result named = prepared_from_standard_input(c.bytes, {"-f", c.encoding});
        EXPECT_EQ(named.status, 0) << c.what << named.err;
        EXPECT_NE(named.out, "") << c.what;
    }
    // Portuguese, half of whose accents stand two together, with accents
    // enough to judge by
    std::string portuguese;
    // The passage is built twice over; with -l the output must equal the input byte for byte.
    for (int k = 0; k < 2; k++)
        portuguese +=
            "A informa\xE7\xE3o sobre as regi\xF5"
            "es do norte n\xE3o est\xE1 dispon\xEDvel. N\xE3o h\xE1 a\xE7\xF5"
            "es de prote\xE7\xE3o \xE0s popula\xE7\xF5"
            "es,\ne as condi\xE7\xF5"
            "es de navega\xE7\xE3o s\xE3o m\xE1s. O capit\xE3o disse que a tripula\xE7\xE3o "
            "j\xE1 n\xE3o\naguentava as tempestades, e s\xF3 a esperan\xE7"
            "a de voltar \xE0 terra lhes dava coragem.\n";
    // The second text packs curly quotes and dashes side by side and holds two rules of twenty
    // identical bytes, which still must not make it read as some other encoding.
    const std::string latin[] = {
        portuguese,
        // quotes and dashes side by side, and a rule of em dashes
        "\x93I said \x91no\x92\x94\x97"
        "and he went.\n" +
            std::string(20, '\x97') +
            "\n\x93\x91Why?\x92\x94 she asked\x85\x97"
            "but \x93\x91"
            "Because\x92\x94 was all.\n" +
            std::string(20, '\x97') + "\n\x93\x91Then \x85\x92\x94 \x97\x93go\x94\x97 \xAB\xBB\n",
    };
    // -l keeps lines as set, so each expected output is the input itself: read as Windows-1252 and
    // written back in cp1252, every byte stays the same.
    for (const std::string& text : latin) {
        const tool_result r = prepared_from_standard_input(text, {"-l"});
        EXPECT_EQ(r.status, 0) << text << r.err;
        EXPECT_EQ(r.out, text);
    }
}

// Each row gives UTF-8 input, the table for -t and the bytes expected in that table. The same
// input appears against several tables to show each table's own nearest form.
TEST(ReaderText, CharactersTheTableLacksTakeTheirNearestForm)
{
    struct {
        const char* in;
        const char* table;
        const char* out;
    } rows[] = {
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "cp1252",
         "L\xF3"
         "dz"},  // Łódź: ó stays, Ł and ź lose accents
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "cp437",
         "L\xA2"
         "dz"},                                         // IBM437 has ó at 0xA2
        {"\xC7\x98", "cp1252", "\xFC"},                 // ǘ: one accent less is ü
        {"\xC3\xB8 \xC3\x9F", "cp437", "o \xE1"},       // ø has no accent to lose; ß is there
        {"e\xCC\x81t\xC3\xA9", "cp1252", "\xE9t\xE9"},  // e and a combining acute: é
        {"\xEF\xAC\x81"
         "ne \xEF\xAC\x82"
         "ow",
         "cp1252", "fine flow"},                         // ligatures
        {"\xE2\x85\xA0 \xEF\xBC\xA1", "cp1252", "I A"},  // Ⅰ, full-width A
        {"\xD0\x96\xD1\x83\xD0\xBA", "cp1252", "Zhuk"},  // Жук: romanised, not Žuk
        {"\xD0\x96\xD1\x83\xD0\xBA", "latin1", "Zhuk"},
        {"\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", "cp1252", "l\xF3gos"},  // λόγος
        {"\xE2\x80\x98"
         "a\xE2\x80\x99 \xE2\x80\x9C"
         "b\xE2\x80\x9D",
         "cp1252",
         "\x91"
         "a\x92 \x93"
         "b\x94"},
        {"\xE2\x80\x98"
         "a\xE2\x80\x99 \xE2\x80\x9C"
         "b\xE2\x80\x9D",
         "latin1", "'a' \"b\""},
        {"a\xE2\x80\x93"
         "b\xE2\x80\x94"
         "c\xE2\x80\xA6",
         "cp1252",
         "a\x96"
         "b\x97"
         "c\x85"},
        {"a\xE2\x80\x93"
         "b\xE2\x80\x94"
         "c\xE2\x80\xA6",
         "latin1", "a-b--c..."},
        {"a\xE2\x80\x93"
         "b\xE2\x80\x94"
         "c\xE2\x80\xA6",
         "cp437", "a-b--c..."},
        {"1\xC2\xA0"
         "km",
         "cp1252", "1\xA0km"},  // a non-breaking space stays one
        {"1\xC2\xA0"
         "km",
         "cp437", "1\xFFkm"},
        {"1\xE2\x80\xAF"
         "km 2\xE2\x80\x89"
         "m",
         "cp1252", "1 km 2 m"},  // narrow and thin spaces
        {"soft\xC2\xADhy\xE2\x80\x8Bphen\xEF\xBB\xBF", "cp1252",
         "softhyphen"},  // soft hyphen, zero width, BOM
        {"\xE2\x82\xAC 5", "latin1", "EUR 5"},
        {"\xC2\xA9 \xE2\x86\x92", "cp437", "(C) ->"},
    };
    // A newline is added on both sides, since the output ends with one. prepared also requires an
    // empty stderr, so every row must map every character without falling back to "?".
    for (const auto& row : rows)
        EXPECT_EQ(prepared(std::string(row.in) + "\n", {"-t", row.table}),
                  std::string(row.out) + "\n")
            << row.in << " in " << row.table;

    // what has no form is "?", counted on one line of stderr
    temp_dir dir;
    // Three characters that cp1252 has no form for, the first of them twice. The message counts
    // all three but lists each distinct one once, in the order first met.
    write_file(dir / "in.txt", "a \xE2\x98\x83 b \xE2\x98\x83 \xF0\x9F\x98\x80\n");
    // No -t, so the default table is used, which the message names as cp1252.
    const tool_result r = run(dir, {dir / "in.txt"});
    // Characters with no form are not an error: the status stays 0 and the text is still written.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a ? b ? ?\n");
    EXPECT_EQ(r.err, "reader-text: " + dir / "in.txt" +
                         ": 3 characters not in cp1252 became \"?\": "
                         "U+2603 \xE2\x98\x83, U+1F600 \xF0\x9F\x98\x80\n");
}

// Other scripts as readers of the Latin alphabet alone read them: word by
// word, by the spelling rules of BGN/PCGN (Cyrillic) and ELOT/UNGEGN
// (Greek), not letter by letter in a scholar's accents (Čto, kakaâ).
TEST(ReaderText, RomanisesOtherScriptsForReadersOfLatinAlone)
{
    // Rows name the table because the romanised result keeps an accent only where that table has
    // the letter, as the cp437 row's different byte for the same letter shows.
    struct {
        const char* in;
        const char* table;
        const char* out;
    } rows[] = {
        {"Что? Какая ёлка! Съешь же ещё", "cp1252",
         "Chto? Kakaya y\xEBlka! S\"yesh' zhe yeshch\xEB"},
        {"Что? Какая ёлка!", "cp437", "Chto? Kakaya y\x89lka!"},
        {"ЧТО ВЫ, Ш. Шуйский", "cp1252", "CHTO VY, Sh. Shuyskiy"},   // capitals, an initial
        {"кончится тревога, й", "cp1252", "konchitsya trevoga, y"},  // no BGN dot; й is not и
        {"Київ, Ђурђевдан", "cp1252",
         "Kyyiv, Durdevdan"},                   // Ukrainian and Serbian by their own letters
        {"Міръ Бѣлый", "cp1252", "Mir Belyy"},  // the old spelling
        {"Σίβυλλα τί θέλεις; ΘΕΟΣ", "cp1252", "S\xEDvylla t\xED th\xE9leis; THEOS"},
        {"Ευαγγέλιο, ουρανός", "latin1", "Evang\xE9lio, ouran\xF3s"},
        {"π, αβγ", "cp437", "\xE3, avg"},  // a word the table has stays; no word is half Greek
        {"Երևան", "cp1252", "Yerevan"},
    };
    // Each row runs alone with a newline added on both sides, and any message on stderr fails it.
    for (const auto& row : rows)
        EXPECT_EQ(prepared(std::string(row.in) + "\n", {"-t", row.table}),
                  std::string(row.out) + "\n")
            << row.in << " in " << row.table;
}

// Project Gutenberg's header and licence must be cut at their markers. The header's Title and
// Author lines, when they come before the start marker, are kept, with a title continued onto a
// second line folded into one.
TEST(ReaderText, CutsAProjectGutenbergFrame)
{
    // The book's own text, which must come through whole whatever frame surrounds it.
    const std::string book = "Once upon a time.\n\nThe end.\n";
    struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"today's markers, with the title and author",
         "The Project Gutenberg eBook of A Tale\n\nTitle: A Tale\n            Told "
         "Twice\n\nAuthor: Some One\n\n"
         "*** START OF THE PROJECT GUTENBERG EBOOK A TALE ***\n\n" +
             book +
             "\n*** END OF THE PROJECT GUTENBERG EBOOK A TALE ***\n\nSection 1. The licence.\n",
         "Title: A Tale Told Twice\nAuthor: Some One\n\n" + book},
        {"older markers: THIS, no spaces, the line before the licence",
         "Title: Old\n\n***START OF THIS PROJECT GUTENBERG EBOOK OLD***\n\n" + book +
             "\nEnd of the Project Gutenberg EBook of Old\n\n*** END OF THIS PROJECT GUTENBERG "
             "EBOOK OLD ***\n",
         "Title: Old\n\n" + book},
        {"the oldest: after the small print",
         "**The Project Gutenberg Etext of Old**\n\n*BEFORE!* YOU USE THIS ETEXT\n\n"
         "*END*THE SMALL PRINT! FOR PUBLIC DOMAIN ETEXTS*Ver.04.29.93*END*\n\n" +
             book + "\nEnd of Project Gutenberg's Old, by Someone\n",
         book},
        {"no markers: all of it", "Title: Not a frame\n\n" + book, "Title: Not a frame\n\n" + book},
    };
    // Each row is prepared with no options. The -k check below reuses the second row, whose whole
    // frame goes without that option.
    for (const auto& c : cases)
        EXPECT_EQ(prepared(c.in), c.out) << c.what;
    // -k keeps it all
    EXPECT_EQ(prepared(cases[1].in, {"-k"}), cases[1].in);
}

// The frames of real books, cut down to their markers, and the forms they
// take elsewhere: each marker wherever it stands on its line and in every
// wording it has had. The licence is a line here; in a book it is 3,000
// words that the reader would otherwise find after the end.
TEST(ReaderText, FindsTheFramesMarkersInAllTheirForms)
{
    // CR LF ends and a signature set far to the right. The kept form shows that the body is still
    // prepared once the frame is cut: line ends normalised and the signature's indentation gone.
    const std::string story = "Good-by, Robin lad, I lo'e you weel.\r\n\r\n"
                              "                                               SALLIE.\r\n";
    const std::string kept = "Good-by, Robin lad, I lo'e you weel.\n\nSALLIE.\n";
    // Follows the end marker in several rows, and no expected output holds it, so the end marker,
    // not the end of the file, decides where the book stops.
    const std::string licence =
        "\r\n\r\nSection 1. General Terms of Use and Redistributing Project Gutenberg\r\n";
    struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"1993: a starred title, the small print's end, \"The end of ... Etext\"",
         "***The Project Gutenberg Etext of Dear Enemy by Jean Webster***\r\n\r\n"
         "***START**THE SMALL PRINT!**FOR PUBLIC DOMAIN ETEXTS**START***\r\n"
         "Why is this \"Small Print!\" statement here?  You know: lawyers.\r\n"
         "*END*THE SMALL PRINT! FOR PUBLIC DOMAIN ETEXTS*Ver.04.29.93*END*\r\n\r\n\r\n" +
             story + "\r\n\r\nThe end of Project Gutenberg Etext of \"Dear Enemy\"\r\n\r\n\r\n",
         kept},
        {"1992: the small print between asterisks, its lawyer's signature after it, \"Edition\"",
         "This is the January 1992 Project Gutenberg release of:\r\n \r\nO Pioneers!\r\n \r\n"
         "**START****The small print!**For public domain etexts****START**\r\n \r\n"
         "*BEFORE!* YOU USE OR READ THIS ETEXT\r\n \r\n"
         "**END******The small print!**For public domain etexts******END**\r\n \r\n"
         "Version of 12-26-91 (revised 1-20-92)\r\nBY: CHARLES B. KRAMER, ESQ.\r\nNY and IL "
         "Bars\r\n"
         "CompuServe:  72600,2026\r\n \r\n \r\n" +
             story + " \r\nEnd of the Project Gutenberg Edition of O Pioneers!\r\n",
         kept},
        {"the line before the licence worded \"End of The ... Etext of\", then the *** one",
         "*** START OF THIS PROJECT GUTENBERG EBOOK ANNA KARENINA ***\r\n\r\n" + story +
             "\r\nEnd of The Project Gutenberg Etext of Anna Karenina by Leo Tolstoy\r\n\r\n\r\n"
             "*** END OF THIS PROJECT GUTENBERG EBOOK ANNA KARENINA ***\r\n" +
             licence,
         kept},
        {"2002: a comma in the markers, the small print after the end",
         "*** START OF THE PROJECT GUTENBERG EBOOK, THE ARABIAN NIGHTS ENTERTAINMENTS COMPLETE "
         "***\r\n\r\n" +
             story +
             "\r\n*** END OF THE PROJECT GUTENBERG EBOOK, THE ARABIAN NIGHTS ENTERTAINMENTS "
             "COMPLETE ***\r\n\r\n"
             "***START**THE SMALL PRINT!**FOR PUBLIC DOMAIN EBOOKS**START***\r\n"
             "*END THE SMALL PRINT! FOR PUBLIC DOMAIN EBOOKS*Ver.02/11/02*END*\r\n",
         kept},
        {"a book with no start marker: the small print after its end does not start it",
         "The Project Gutenberg EBook of Old Tales\r\n\r\n" + story +
             "\r\nEnd of Project Gutenberg's Old Tales, by Someone\r\n\r\n"
             "*END THE SMALL PRINT! FOR PUBLIC DOMAIN EBOOKS*Ver.02/11/02*END*\r\n",
         "The Project Gutenberg EBook of Old Tales\n\n" + kept},
        {"indented and centred markers, the start's title carried onto a second line",
         "      *** START OF THE PROJECT GUTENBERG EBOOK THE MEMOIRS OF A VERY\r\n"
         "             LONG TITLE INDEED ***\r\n\r\n" +
             story +
             "\r\n                 *** END OF THE PROJECT GUTENBERG EBOOK THE MEMOIRS ***\r\n" +
             licence,
         kept},
        {"an indented line before the licence, in lower case",
         "*** START OF THIS PROJECT GUTENBERG EBOOK X ***\r\n\r\n" + story +
             "\r\n\r\n     end of the project gutenberg ebook of X\r\n" + licence,
         kept},
        {"a copyrighted book's markers",
         "*** START OF THE COPYRIGHTED PROJECT GUTENBERG EBOOK X ***\r\n\r\n" + story +
             "\r\n*** END OF THE COPYRIGHTED PROJECT GUTENBERG EBOOK X ***\r\n" + licence,
         kept},
        {"a marker in brackets among asterisks, after the text on its line",
         "*** START OF THE PROJECT GUTENBERG EBOOK X ***\r\n\r\n" + story +
             "\r\n[***END OF THE PROJECT GUTENBERG EBOOK X***]\r\n" + licence,
         kept},
        {"the story's own mentions of Project Gutenberg are kept",
         "*** START OF THE PROJECT GUTENBERG EBOOK X ***\r\n\r\n"
         "He read to the end of the list, and then he went on to\r\n"
         "the end of Project Gutenberg's catalogue, which took a week.\r\n\r\n"
         "The end of Project Gutenberg came to him in a dream.\r\n\r\n"
         "End of Project Gutenberg talk, said the host.\r\n\r\n" +
             story,
         "He read to the end of the list, and then he went on to the end of Project Gutenberg's "
         "catalogue, which "
         "took a week.\n\nThe end of Project Gutenberg came to him in a dream.\n\n"
         "End of Project Gutenberg talk, said the host.\n\n" +
             kept},
        {"the header's title after a blank first line",
         "\nTitle: Old\n       Tales\n\nAuthor: Someone\n\n*** START OF THE PROJECT GUTENBERG "
         "EBOOK OLD ***\n\n" +
             story,
         "Title: Old Tales\nAuthor: Someone\n\n" + kept},
    };
    // Each row is prepared alone, and a row fails if any message reaches stderr.
    for (const auto& c : cases)
        EXPECT_EQ(prepared(c.in), c.out) << c.what;
}

// A zip of the members in order: the mimetype stored, as EPUBs have it,
// the rest deflated, or every one stored.
void write_zip(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& members, bool stored = false)
{
    // APPEND_STATUS_CREATE starts a new archive at path.
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    // ASSERT in a void function returns from it, so nothing is written through a null handle when
    // the archive cannot be created.
    ASSERT_NE(zip, nullptr) << path;
    for (const auto& [name, bytes] : members) {
        // Method 0 stores a member as it is. The mimetype is stored whatever stored says, and the
        // other members are deflated unless stored is true.
        const int method = stored || name == "mimetype" ? 0 : Z_DEFLATED;
        // No file info, extra fields or comment are given: only the name, method and level vary
        // between members.
        EXPECT_EQ(zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                      method, Z_DEFAULT_COMPRESSION),
                  ZIP_OK)
            << name;
        // The size is cast to unsigned for minizip's length parameter; every member written here
        // is small.
        EXPECT_EQ(zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())), ZIP_OK) << name;
        EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK) << name;
    }
    // Closing writes the central directory at the archive's end, which is where zip readers find
    // the list of members.
    EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK) << path;
}

// Every page starts with this head. Its title and style text must never reach the output, and each
// EPUB expectation checks that by leaving them out.
const char* const XHTML_HEAD =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
    "<head><title>Not shown</title><style>p { color: red }</style></head><body>";

// A small EPUB: the package in a folder, the manifest in another order than
// the spine, a navigation document and a note outside the reading order.
std::string make_epub(const temp_dir& dir, bool with_package = true)
{
    // Always book.epub in dir, so a second call on the same directory writes over the first.
    const std::string path = dir / "book.epub";
    // The container names two packages, but the archive can hold only the first, so the tool must
    // read that one; with with_package false, neither exists.
    std::vector<std::pair<std::string, std::string>> members = {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml",
         "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
         "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
         "media-type=\"application/oebps-package+xml\"/>"
         "<rootfile full-path=\"OEBPS/other.opf\" media-type=\"application/oebps-package+xml\"/>"
         "</rootfiles></container>"}};
    // The manifest lists two, note, nav, one, while the spine reads nav, one, note, two, with note
    // marked linear="no". Chapter two's href is percent-encoded for a member whose name holds a
    // space.
    if (with_package)
        members.push_back(
            {"OEBPS/content.opf",
             "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
             "version=\"3.0\">"
             "<manifest>"
             "<item id=\"two\" href=\"text/chapter%202.xhtml\" "
             "media-type=\"application/xhtml+xml\"/>"
             "<item id=\"note\" href=\"text/note.xhtml\" media-type=\"application/xhtml+xml\"/>"
             "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
             "properties=\"nav\"/>"
             "<item id=\"one\" href=\"text/one.xhtml\" media-type=\"application/xhtml+xml\"/>"
             "</manifest><spine><itemref idref=\"nav\"/><itemref idref=\"one\"/>"
             "<itemref idref=\"note\" linear=\"no\"/><itemref idref=\"two\"/></spine></package>"});
    // A std::string copy of XHTML_HEAD, so that head + "..." concatenates; the const char* alone
    // would not.
    const std::string head = XHTML_HEAD;
    // Chapter one tests several markup details at once: a newline inside the heading, a doubled
    // space, a named and a numeric entity, a script whose text must go, and a <br/> inside a div.
    members.insert(
        members.end(),
        {{"OEBPS/nav.xhtml", head + "<nav><ol><li>Contents entry</li></ol></nav></body></html>"},
         {"OEBPS/text/note.xhtml", head + "<p>A note outside the reading order.</p></body></html>"},
         {"OEBPS/text/one.xhtml",
          head +
              "<h1>Chapter\n One</h1><p>It was the  kind of\n evening &amp; the sea&#8212;calm.</p>"
              "<p>Caf&eacute; <i>naïve</i>.</p><script>var x = 1;</script>"
              "<div>Roses are red,<br/>violets are blue.</div></body></html>"},
         {"OEBPS/text/chapter 2.xhtml",
          head + "<h2>Chapter Two</h2><p>The end.</p></body></html>"}});
    // The default keeps the mimetype stored and deflates the rest.
    write_zip(path, members);
    return path;
}

// A package whose spine reads the pages in order.
std::string package_of(const std::vector<std::string>& hrefs)
{
    // The ids i0, i1, ... tie each manifest item to its spine entry, so the spine reads the pages
    // in the order of hrefs. No namespace or version is written, so these packages are bare.
    std::string manifest, spine;
    for (size_t k = 0; k < hrefs.size(); k++) {
        manifest += "<item id=\"i" + std::to_string(k) + "\" href=\"" + hrefs[k] +
                    "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"i" + std::to_string(k) + "\"/>";
    }
    return "<package><manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>";
}

std::string container_of(const std::string& package_path)
{
    // A bare container with one rootfile and no namespace or media type.
    return "<container><rootfiles><rootfile full-path=\"" + package_path +
           "\"/></rootfiles></container>";
}

std::string page(const std::string& paragraph)
{
    // One paragraph in the common head, for members where only their text matters.
    return std::string(XHTML_HEAD) + "<p>" + paragraph + "</p></body></html>";
}

TEST(ReaderText, ReadsAnEpubsSpineInOrder)
{
    temp_dir dir;
    // make_epub writes book.epub into dir and returns its path, which is the only input.
    const tool_result r = run(dir, {make_epub(dir)});
    ASSERT_EQ(r.status, 0) << r.err;
    // The nav and the non-linear note are skipped. The heading's newline folds to a space, the
    // doubled space collapses, the script goes, the <br/> keeps its line break, and chapter two
    // comes last, found through its decoded href.
    EXPECT_EQ(r.out, "Chapter One\n\n"
                     "It was the kind of evening & the sea\x97"
                     "calm.\n\n"
                     "Caf\xE9 na\xEFve.\n\n"
                     "Roses are red,\nviolets are blue.\n\n"
                     "Chapter Two\n\n"
                     "The end.\n");
}

// An EPUB as Project Gutenberg makes them, cut down: the frame inside the
// book, a play's speeches with <br/>, and a poem's lines each a <div>.
TEST(ReaderText, ARealEpubComesOutRight)
{
    temp_dir dir;
    const std::string path = dir / "play.epub";
    const std::string head = XHTML_HEAD;
    // Three pages in spine order. The first holds the frame's header and start marker before the
    // book; the last holds only the end marker and the footer's text, which must all go.
    write_zip(
        path,
        {{"mimetype", "application/epub+zip"},
         {"META-INF/container.xml", container_of("OEBPS/content.opf")},
         {"OEBPS/content.opf", package_of({"0.htm.html", "1.htm.html", "2.htm.html"})},
         {"OEBPS/0.htm.html",
          head +
              "<div id=\"pg-header\"><h2>The Project Gutenberg eBook of <span>The Importance of "
              "Being "
              "Earnest</span></h2><div>This eBook is for the use of anyone anywhere in the United "
              "States "
              "and\nmost other parts of the world at no cost.</div>"
              "<div id=\"pg-machine-header\"><p><strong>Title</strong>: The Importance of Being "
              "Earnest"
              "</p>\n<div><p><strong>Author</strong>: Oscar Wilde</p>\n</div></div>"
              "<div id=\"pg-start-separator\">\n<span>*** START OF THE PROJECT GUTENBERG EBOOK THE "
              "IMPORTANCE OF BEING EARNEST ***</span>\n</div></div>"
              "<h1>The Importance of Being Earnest</h1>\n<h2>THE PERSONS IN THE PLAY</h2>\n"
              "<p>John Worthing, J.P.<br/>\nAlgernon Moncrieff<br/>\nLane, "
              "Manservant\n</p></body></html>"},
         {"OEBPS/1.htm.html",
          head + "<p>ALGERNON.<br/>\nDid you hear what I was playing, Lane?\n</p>\n"
                 "<p>LANE.<br/>\nI didn\xE2\x80\x99t think it polite to listen, sir.\n</p>\n"
                 "<div class=\"linegroup\"><div>April is the cruellest month, breeding</div>\n"
                 "<div>Lilacs out of the dead land, mixing</div></div></body></html>"},
         {"OEBPS/2.htm.html",
          head +
              "<div id=\"pg-footer\"><div id=\"pg-end-separator\">\n<span>*** END OF THE PROJECT "
              "GUTENBERG EBOOK THE IMPORTANCE OF BEING EARNEST ***</span>\n</div>\n"
              "<div>Updated editions will replace the previous one.</div></div></body></html>"}});
    const tool_result r = run(dir, {path});
    ASSERT_EQ(r.status, 0) << r.err;
    // Title and author survive from the machine header, each on one line. The usage sentence, the
    // end marker and the footer's sentence do not appear.
    EXPECT_EQ(r.out,
              "Title: The Importance of Being Earnest\nAuthor: Oscar Wilde\n\n"
              "The Importance of Being Earnest\n\nTHE PERSONS IN THE PLAY\n\n"
              "John Worthing, J.P.\nAlgernon Moncrieff\nLane, Manservant\n\n"
              "ALGERNON.\nDid you hear what I was playing, Lane?\n\n"
              "LANE.\nI didn\x92t think it polite to listen, sir.\n\n"
              "April is the cruellest month, breeding\nLilacs out of the dead land, mixing\n");
}

// The container, the package and the pages named in another case than the
// zip's own; of two members whose names differ in case only, the one named
// exactly, though the other comes first.
TEST(ReaderText, FindsAnEpubsMembersInAnyCaseTheExactNameFirst)
{
    temp_dir dir;
    const std::string path = dir / "cased.epub";
    // The container points at OPS/Content.opf but the member is ops/content.OPF, and the page
    // hrefs differ in case too. For two.xhtml both OPS/Two.xhtml and OPS/two.xhtml exist, the
    // wrong case first.
    write_zip(path, {{"mimetype", "application/epub+zip"},
                     {"meta-inf/Container.XML", container_of("OPS/Content.opf")},
                     {"ops/content.OPF", package_of({"Text/One.xhtml", "two.xhtml"})},
                     {"OPS/text/one.XHTML", page("Found in another case.")},
                     {"OPS/Two.xhtml", page("Not this one.")},
                     {"OPS/two.xhtml", page("The one named exactly.")}});
    const tool_result r = run(dir, {path});
    ASSERT_EQ(r.status, 0) << r.err;
    // The first page is found despite every difference in case, and the second is the exactly
    // named member, not the earlier one.
    EXPECT_EQ(r.out, "Found in another case.\n\nThe one named exactly.\n");
}

TEST(ReaderText, ReadsAnHtmlDocument)
{
    // The doctype and the charset meta are the only hints in the page; the file name varies below.
    const std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>T</title></head><body>\n"
        "<h1>The Title</h1>\n<p>One &lsquo;quoted&rsquo;\n word.</p><pre>  kept\n    as is</pre>"
        "<table><tr><td>a</td><td>b</td></tr></table></body></html>\n";
    // The head and its title go. The heading and the paragraph are parted by a blank line, the
    // paragraph's newline folds to a space, the <pre> keeps its line break and leading spaces, and
    // the table's cells join with a space.
    const std::string out = "The Title\n\nOne \x91quoted\x92 word.\n\n  kept\n    as is\n\na b\n";
    EXPECT_EQ(prepared(html, {}, "page.html"), out);
    EXPECT_EQ(prepared(html, {}, "page.HTM"), out);
    // The same page under a .txt name must still get the markup's reading.
    EXPECT_EQ(prepared(html, {}, "page.txt"), out) << "known by its <!DOCTYPE html>";
}

// A book in markup parts its paragraphs by a blank line, as a plain-text
// book does: its headings, its paragraphs, its <pre>, its lists and tables
// as a whole, and a poem's stanzas, whether each line is a <div> or ends
// in <br/>; a speech's lines, a list's items, a table's rows and a
// stanza's lines stay together. Each cut from a shelf book (a novel, a
// play, a poem, an HTML book), the <br/> stanza in Project Gutenberg's form.
TEST(ReaderText, MarkupsParagraphsArePartedByABlankLine)
{
    // Each body is a fragment of a page; the outputs show which elements part text by a blank line
    // and which by a newline only.
    const struct {
        const char* what;
        std::string body, out;
    } cases[] = {
        {"a novel's heading and paragraphs",
         "<div class=\"chapter\"><h2>CHAPTER I</h2>\n<p>1801&mdash;I have just returned from a "
         "visit to my landlord.</p>\n<p>&ldquo;Mr. Heathcliff?&rdquo; I said.</p>\n<p>A nod was "
         "the answer.</p>\n</div>",
         "CHAPTER I\n\n1801\x97I have just returned from a visit to my landlord.\n\n"
         "\x93Mr. Heathcliff?\x94 I said.\n\nA nod was the answer.\n"},
        {"a play's speeches, a speaker's name on its own line",
         "<p>ALGERNON.<br/>\nDid you hear what I was playing, Lane?\n</p>\n<p>LANE.<br/>\nI "
         "didn&rsquo;t think it polite to listen, sir.\n</p>",
         "ALGERNON.\nDid you hear what I was playing, Lane?\n\n"
         "LANE.\nI didn\x92t think it polite to listen, sir.\n"},
        {"a poem's stanzas of lines in <div>, a song quoted in one",
         "<section id=\"ch1\"><h2>I. THE BURIAL OF THE DEAD</h2>\n<div class=\"linegroup\">\n"
         "<div>April is the cruellest month, breeding</div>\n<div>Lilacs out of the dead land, "
         "mixing</div>\n</div>\n<div class=\"linegroup\">\n<div>I will show you fear in a handful "
         "of dust.</div>\n<blockquote><div><div>Frisch weht der Wind</div>\n<div>Der Heimat "
         "zu</div></div></blockquote>\n<div>\"You gave me hyacinths first a year ago;</div>\n"
         "</div></section>",
         "I. THE BURIAL OF THE DEAD\n\nApril is the cruellest month, breeding\n"
         "Lilacs out of the dead land, mixing\n\nI will show you fear in a handful of dust.\n\n"
         "Frisch weht der Wind\nDer Heimat zu\n\n\"You gave me hyacinths first a year ago;\n"},
        {"a poem's stanzas of lines ended by <br/>",
         "<div class=\"poem\"><div class=\"stanza\">\n<span class=\"i0\">April is the cruellest "
         "month, breeding<br/></span>\n<span class=\"i0\">Lilacs out of the dead land, "
         "mixing<br/></span>\n</div><div class=\"stanza\">\n<span class=\"i0\">Winter kept us "
         "warm, covering<br/></span>\n</div></div>",
         "April is the cruellest month, breeding\nLilacs out of the dead land, mixing\n\n"
         "Winter kept us warm, covering\n"},
        {"a letter in <pre>, its place and date set right, and a signature alone",
         "<p>This letter is in our possession.</p>\n<pre xml:space=\"preserve\">\n"
         "                    D&mdash;&mdash;, Dec. 16, 18&mdash;.\nMY GOOD MADAM: Not a day "
         "passes without our speaking of you.\n</pre>\n<p>He signed it.</p>\n<pre>"
         "                                   VICTOR HUGO.\n</pre>",
         "This letter is in our possession.\n\n"
         "                    D\x97\x97, Dec. 16, 18\x97.\n"
         "MY GOOD MADAM: Not a day passes without our speaking of you.\n\nHe signed it.\n\n"
         "                                   VICTOR HUGO.\n"},
        {"a list's items, one inside another's going on with the list",
         "<p>The rules were these:</p><ul><li>Every clock is wound on Sunday.</li><li>Nobody "
         "touches the tall clock.<ol><li>Nor the small one.</li></ol></li></ul><p>That was "
         "all.</p>",
         "The rules were these:\n\nEvery clock is wound on Sunday.\nNobody touches the tall "
         "clock.\nNor the small one.\n\nThat was all.\n"},
        {"a table's rows",
         "<p>The bill:</p><table><tr><td>Salt</td><td>200</td></tr><tr><td>Oil</td><td>45</td>"
         "</tr></table><p>Paid.</p>",
         "The bill:\n\nSalt 200\nOil 45\n\nPaid.\n"},
    };
    // Each body is wrapped in a minimal page and prepared twice, once with -l. Markup already says
    // where its lines break, so keeping lines must not change the result.
    for (const auto& c : cases) {
        const std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/></head>"
                                 "<body>\n" +
                                 c.body + "\n</body></html>\n";
        EXPECT_EQ(prepared(page, {}, "book.html"), c.out) << c.what;
        EXPECT_EQ(prepared(page, {"-l"}, "book.html"), c.out) << c.what << ", with -l";
    }
}

// Project Gutenberg's HTML edition links each picture to its full-size
// file ("Enlarge", before the picture or after it) and each note back to
// its mark ("1 (return)"): links round the book, not the book, which go,
// known by what they link to. Cut from Les Misérables, with the links
// that stay beside them: a list of the pictures by their anchors, a link
// to a picture in a sentence, a heading that links back to the contents,
// a note whose label repeats its mark (Gutenberg's newer form, and Word's).
TEST(ReaderText, TheHtmlEditionsLinksRoundTheBookGo)
{
    // Picture links, anchors with no text, a contents link, a note with a back link and a note
    // labelled by its own mark, all on one HTML edition page.
    const std::string body =
        "<h3>Copyright 1887</h3>\n<p>\n<a name=\"linkimage-0001\" id=\"image-0001\">\n"
        "<!--  IMG --> </a> <a href=\"images/1spines.jpg\">Enlarge</a>\n</p>\n"
        "<div class=\"fig\" style=\"width:80%;\">\n<img src=\"images/1spinesTH.jpg\" "
        "alt=\"Bookshelf  1spines \" width=\"100%\" /><br />\n</div>\n<p>\n"
        "<a name=\"linkimage-0002\" id=\"image-0002\">\n<!--  IMG --> </a> <a "
        "href=\"images/1cover.jpg\">Enlarge</a>\n</p>\n"
        "<h2>List of Illustrations</h2>\n<p class=\"toc\"><a href=\"#linkimage-0001\"> "
        "Bookshelf </a></p>\n<p class=\"toc\"><a href=\"#linkimage-0002\"> Bookcover </a></p>\n"
        "<p>The map of the town is <a href=\"images/map.png\">on the last page</a>.</p>\n"
        "<p><a id=\"toc1\" href=\"#chap1\">Chapter I</a></p>\n"
        "<h2><a name=\"chap1\" href=\"#toc1\">CHAPTER I&mdash;M. MYRIEL</a></h2>\n"
        "<p>\nas she murmured in a low tone, \"Tso-maraude.\"<a\nhref=\"#linknote-1\" "
        "name=\"linknoteref-1\" id=\"noteref-1\">1</a>\n</p>\n"
        "<p>He was a <a id=\"FNanchor_2\" href=\"#Footnote_2\">[2]</a> bishop.</p>\n"
        "<h2>FOOTNOTES:</h2>\n<p>\n<a name=\"linknote-1\" id=\"note-1\">\n<!--  Note --> </a>\n"
        "</p>\n<p class=\"foot\">\n1 (<a href=\"#linknoteref-1\">return</a>)<br /> [ Patois of "
        "the French Alps:\nchat de maraude, rascally marauder.]\n</p>\n"
        "<p><a id=\"Footnote_2\" href=\"#FNanchor_2\">[2]</a> Of Digne.</p>\n";
    // The pictures and their Enlarge links leave nothing, while links to anchors and the inline
    // map link keep their text. The note's mark stays right after the quote, "(return)" goes but
    // the note's number stays, and "[2]" stays both at the mark and at the note.
    const std::string out =
        "Copyright 1887\n\nList of Illustrations\n\nBookshelf\n\nBookcover\n\n"
        "The map of the town is on the last page.\n\nChapter I\n\n"
        "CHAPTER I\x97M. MYRIEL\n\nas she murmured in a low tone, \"Tso-maraude.\"1\n\n"
        "He was a [2] bishop.\n\nFOOTNOTES:\n\n1\n[ Patois of the French Alps: chat de maraude, "
        "rascally marauder.]\n\n[2] Of Digne.\n";
    const std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/></head>"
                             "<body>\n" +
                             body + "\n</body></html>\n";
    // Named .htm, so it is read as markup.
    EXPECT_EQ(prepared(page, {}, "book.htm"), out);

    // an EPUB's note in a chapter of its own, whose link back ("↩") names
    // the chapter of the mark
    temp_dir dir;
    const std::string path = dir / "notes.epub";
    const std::string head = XHTML_HEAD;
    // An EPUB whose second page holds a note with a back link to the first page's mark.
    write_zip(path, {{"mimetype", "application/epub+zip"},
                     {"META-INF/container.xml", container_of("OEBPS/content.opf")},
                     {"OEBPS/content.opf", package_of({"text/one.xhtml", "text/notes.xhtml"})},
                     {"OEBPS/text/one.xhtml",
                      head + "<p>The lamp<a href=\"notes.xhtml#n1\" id=\"r1\"><sup>1</sup></a> was "
                             "lit.</p></body></html>"},
                     {"OEBPS/text/notes.xhtml",
                      head + "<p id=\"n1\">Of brass. <a href=\"one.xhtml#r1\" "
                             "role=\"doc-backlink\">\xE2\x86\xA9</a></p></body></html>"}});
    const tool_result r = run(dir, {path});
    EXPECT_EQ(r.status, 0) << r.err;
    // The back link goes with its arrow, and the superscript mark stays as "1" right after the
    // word it follows.
    EXPECT_EQ(r.out, "The lamp1 was lit.\n\nOf brass.\n");
}

// A page as Word saves it, cut down: its conditional comments, which
// browsers take for markup and libxml2 wrote into the book, around a
// note's mark and a picture; and the comment that hides Word's settings.
TEST(ReaderText, WordsConditionalCommentsAreMarkup)
{
    // Conditional comments of two forms: <!--[if ...]>...<![endif]--> in the head, whose document
    // properties must not appear, and <![if ...]>...<![endif]> in the body, around the note marks,
    // a picture and a rule.
    const std::string page =
        "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\">\r\n<head>\r\n"
        "<meta http-equiv=Content-Type content=\"text/html; charset=windows-1252\">\r\n"
        "<!--[if gte mso 9]><xml>\r\n <o:DocumentProperties>\r\n  <o:Author>K</o:Author>\r\n"
        " </o:DocumentProperties>\r\n</xml><![endif]-->\r\n</head>\r\n<body lang=EN-GB>\r\n"
        "<div class=WordSection1>\r\n\r\n<p class=MsoNormal>The keeper climbed the stair.<a "
        "style='mso-footnote-id:ftn1' href=\"#_ftn1\" name=\"_ftnref1\" title=\"\"><span "
        "class=MsoFootnoteReference><span style='mso-special-character:footnote'><![if "
        "!supportFootnotes]><span class=MsoFootnoteReference>[1]</span><![endif]></span></span>"
        "</a> He lit the lamp.</p>\r\n\r\n<p class=MsoNormal><![if !vml]><img width=200 "
        "height=100 src=\"lamp_files/image001.jpg\" v:shapes=\"Picture_x0020_1\"><![endif]>"
        "</p>\r\n\r\n</div>\r\n\r\n<div style='mso-element:footnote-list'><![if "
        "!supportFootnotes]><br clear=all>\r\n\r\n<hr align=left size=1 width=\"33%\">\r\n\r\n"
        "<![endif]>\r\n\r\n<div style='mso-element:footnote' id=ftn1>\r\n\r\n<p "
        "class=MsoFootnoteText><a style='mso-footnote-id:ftn1' href=\"#_ftnref1\" "
        "name=\"_ftn1\" title=\"\"><span class=MsoFootnoteReference><span "
        "style='mso-special-character:footnote'><![if !supportFootnotes]><span "
        "class=MsoFootnoteReference>[1]</span><![endif]></span></span></a> A lamp of brass.</p>"
        "\r\n\r\n</div>\r\n\r\n</div>\r\n\r\n</body>\r\n\r\n</html>\r\n";
    // Each "[1]" comes out once, the head's author field never appears, and the picture and the
    // rule leave nothing behind.
    EXPECT_EQ(prepared(page, {}, "lamp.htm"),
              "The keeper climbed the stair.[1] He lit the lamp.\n\n[1] A lamp of brass.\n");
}

// Many inputs with -d. Each output is named after its input's stem, made plain ASCII and given
// .txt, and two inputs that would share a name are refused before anything is written.
TEST(ReaderText, WritesADirectoryOfNamedTexts)
{
    temp_dir dir;
    const std::string out = dir / "out";
    mkdir(out.c_str(), 0755);
    mkdir((dir / "sub").c_str(), 0755);
    // An accented name with an upper-case extension, expected as "Cafe story.txt".
    write_file(dir / "Caf\xC3\xA9 story.TXT", "one\n");
    // The colon and the question mark each become "_", and .md becomes .txt.
    write_file(dir / "sub/Notes: old?.md", "two\n");
    // No extension at all, so .txt is added.
    write_file(dir / "plain", "three\n");
    write_file(dir / "Old \xE9t\xE9.txt", "four\n");  // a name in Windows-1252
    // A Cyrillic name, romanised as the text would be.
    write_file(dir / "Анна Каренина.txt", "five\n");
    // Curly quotes, ß and a spaced long dash: the expected name has "_" for each quote, "ss", "--"
    // and a plain u.
    write_file(dir / "“Stra\xC3\x9F"
                     "e” — Fünf.txt",
               "six\n");
    // A stale plain.txt already in the output directory. The check below expects "three", so the
    // old file is replaced whole.
    write_file(out + "/plain.txt", "an older plain.txt, replaced whole\n");
    // make_epub writes book.epub into dir, which gives book.txt.
    const tool_result r = run(
        dir, {"-d", out, dir / "Caf\xC3\xA9 story.TXT", dir / "sub/Notes: old?.md", dir / "plain",
              dir / "Old \xE9t\xE9.txt", make_epub(dir), dir / "Анна Каренина.txt",
              dir / "“Stra\xC3\x9F"
                    "e” — Fünf.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // plain ASCII, romanised as the text is, in every table: the card's
    // FAT code page is the firmware's, and the reader shows names in its font
    EXPECT_EQ(files_in(out), (std::vector<std::string>{
                                 "Anna Karenina.txt", "Cafe story.txt", "Notes_ old_.txt",
                                 "Old ete.txt", "_Strasse_ -- Funf.txt", "book.txt", "plain.txt"}));
    EXPECT_EQ(read_file(out + "/Cafe story.txt"), "one\n");
    EXPECT_EQ(read_file(out + "/plain.txt"), "three\n");
    EXPECT_EQ(read_file(out + "/book.txt").substr(0, 13), "Chapter One\n\n");

    // two inputs that would have one name: an error, and nothing written
    const std::string fresh = dir / "fresh";
    // An empty directory, so any output written by a refused run would show.
    mkdir(fresh.c_str(), 0755);
    // Three pairs whose outputs would share one name: the same stem from two folders, stems equal
    // but for case, and one path given twice.
    for (const auto& pair : std::vector<std::vector<std::string>>{
             {dir / "plain", dir / "sub/plain.html"},  // the same name from two folders
             {dir / "Caf\xC3\xA9 story.TXT",
              dir / "caf\xC3\xA9 story.epub"},  // names that differ in case only
             {dir / "plain", dir / "plain"}}) {
        // Rewritten on each pass, though only the first and second pairs name these files.
        write_file(dir / "sub/plain.html", "<p>x</p>");
        write_file(dir / "caf\xC3\xA9 story.epub", "x");
        const tool_result twice = run(dir, {"-d", fresh, pair[0], pair[1]});
        EXPECT_EQ(twice.status, 1) << pair[1];
        EXPECT_NE(twice.err.find("would both be"), std::string::npos) << twice.err;
        // Nothing is written, not even for the first input, so the clash is found before any
        // output.
        EXPECT_TRUE(files_in(fresh).empty()) << pair[1];
    }
}

TEST(ReaderText, ErrorsGiveStatusOneAMessageAndNoFile)
{
    temp_dir dir;
    write_file(dir / "ok.txt", "fine\n");
    // Sixteen bytes with many NULs, then text. The explicit length keeps the embedded NULs, where
    // a C string would stop.
    write_file(dir / "binary.bin", std::string("\x7F"
                                               "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                                               16) +
                                       "text");
    // A zip local-header signature followed by zeroes: an archive with no EPUB in it.
    write_file(dir / "zip.zip",
               std::string("PK\x03\x04\x14\0\0\0\0\0", 10) + std::string(40, '\0'));
    {
        // The sample EPUBs are built in a separate directory so that they never enter dir's
        // listing, which the error cases snapshot.
        temp_dir epub_dir;
        // An EPUB whose container names packages that the archive does not hold.
        write_file(dir / "no-package.epub", read_file(make_epub(epub_dir, false)));
        const std::string book = read_file(make_epub(epub_dir));
        // The archive's first half, which loses the central directory at its end.
        write_file(dir / "cut.epub", book.substr(0, book.size() / 2));
        // a chapter that says it holds 4 GiB: its size in the central
        // directory, four bytes at 22 before its name there, the last
        std::string forged = book;
        // rfind gives the name's last occurrence, the one in the central directory, which follows
        // all the local headers.
        const size_t name_at = forged.rfind("OEBPS/text/one.xhtml");
        // A central-directory record keeps the uncompressed size at offset 24 and the name at 46,
        // so the size field starts 22 bytes before the name. These four bytes become the stated
        // size that the message must quote.
        for (size_t k = 0; k < 4; k++)
            forged[name_at - 22 + k] = "\xF0\xFF\xFF\xFF"[k];
        write_file(dir / "forged.epub", forged);
        // a chapter stored as it is, one byte of it changed since its CRC
        write_zip(epub_dir / "stored.epub",
                  {{"META-INF/container.xml", container_of("p.opf")},
                   {"p.opf", package_of({"a.xhtml"})},
                   {"a.xhtml", page("A stored page.")}},
                  true);
        std::string damaged = read_file(epub_dir / "stored.epub");
        // find hits the local copy of the text, and changing its first byte leaves the recorded
        // CRC describing the old contents.
        damaged[damaged.find("A stored page.")] = 'B';
        write_file(dir / "damaged.epub", damaged);
    }
    // A Shift_JIS text with Latin bytes inserted before its first newline, like the spoiled text
    // of the refusal test, read here from a file.
    std::string japanese = in_encoding(JAPANESE, "Shift_JIS");
    japanese.insert(japanese.find('\n'), "caf\xE9 ");
    write_file(dir / "shift-jis-and-more.txt", japanese);
    write_file(dir / "stdout", "");
    write_file(dir / "stderr", "");
    const std::string out = dir / "out.txt";
    // Every case must fail: a missing, directory or binary input, broken EPUBs, a mixed text, an
    // unknown table or encoding, no input, a repeated input, an unknown option, an output path
    // that cannot be made, and misuses of -d.
    const std::vector<std::vector<std::string>> cases = {
        {"-o", out, dir / "missing.txt"},
        {"-o", out, dir.path},  // a directory
        {"-o", out, dir / "binary.bin"},
        {"-o", out, dir / "zip.zip"},
        {"-o", out, dir / "no-package.epub"},
        {"-o", out, dir / "cut.epub"},
        {"-o", out, dir / "forged.epub"},
        {"-o", out, dir / "damaged.epub"},
        {"-o", out, dir / "shift-jis-and-more.txt"},
        {"-t", "ebcdic", "-o", out, dir / "ok.txt"},
        {"-f", "no-such-encoding", "-o", out, dir / "ok.txt"},
        {"-o", out},
        {"-o", out, dir / "ok.txt", dir / "ok.txt"},
        {"-x", "-o", out, dir / "ok.txt"},
        {"-o", dir / "missing-dir/out.txt", dir / "ok.txt"},
        {"-o", dir / "ok.txt/out.txt", dir / "ok.txt"},
        {"-d", dir / "missing-dir", dir / "ok.txt"},
        {"-d", dir.path},
        {"-d", dir.path, "-"},
        {"-d", dir.path, "-o", out, dir / "ok.txt"},
        {"-d", dir.path, dir / "ok.txt", dir / "missing.txt"},  // the first is not written either
    };
    // The text that --help writes to stdout is the usage that may follow a bad option's message.
    const std::string usage = run(dir, {"--help"}).out;
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        // The directory's listing before the run; any file added, removed or renamed by a failing
        // run shows up as a difference.
        const auto before = files_in(dir.path);
        const tool_result r = run(dir, args);
        EXPECT_EQ(r.status, 1) << line;
        // rfind from position 0 matches only at the start, so this checks that the message begins
        // with the tool's name.
        EXPECT_EQ(r.err.rfind("reader-text: ", 0), 0u) << line << r.err;
        // one line, which a bad option's usage follows
        const std::string after = r.err.substr(r.err.find('\n') + 1);
        EXPECT_TRUE(after.empty() || after == usage) << r.err;
        EXPECT_EQ(r.out, "") << line;
        EXPECT_EQ(files_in(dir.path), before) << line << "left a file";
    }
    // the forged size is refused as it is stated, before anything is read
    // to it; the damaged byte by its CRC
    EXPECT_NE(run(dir, {"-o", out, dir / "forged.epub"}).err.find("4294967280 bytes"),
              std::string::npos);
    // The damaged byte is caught by its checksum, which the message names.
    EXPECT_NE(run(dir, {"-o", out, dir / "damaged.epub"}).err.find("CRC"), std::string::npos);
    // -d onto a folder that is not there says so, and makes none
    EXPECT_EQ(run(dir, {"-d", dir / "missing-dir", dir / "ok.txt"}).err,
              "reader-text: the directory " + dir / "missing-dir" + " does not exist\n");
    // An existing file given to -d is refused with a message of its own.
    EXPECT_EQ(run(dir, {"-d", dir / "ok.txt", dir / "ok.txt"}).err,
              "reader-text: " + dir / "ok.txt" + " is not a directory\n");
    // an existing output stays as it was
    write_file(out, "old");
    // out exists before this run, and refusing the binary input must leave its contents as they
    // were.
    EXPECT_EQ(run(dir, {"-o", out, dir / "binary.bin"}).status, 1);
    EXPECT_EQ(read_file(out), "old");
}

// The width of the first word of text from offset at, as break_lines
// measures it: up to a space, a tab or a newline, or through a hyphen.
int first_word_width(const std::string& text, size_t at)
{
    // Each glyph counts its rectangle's width plus one, and the uint8_t cast makes bytes above
    // 0x7F index entries 128 to 255 instead of negative ones. Example: "ab" with glyphs 5 and 6
    // wide measures 5 + 1 + 6 + 1 = 13.
    int width = 0;
    for (size_t k = at; k < text.size() && text[k] != ' ' && text[k] != '\t' && text[k] != '\n';
         k++) {
        width += reader.glyph_rects[uint8_t(text[k])].w + 1;
        // The hyphen is counted before the stop, so "well-known" measures as "well-".
        if (text[k] == '-')
            break;
    }
    return width;
}

TEST(ReaderText, APreparedBookHasNoStubLines)
{
    // our own hard-wrapped sample, with a byte-order mark and CR LF
    const std::string raw = read_file(std::string(READER_SAMPLES) + "/raw/the-clockmaker.txt");
    // The sample must still begin with a byte-order mark and hold CR LF, or the run would not test
    // how both are handled.
    ASSERT_EQ(raw.substr(0, 3), "\xEF\xBB\xBF");
    ASSERT_NE(raw.find("\r\n"), std::string::npos);
    temp_dir dir;
    write_file(dir / "raw.txt", raw);
    const tool_result r = run(dir, {dir / "raw.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& text = r.out;

    // Video and reader state are set up and the font loaded before layout; break_lines measures
    // with reader.glyph_rects, which first_word_width reads too.
    start_video();
    reset_reader();
    {
        // The scope puts the working directory back as soon as the font is loaded.
        scoped_cwd in(READER_PROGRAM_DIR);  // the bundled font.bmp
        load_font();
    }
    // A zero height would mean no font was loaded, and the checks below would measure nothing.
    ASSERT_GT(reader.font_height, 0);
    // The text is set first, and break_lines then fills reader.line_table for it, each entry with
    // a start, a length, gaps and spare room.
    set_text(text);
    break_lines();

    // every display line of a paragraph but its last is full: justified
    // over its gaps, with less spare than the next word would have taken
    size_t paragraphs = 0, checked = 0;
    bool first_of_paragraph = true;
    // The last display line is left out, since it has no next line to compare with.
    for (uint32_t k = 0; k + 1 < reader.line_count; k++) {
        const line_entry& l = reader.line_table[k];
        // A line ends its paragraph when it reaches the end of the text or the byte after it is a
        // newline.
        const bool ends_paragraph =
            l.start + l.length >= text.size() || text[l.start + l.length] == '\n';
        if (!ends_paragraph) {
            const size_t next = reader.line_table[k + 1].start;
            // A full line must have at least one gap between words for justification to stretch
            // over.
            EXPECT_GT(l.gaps, 0) << text.substr(l.start, l.length);
            // The spare room must be under the next word's width plus 3. If the next line starts
            // with a word measuring 30, this line may have at most 32 spare, or that word would
            // have fitted and the break came too early.
            EXPECT_LT(l.spare, first_word_width(text, next) + 3) << text.substr(l.start, l.length);
            // first_of_paragraph is true at the start and after each line that ends a paragraph,
            // so each paragraph adds one here, on its first checked line.
            paragraphs += first_of_paragraph;
            checked++;
        }
        first_of_paragraph = ends_paragraph;
    }
    EXPECT_GE(paragraphs, 8u);  // the sample's prose, not a vacuous pass
    EXPECT_GE(checked, 30u);

    // laid out as it was, the same book has a stub after nearly every line
    set_text(raw);
    break_lines();
    size_t stubs = 0;
    // Starts at 1 so that every line looked at has one before it.
    for (uint32_t k = 1; k < reader.line_count; k++) {
        const line_entry& before = reader.line_table[k - 1];
        const line_entry& l = reader.line_table[k];
        // A stub is a non-empty line under 20 bytes that ends at a newline in the raw text, just
        // after a line that had spare room: a source line break landing in the middle of a display
        // row.
        stubs +=
            before.spare > 0 && l.length > 0 && l.length < 20 && raw[l.start + l.length] == '\n';
    }
    // Over 30 stubs show that the raw sample lays out badly, so the full lines found in the
    // prepared text are the tool's doing.
    EXPECT_GT(stubs, 30u);
}

}  // namespace
