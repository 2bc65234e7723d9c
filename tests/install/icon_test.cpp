// The desktop icon and the tool that makes it from the leafy tree sprite.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/install/flight.h"

namespace {

const std::string tool = MAKE_ICON;
const fs::path source = SOURCE_DIR;

using MakeIcon = ScratchFolder;

// Runs the tool with the given (shell-quoted) arguments; its exit status, and
// what it wrote to standard error in err.
int makeIcon(const fs::path &folder, const std::string &args, std::string &err)
{
    int status = -1;
    commandOutput(shellQuote(tool) + " " + args + " 2>" + shellQuote((folder / "err").string()), &status);
    err = readText(folder / "err");
    return status;
}

TEST_F(MakeIcon, CommittedIconIsWhatTheToolMakesFromTheCommittedTree)
{
    std::string err;
    fs::path made = folder / "icon.png";
    ASSERT_EQ(makeIcon(folder, "'" + (source / "assets/tree1.tga").string() + "' '" + made.string() + "'", err), 0)
        << err;
    EXPECT_EQ(err, "");
    std::string icon = readText(made);
    EXPECT_TRUE(icon == readText(source / "package/verdalo.png")) << "package/verdalo.png is stale; run `make trees`";

    // The picture itself, as an image tool reads it: the sprite upright, its
    // cut-out texels clear, the foot of the trunk opaque at the bottom centre.
    std::string pixels = commandOutput("convert " + shellQuote(made.string()) + " -depth 8 rgba:-");
    ASSERT_EQ(pixels.size(), 128u * 128u * 4u);
    auto alpha = [&](int x, int y) { return (unsigned char)pixels[(y * 128 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(64, 127), 255) << "trunk foot at the bottom";
    EXPECT_EQ(alpha(64, 0), 0) << "nothing on the top row";
}

// Windows' icon: the committed one is the tool's, and an image tool finds in it
// the usual sizes, each the tree upright on a clear ground.
TEST_F(MakeIcon, CommittedWindowsIconIsWhatTheToolMakesInTheUsualSizes)
{
    std::string err;
    fs::path made = folder / "icon.ico";
    std::string args = shellQuote((source / "assets/tree1.tga").string()) + " " + shellQuote(made.string());
    ASSERT_EQ(makeIcon(folder, args, err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_TRUE(readText(made) == readText(source / "package/verdalo.ico"))
        << "package/verdalo.ico is stale; run `make trees`";

    EXPECT_EQ(commandOutput("identify -format '%w %h,' " + shellQuote(made.string())), "16 16,32 32,48 48,256 256,");
    // At 16 pixels each covers 8 x 8 of the sprite's, so the crown reaches
    // the top row and the trunk's foot is partly clear.
    const int sizes[] = {16, 32, 48, 256};
    for (int k = 0; k < 4; k++) {
        int size = sizes[k];
        SCOPED_TRACE(std::to_string(size) + " pixels");
        std::string pixels = commandOutput("convert " + shellQuote(made.string() + "[" + std::to_string(k) + "]") +
                                           " -depth 8 rgba:-");
        ASSERT_EQ(pixels.size(), (size_t)size * size * 4);
        auto alpha = [&](int x, int y) { return (unsigned char)pixels[((size_t)y * size + x) * 4 + 3]; };
        EXPECT_EQ(alpha(0, 0), 0);
        EXPECT_EQ(alpha(size - 1, 0), 0);
        EXPECT_GE(alpha(size / 2, size - 1), size > 16 ? 255 : 128) << "trunk foot at the bottom";
        if (size > 16) {
            EXPECT_EQ(alpha(size / 2, 0), 0) << "nothing on the top row";
        }
    }
}

// The page's icons: the sprite filling a square of the size asked, upright.
TEST_F(MakeIcon, PageIconsAreWhatTheToolMakesAtTheirSizes)
{
    for (int size : {192, 512}) {
        SCOPED_TRACE(size);
        std::string err, name = "icon-" + std::to_string(size) + ".png";
        fs::path made = folder / name;
        ASSERT_EQ(makeIcon(folder, shellQuote((source / "assets/tree1.tga").string()) + " " + shellQuote(made.string()) +
                                       " " + std::to_string(size), err), 0) << err;
        EXPECT_TRUE(readText(made) == readText(source / "web" / name)) << "web/" << name << " is stale; run `make trees`";
        std::string pixels = commandOutput("convert " + shellQuote(made.string()) + " -depth 8 rgba:-");
        ASSERT_EQ(pixels.size(), (size_t)size * size * 4);
        auto alpha = [&](int x, int y) { return (unsigned char)pixels[((size_t)y * size + x) * 4 + 3]; };
        EXPECT_EQ(alpha(0, 0), 0);
        EXPECT_EQ(alpha(size / 2, size - 1), 255) << "trunk foot at the bottom";
        EXPECT_EQ(alpha(size / 2, 0), 0) << "nothing on the top row";
    }
}

TEST_F(MakeIcon, AnImageItCannotUseOrAFileItCannotWriteIsOneLineAndNoIcon)
{
    std::ofstream(folder / "short.tga") << "not an image";
    const struct {
        const char *what;
        std::string args;
        int status;
    } cases[] = {
        {"no arguments", "", 2},
        {"an icon of another kind",
         "'" + (source / "assets/tree1.tga").string() + "' '" + (folder / "icon.bmp").string() + "'", 2},
        {"a missing image", "'" + (folder / "missing.tga").string() + "' '" + (folder / "icon.png").string() + "'", 1},
        {"a truncated image", "'" + (folder / "short.tga").string() + "' '" + (folder / "icon.png").string() + "'", 1},
        {"a size that is not a number", "'" + (source / "assets/tree1.tga").string() + "' '" + (folder / "icon.png").string() + "' 19x", 2},
        {"a size too large", "'" + (source / "assets/tree1.tga").string() + "' '" + (folder / "icon.png").string() + "' 4096", 2},
        {"a folder that does not exist",
         "'" + (source / "assets/tree1.tga").string() + "' '" + (folder / "none/icon.png").string() + "'", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        EXPECT_EQ(makeIcon(folder, c.args, err), c.status);
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_FALSE(fs::exists(folder / "icon.png"));
    }
}

}  // namespace
