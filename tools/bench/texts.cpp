#include "bench/texts.h"

#include "harness/harness.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <string_view>
#include <vector>

// Real prose: the licence texts of this system, over and over.
std::string prose(size_t size)
{
    // in the order of their names, not of the directory reading, so that
    // every machine makes the same text of the same licences
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator("/usr/share/common-licenses"))
        if (e.is_regular_file())
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::string one;
    for (const auto& file : files)
        one += read_file(file);
    // Joined into paragraphs, as a book's are: a newline within a
    // paragraph becomes a space.
    for (size_t k = 1; k + 1 < one.size(); k++)
        if (one[k] == '\n' && one[k - 1] != '\n' && one[k + 1] != '\n')
            one[k] = ' ';
    std::string all;
    while (all.size() + one.size() <= size)
        all += one;
    return all + one.substr(0, size - all.size());
}

// The same paragraphs with every word drawn at random from the prose's own
// words, so that nothing repeats: a branch predictor learns where the
// repeated licences' lines end, but not these. The handheld has none.
std::string shuffled(const std::string& prose)
{
    std::vector<std::string_view> words;
    for (size_t k = 0; k < prose.size();) {
        const size_t end = std::min(prose.find_first_of(" \n", k), prose.size());
        if (end > k)
            words.push_back(std::string_view(prose).substr(k, end - k));
        k = end + 1;
    }
    std::mt19937 draw(1);  // its output is fixed by the standard
    std::string all;
    all.reserve(prose.size() + 64);
    // Round the paragraphs again should the words drawn come out short.
    for (size_t k = 0; all.size() < prose.size(); k = (k + 1) % prose.size()) {
        const char c = prose[k], before = k ? prose[k - 1] : ' ';
        if (c == ' ' || c == '\n')
            all += c;
        else if (before == ' ' || before == '\n')
            all += words[draw() % words.size()];
    }
    all.resize(prose.size());
    return all;
}

std::string no_spaces(size_t size)
{
    std::string all(size, 'a');
    for (size_t k = 0; k < size; k++)
        all[k] = char('a' + k % 26);
    return all;
}

// Six lines to 37 bytes: 3 MiB makes 510,000 lines, within the line table,
// so that every byte is laid out.
std::string short_lines(size_t size)
{
    static const char* words[] = {"yes", "no", "maybe", "a short line", "ok", "the end"};
    std::string all;
    for (size_t k = 0; all.size() < size; k++)
        all += std::string(words[k % 6]) + "\n";
    return all.substr(0, size);
}

std::string raw_book(const std::string& prose)
{
    std::string book = "\xEF\xBB\xBF";
    book.reserve(prose.size() + prose.size() / 8);
    bool open_quote = true;
    size_t column = 0, words = 0;
    for (size_t k = 0; k < prose.size();) {
        if (prose[k] == '\n') {
            book += "\r\n";
            column = 0;
            k++;
            continue;
        }
        size_t end = k;
        while (end < prose.size() && prose[end] != ' ' && prose[end] != '\n')
            end++;
        std::string word;
        for (size_t j = k; j < end;
             j++) {  // typographer's quotes; an accent on every ninth word's e
            const char c = prose[j];
            if (c == '"')
                word += (open_quote = !open_quote) ? "\xE2\x80\x9D" : "\xE2\x80\x9C";
            else if (c == '\'')
                word += "\xE2\x80\x99";
            else if (c == 'e' && words % 9 == 0)
                word += "\xC3\xA9";
            else
                word += c;
        }
        words++;
        if (column && column + 1 + (end - k) > 70) {
            book += "\r\n";
            column = 0;
        } else if (column) {
            book += ' ';
            column++;
        }
        book += word;
        column += end - k;
        k = end < prose.size() && prose[end] == ' ' ? end + 1 : end;
    }
    return book;
}
