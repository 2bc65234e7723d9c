// Frames drawn through the page's GL for the browser test gl_frames_test.mjs:
// a mesh made as the program makes its terrain (one long run of coloured
// triangles) and textured quads as it makes its trees (short runs, each under
// a matrix of its own), in variants that each change one thing. The test
// draws them in turn and reads each picture back.
#include "app/platform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

namespace {

const int side = 64, cells = 16;
unsigned char picture[side * side * 4];
GLuint texture;

// What a variant changes against the first frame (all zero): one channel
// of one vertex's colour (to colourTo), where one vertex lies, the mesh's
// matrix, one quad's matrix, a texture coordinate, the mesh's length; a quad
// whose vertices take its old place in the eye while its matrix moves it on;
// and a triangle past the mesh, black at the origin, where the layer's arrays
// still hold their zeros. scramble changes every vertex.
struct Scene {
    int colourAt = -1, channel = 2, movedAt = -1;
    float colourTo = 200.0f / 255;
    float meshShift = 0, quadShift = 0, texShift = 0;
    int cellsLeft = cells * cells;
    bool baked = false, scramble = false, blackCorner = false;
};

const int meshVertices = cells * cells * 6;

void mesh(const Scene &s)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(s.meshShift, 0, 0);
    const int corner[6][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}};
    glBegin(GL_TRIANGLES);
    int n = 0;
    for (int c = 0; c < s.cellsLeft; c++)
        for (const int *k : corner) {
            int i = c % cells + k[0], j = c / cells + k[1];
            float rgb[3] = {(float)((i * 37 + j * 11) % 17) / 16, (float)((i * 5 + j * 29) % 13) / 12, 0.25f};
            if (n == s.colourAt)
                rgb[s.channel] = s.colourTo;
            float r = rgb[0], g = rgb[1], b = rgb[2];
            if (s.scramble)
                r = 1 - r, g = 1 - g, b = 1 - b;
            float x = (float)i / cells * 2 - 1, y = (float)j / cells * 1.5f - 1;
            if (n == s.movedAt)
                x += 0.5f;
            if (s.scramble)
                y += 1.0f / 1024;
            glColor3f(r, g, b);
            glVertex3f(x, y, 0);
            n++;
        }
    if (s.blackCorner) {
        const float corners[3][3] = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}};
        for (int k = 0; k < 3; k++) {
            glColor3f(0, (float)k / 2, (float)k / 2);
            glVertex3f(corners[k][0], corners[k][1], corners[k][2]);
        }
    }
    glEnd();
}

// Three quads of a 2 x 2 texture above the mesh, each under its own translation: the layer
// moves such short runs itself to draw them together.
void quads(const Scene &s)
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor3f(1, 1, 1);
    for (int q = 0; q < 3; q++) {
        glPushMatrix();
        float x = -0.6f + 0.6f * (float)q + (q == 1 ? s.quadShift : 0), y = s.scramble ? 0.76f : 0.75f;
        bool baked = q == 2 && s.baked;
        if (baked)
            glTranslatef(0.25f, 0, 0);
        else
            glTranslatef(x, y, 0);
        glBegin(GL_QUADS);
        const float corners[4][2] = {{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}};
        for (int k = 0; k < 4; k++) {
            float u = k == 1 || k == 2 ? 1.0f : 0.0f, v = k >= 2 ? 1.0f : 0.0f;
            glTexCoord2f(u + (q == 2 ? s.texShift : 0), v);
            glVertex3f(corners[k][0] + (baked ? x : 0), corners[k][1] + (baked ? y : 0), 0);
        }
        glEnd();
        glPopMatrix();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

Scene variant(int v)
{
    Scene s;
    switch (v) {
    case 1: s.colourAt = meshVertices - 1; break;  // the last vertex of the run
    case 2: s.colourAt = 0; break;
    case 3: s.movedAt = meshVertices / 2 + 1; break;
    case 4: s.meshShift = 2.0f / cells; break;
    case 5: s.quadShift = 0.25f; break;
    case 6: s.texShift = 0.5f; break;
    case 7: s.cellsLeft = cells * cells - 1; break;
    case 8: s.scramble = true; break;
    case 9: s.baked = true; break;
    case 10: s.colourAt = meshVertices / 3, s.channel = 0, s.colourTo = 0.5f; break;
    case 11: s.colourAt = meshVertices / 3, s.channel = 1, s.colourTo = 0.5f; break;
    // 0.25 and this are both 64 in eight bits: the picture stays.
    case 12: s.colourAt = meshVertices / 3, s.colourTo = 0.2501f; break;
    case 13: s.blackCorner = true; break;
    }
    return s;
}

}  // namespace

extern "C" {

// Variant v drawn and swapped; then its picture, bottom row first, RGBA.
EMSCRIPTEN_KEEPALIVE void drawFrame(int v)
{
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    Scene s = variant(v);
    // The quads first: the mesh's last vertex is the frame's.
    quads(s);
    mesh(s);
    glutSwapBuffers();
}

EMSCRIPTEN_KEEPALIVE unsigned char *readPicture()
{
    glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, picture);
    return picture;
}

}

int main()
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.antialias = EM_FALSE;
    attributes.depth = EM_FALSE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attributes);
    emscripten_webgl_make_context_current(context);
    glViewport(0, 0, side, side);
    glClearColor(0, 0, 0.5f, 1);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 255, 255, 0, 255, 255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glBindTexture(GL_TEXTURE_2D, 0);
    EM_ASM(Module.started = true);
    return 0;
}
