// The browser's frame figures, in the page's own GL. At the start view and
// over the trees, each frame is timed back to back with its floor, each going
// first in turn, both to a 1 x 1 glReadPixels (which waits for the picture):
// the floor draws the same triangles and quads from a buffer the layer filled
// from the program's own frame once and uploaded once. Beside it, the frame's
// main-thread time up to its swap against a plain loop that fills the same
// vertex array from the world, and against the program's own calls alone: the
// same frame built from a copy of its code whose GL keeps nothing
// (bench/null_copy.h). Prints one line a view, then "bench done".
#include "app/platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/frame.h"
#include "app/projection.h"
#include "app/state.h"
#include "app/window.h"
#include "app/world.h"
#include "trees/sprites.h"

void nullDisplay();

// The layer's two vertex arrays, filled the plain way.
struct Point {
    float x, y, z;
    unsigned char rgba[4];
};
struct Texel {
    float s, t;
    unsigned char unit, pad[3];
};
// Outside this file's reach, so that the compiler keeps every store.
Point benchPoints[393216 + 65536 * 6];
Texel benchTexels[393216 + 65536 * 6];
static int filled;

static unsigned char byteOf(float c) { return (unsigned char)(std::min(std::max(c, 0.0f), 1.0f) * 255.0f + 0.5f); }

static void put(float x, float y, float z, float s, float t, const unsigned char rgba[4], int unit)
{
    benchPoints[filled] = Point{x, y, z, {rgba[0], rgba[1], rgba[2], rgba[3]}};
    benchTexels[filled++] = Texel{s, t, (unsigned char)unit, {}};
}

// The terrain's triangles and a quad at every tree's foot, straight from the grids.
static int fillPlain()
{
    filled = 0;
    const int corner[6][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int i = 0; i < 256; i++)
        for (int j = 0; j < 256; j++)
            for (const int *c : corner) {
                const float *f = finalTerrainTexture[i + c[0]][j + c[1]];
                const unsigned char rgba[4] = {byteOf(f[0]), byteOf(f[1]), byteOf(f[2]), 255};
                put((float)(i + c[0]), terrain[i + c[0]][j + c[1]] * 0.1f, (float)(j + c[1]), 0, 0, rgba, 0);
            }
    const unsigned char half[4] = {128, 128, 128, 255};
    const int quad[6] = {0, 1, 2, 0, 2, 3};
    const float s[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
    for (int i = 0; i < 256; i++)
        for (int j = 0; j < 256; j++) {
            if (treeMap[i][j] != 1 && treeMap[i][j] != 2)
                continue;
            float w = treeMap[i][j] == 1 ? 3.0f : 1.5f, y = terrain[i][j] * 0.1f;
            const float x[4] = {-w, w, w, -w}, h[4] = {0, 0, 6, 6};
            for (int k : quad)
                put((float)i + x[k], y + h[k], (float)j, s[k], t[k], half, (int)treeMap[i][j]);
        }
    return filled;
}

static void waitForPicture()
{
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

static double median(double *values, int n)
{
    std::sort(values, values + n);
    return values[n / 2];
}

struct View {
    const char *name;
    float eye[3], look[3];
};

int main()
{
    openWindow("Verdalo bench");
    initTextures();
    srand(6);  // the world every figure is taken on
    buildWorld();
    reshape(width, height);

    const View views[2] = {{"start view", {eyeX, eyeY, eyeZ}, {lookX, lookY, lookZ}},
                           {"over the trees", {128.0f, 70.0f, 280.0f}, {0.0f, -0.35f, -1.0f}}};
    const int pairs = 21;
    for (const View &view : views) {
        eyeX = view.eye[0], eyeY = view.eye[1], eyeZ = view.eye[2];
        lookX = view.look[0], lookY = view.look[1], lookZ = view.look[2];
        webKeepNextFrame();
        display(), waitForPicture();
        display(), waitForPicture();
        double frame[pairs], floor[pairs], ratio[pairs], submit[pairs], loop[pairs], calls[pairs], layer[pairs];
        int vertices = 0;
        for (int k = 0; k < pairs; k++) {
            for (int half = 0; half < 2; half++) {
                bool floorNow = (half + k) % 2;
                double t0 = emscripten_get_now();
                if (floorNow) {
                    webDrawKeptFrame();
                } else {
                    display();
                    submit[k] = emscripten_get_now() - t0;
                }
                waitForPicture();
                (floorNow ? floor : frame)[k] = emscripten_get_now() - t0;
            }
            ratio[k] = frame[k] / floor[k];
            double t0 = emscripten_get_now();
            vertices = fillPlain();
            loop[k] = emscripten_get_now() - t0;
            t0 = emscripten_get_now();
            nullDisplay();
            calls[k] = emscripten_get_now() - t0;
            layer[k] = submit[k] - calls[k];
        }
        double r = median(ratio, pairs), f = median(frame, pairs), fl = median(floor, pairs);
        double s = median(submit, pairs), l = median(loop, pairs), c = median(calls, pairs);
        double own = median(layer, pairs);
        printf("%s: frame %.1f ms, floor %.1f ms, ratio %.3f; main thread %.1f ms, the program's own calls "
               "%.1f ms, ratio %.2f, the layer's part %.1f ms; plain loop %.1f ms (%d vertices), ratio %.2f; "
               "medians of %d pairs, %i trees\n",
               view.name, f, fl, r, s, c, s / c, own, l, vertices, s / l, pairs, treeCount);
        fflush(stdout);
    }
    printf("bench done\n");
    fflush(stdout);
    return 0;
}
