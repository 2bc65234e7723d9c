/*
 * Helpers for the install checks: listing a tree's files, reading a desktop entry's keys and its
 * Exec program, and flying the real program under the end-to-end Session. expectFlightWithTrees
 * starts the program in a folder at flightTime and counts tree pixels in the first settled frame.
 * It then sends one F5 and Escape, checking for one output line, empty standard error and exit
 * status 1.
 */
#include "tests/install/flight.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>

std::vector<std::string> filesUnder(const fs::path &root)
{
    std::vector<std::string> files;
    std::error_code failed;
    // An error stops the walk, reported through failed; an unreadable root gives an empty list.
    for (auto it = fs::recursive_directory_iterator(root, failed); !failed && it != fs::recursive_directory_iterator();
         it.increment(failed))
        if (it->is_regular_file() && !it->is_symlink())
            files.push_back(fs::relative(it->path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> installedFiles(const std::string &top, const std::string &program)
{
    std::vector<std::string> files = {
        program,
        "share/applications/verdalo.desktop",
        "share/doc/verdalo/LICENSE",
        "share/doc/verdalo/README.md",
        "share/doc/verdalo/changelog.gz",
        "share/doc/verdalo/copyright",
        "share/icons/hicolor/128x128/apps/verdalo.png",
        "share/man/man6/verdalo.6.gz",
        "share/metainfo/org.verdalo.verdalo.metainfo.xml",
        "share/verdalo/tree1.tga",
        "share/verdalo/tree2.tga",
    };
    // top is joined as given, so it must end in its own separator unless empty.
    for (std::string &f : files)
        f = top + f;
    std::sort(files.begin(), files.end());
    return files;
}

std::string entryValue(const std::string &entry, const std::string &key)
{
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    return "";
}

std::string entryCommand(const std::string &entry)
{
    // A value's own escapes first, then the command's quoting.
    std::string value = entryValue(entry, "Exec"), plain, program;
    for (size_t k = 0; k < value.size(); k++) {
        // \s gives a space, \n, \t and \r their controls, any other escaped character itself:
        // "my\sapp" becomes "my app".
        if (value[k] == '\\' && k + 1 < value.size()) {
            char next = value[++k];
            plain += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
        } else {
            plain += value[k];
        }
    }
    // Unquoted: the first word, so "verdalo %U" gives "verdalo".
    if (plain.empty() || plain[0] != '"')
        return plain.substr(0, plain.find(' '));
    // Quoted: up to the closing quote, a backslash keeping the next character.
    for (size_t k = 1; k < plain.size() && plain[k] != '"'; k++) {
        if (plain[k] == '\\' && k + 1 < plain.size())
            k++;
        program += plain[k];
    }
    return program;
}

bool isBark(Rgb c) { return classify(c) == Pixel::tree; }

Picture expectFlightWithTrees(const std::string &program, const fs::path &folder, bool (*isTree)(Rgb),
                              long minTrees)
{
    Session app(folder.string(), flightTime, Session::captureOutput, program);
    EXPECT_TRUE(app.waitForWindow()) << program << " in " << folder << ": " << app.errorOutput();
    Picture first = app.settledPicture();
    EXPECT_EQ(first.width, 1000);
    // Share times area gives a pixel count: 0.00034 of 1000 x 500 rounds to 170.
    long trees = std::lround(first.share(0, 0, first.width, first.height, isTree) * first.width * first.height);
    EXPECT_GE(trees, minTrees) << "tree pixels in the first frame";
    EXPECT_EQ(app.errorOutput(), "");

    app.key("F5");
    std::string line = app.readLine(30);
    EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]+ trees"))) << "'" << line << "'";
    // Reads every byte sent before the frames, so a second line would show below.
    app.waitUntilIdle();
    EXPECT_EQ(app.unreadOutput(), "") << "one F5, one line";
    app.key("Escape");
    EXPECT_EQ(app.waitForExit(20), 1);
    EXPECT_EQ(app.errorOutput(), "");
    return first;
}
