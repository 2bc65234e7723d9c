/*
 * Drives the program through xdotool keys, clicks and resizes, then checks its screenshots,
 * standard output and frame counts. Each test's fixture starts a session in the assets folder,
 * waits for the window, and keeps the first settled picture and frame count as the start that
 * later pictures are compared with. A picture taken after key() shows those keys' effect, because
 * settledPicture first waits for the swaps the sent events imply.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <string>

#include "tests/e2e/harness.h"

namespace {

class Keys : public ::testing::Test {
protected:
    // Built before SetUp runs, so the program and its Xvfb are already started when the window is
    // waited for.
    Session app{assetsDir()};
    Picture start;
    long startFrames = 0;

    void SetUp() override
    {
        ASSERT_TRUE(app.waitForWindow()) << app.errorOutput();
        start = app.settledPicture();
        startFrames = app.frames();
    }
};

TEST_F(Keys, EachF5PrintsTheTreeCountOfANewWorld)
{
    app.key("F5");
    std::string first = app.readLine(30);
    Picture afterFirst = app.settledPicture();
    app.key("F5 F5");
    std::string second = app.readLine(30), third = app.readLine(30);

    const std::regex line("[0-9]+ trees");
    EXPECT_TRUE(std::regex_match(first, line)) << first;
    EXPECT_TRUE(std::regex_match(second, line)) << second;
    EXPECT_TRUE(std::regex_match(third, line)) << third;
    EXPECT_TRUE(afterFirst != start);
    // Waits for the frames of all three F5s, whose bytes share a pipe with the output, so any
    // extra line would already be read here.
    app.settledPicture();
    EXPECT_EQ(app.unreadOutput(), "");
}

TEST_F(Keys, EscapeExitsWithStatusOne)
{
    app.key("Escape");
    EXPECT_EQ(app.waitForExit(20), 1);
    EXPECT_EQ(app.unreadOutput(), "");
}

TEST_F(Keys, WalkingForwardAndBackReturnsToTheStartPicture)
{
    app.key("w w");
    Picture forward = app.settledPicture();
    EXPECT_TRUE(forward != start);
    app.key("s s");
    EXPECT_TRUE(app.settledPicture() == start);
    // One frame for each of the eight key events, no more.
    EXPECT_EQ(app.frames() - startFrames, 8);
}

TEST_F(Keys, AKeyHeldLongIsOnePressAndOneRelease)
{
    app.key("w");
    Picture oneStep = app.settledPicture();
    app.key("s");
    ASSERT_TRUE(app.settledPicture() == start);

    // Held well past X's usual auto-repeat delay (660 ms): a server that
    // repeated keys would walk on, a frame for each repeat.
    app.keyDown("w");
    // Held for 1.5 s: keyDown and keyUp count one frame each, so frames equal expectedFrames only
    // if no repeat drew one.
    usleep(1500 * 1000);
    app.keyUp("w");
    EXPECT_TRUE(app.settledPicture() == oneStep);
    EXPECT_EQ(app.frames(), app.expectedFrames());
}

TEST_F(Keys, TurningAndLookingChangeThePicture)
{
    app.key("d");
    Picture turned = app.settledPicture();
    EXPECT_TRUE(turned != start);
    app.key("a");
    EXPECT_TRUE(app.settledPicture() == start);
    app.key("f");
    EXPECT_TRUE(app.settledPicture() != start);
}

TEST_F(Keys, ZoomKeysWidenAndNarrowTheView)
{
    app.key("z z");
    Picture wide = app.settledPicture();
    EXPECT_TRUE(wide != start);
    app.key("x x");
    EXPECT_TRUE(app.settledPicture() == start);
    app.key("x x");
    EXPECT_TRUE(app.settledPicture() != start);
}

TEST_F(Keys, LeftClickShowsTheWireframeWithSkyThroughTheMesh)
{
    auto terrainLike = [](Rgb c) { return !isSky(c); };
    // Share of non-sky pixels in rows 250 to 499 across 1000 columns, with solid terrain.
    double solid = start.share(0, 250, 1000, 500, terrainLike);
    app.click(1);
    Picture lines = app.settledPicture();
    lines.savePng("wireframe");
    // The mesh must let sky through (under 90% of the solid share) yet still draw some lines.
    EXPECT_LT(lines.share(0, 250, 1000, 500, terrainLike), solid * 0.9);
    EXPECT_GT(lines.share(0, 250, 1000, 500, terrainLike), 0.0);
    app.click(1);
    EXPECT_TRUE(app.settledPicture() == start);
}

TEST_F(Keys, SurvivesAStormOfKeysAndAFlattenedWindow)
{
    const char *storm = "w d w a s r f space Down 1 2 z x F5 W q Up Left Right";
    // Nineteen keys, one of them F5, in fifteen rounds: fifteen lines of output are read below.
    for (int round = 0; round < 15; round++)
        app.key(storm);
    EXPECT_TRUE(app.running());
    // X has no zero-sized windows: one pixel is as flat as the window gets.
    EXPECT_TRUE(app.resize(1000, 1));
    // Takes in the one or two frames a resize draws before the next size is measured.
    app.waitUntilIdle();
    EXPECT_TRUE(app.resize(1000, 500));
    app.waitUntilIdle();
    ASSERT_TRUE(app.running()) << app.errorOutput();
    for (int k = 0; k < 15; k++)
        EXPECT_FALSE(app.readLine(10).empty()) << "F5 number " << k;

    Picture before = app.settledPicture();
    app.key("F5");
    EXPECT_FALSE(app.readLine(30).empty());
    // Waits for a frame drawn after the line, since the resizes left the frame count uneven.
    EXPECT_TRUE(app.pictureAfterLine() != before);
}

}  // namespace
