// The RPM that `make package` makes: its files, flags and dependencies as rpm
// reads them, and the program installed by rpm into a scratch root and run
// from there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <sstream>

#include "tests/install/flight.h"

namespace {

const fs::path rpmFile = fs::path(PACKAGE_DIR) / "verdalo-" VERDALO_VERSION "-1.x86_64.rpm";

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// rpm ARGS on the package; its output, or a failed assertion. Its database
// is a scratch one: run as a normal user, rpm would make one in the home folder.
std::string rpmQuery(const std::string &args)
{
    static TempFolder db;
    int status;
    std::string out = commandOutput("rpm --dbpath " + shellQuote(db.dir) + " " + args + " " +
                                    shellQuote(rpmFile.string()) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

TEST(RpmPackage, HoldsTheDebsFilesInRpmPlacesAndNoFolderOfTheSystems)
{
    ASSERT_TRUE(fs::exists(rpmFile)) << rpmFile;
    // Every file of the .deb, the program in /usr/bin and the licence where
    // RPM systems keep licences; of folders, only the package's own.
    std::vector<std::string> want = installedFiles("/usr/", "bin/verdalo");
    for (std::string &f : want)
        if (f == "/usr/share/doc/verdalo/LICENSE")
            f = "/usr/share/licenses/verdalo/LICENSE";
    for (const char *own : {"/usr/share/doc/verdalo", "/usr/share/licenses/verdalo", "/usr/share/verdalo"})
        want.push_back(own);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(linesOf(rpmQuery("-qpl")), want);

    std::string flags = rpmQuery("-qp --qf '[%{FILEFLAGS:fflags} %{FILENAMES}\\n]'");
    EXPECT_NE(flags.find("\nl /usr/share/licenses/verdalo/LICENSE\n"), std::string::npos) << flags;
    EXPECT_EQ(rpmQuery("-qp --qf '%{NAME} %{VERSION} %{RELEASE} %{ARCH} %{LICENSE}'"),
              "verdalo " VERDALO_VERSION " 1 x86_64 MIT");
}

// Every library the packaged program links is required by its soname, and
// nothing else is required but what rpm itself adds: the list is rpmbuild's
// own, from the program, not one written by hand.
using RpmDependencies = ScratchFolder;

TEST_F(RpmDependencies, AreTheSonamesItsProgramLinksAndNothingWrittenByHand)
{
    ASSERT_TRUE(fs::exists(rpmFile)) << rpmFile;
    int status;
    std::string program = (folder / "verdalo").string();
    commandOutput("rpm2cpio " + shellQuote(rpmFile.string()) + " | cpio -i --quiet --to-stdout ./usr/bin/verdalo >" +
                      shellQuote(program),
                  &status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> needed =
        linesOf(commandOutput("readelf -d " + shellQuote(program) + " | sed -n 's/.*(NEEDED).*\\[\\(.*\\)\\]/\\1/p'"));
    std::vector<std::string> requires = linesOf(rpmQuery("-qpR"));

    for (const char *library : {"libglut.so.", "libGL.so.", "libGLU.so."})
        EXPECT_TRUE(std::any_of(needed.begin(), needed.end(),
                                [&](const std::string &n) { return n.rfind(library, 0) == 0; }))
            << library << " is not linked";
    for (const std::string &soname : needed)
        EXPECT_TRUE(std::find(requires.begin(), requires.end(), soname + "()(64bit)") != requires.end())
            << soname << " is linked but not required";
    std::regex generated(R"(\S+\.so\.\S*\(.*\)\(64bit\)|rpmlib\(.*|rtld\(GNU_HASH\))");
    for (const std::string &r : requires)
        EXPECT_TRUE(std::regex_match(r, generated)) << "'" << r << "' is no library's soname";
}

// rpmlint, as an RPM distribution runs it (package/rpmlint.toml), finds no
// error; warnings are no failure. Its home is a scratch one, where rpm keeps
// its database when run as a normal user.
using RpmLint = ScratchFolder;

TEST_F(RpmLint, FindsNoErrorInThePackage)
{
    ASSERT_TRUE(fs::exists(rpmFile)) << rpmFile;
    int status;
    std::string out = commandOutput("HOME=" + shellQuote(folder.string()) + " rpmlint -c " +
                                        shellQuote(SOURCE_DIR "/package/rpmlint.toml") + " " +
                                        shellQuote(rpmFile.string()) + " 2>&1",
                                    &status);
    EXPECT_EQ(status, 0) << out;
    std::regex error(R"( E: |Error|[1-9][0-9]* errors)");
    for (const std::string &line : linesOf(out))
        EXPECT_FALSE(std::regex_search(line, error)) << line;
}

using InstalledRpm = ScratchFolder;

TEST_F(InstalledRpm, InstalledByRpmIntoAScratchRootItFliesFromAnEmptyFolder)
{
    ASSERT_TRUE(fs::exists(rpmFile)) << rpmFile;
    fs::path root = folder / "root";
    // rpm enters the root it installs into; a normal user may, in a user
    // namespace of its own.
    std::string rpm = geteuid() == 0 ? "rpm" : "unshare -r rpm";
    int status;
    std::string out = commandOutput(rpm + " --root " + shellQuote(root.string()) + " --initdb 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    out = commandOutput(rpm + " --root " + shellQuote(root.string()) + " -i --nodeps --force-debian " +
                            shellQuote(rpmFile.string()) + " 2>&1",
                        &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(commandOutput(rpm + " --root " + shellQuote(root.string()) + " -q verdalo"),
              "verdalo-" VERDALO_VERSION "-1.x86_64\n");

    fs::create_directory(folder / "empty");
    expectFlightWithTrees((root / "usr/bin/verdalo").string(), folder / "empty", isBark);
}

}  // namespace
