// The web build's own GL: the GL 1.1 and GLU calls of web/gl.h over WebGL 1.
// Vertices go into one batch sized for the whole mesh, already in the layout
// the shaders read; matrices, the current colour and texture coordinate and
// the fixed-function state live here, and each run of vertices that shares
// that state becomes one draw. The batch goes up when the frame is swapped,
// read or cleared, and only the part that differs from what the buffer holds:
// a frame sends the program's mesh again unchanged, and its upload was most of
// the layer's cost. Nothing here allocates once set up, but a texture's image,
// which is kept so that a lost context can be rebuilt.
// Only WebGL's GLES2 calls and emscripten's html5.h are used.
#include <GLES2/gl2.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// GL 1.1 names and types that WebGL lacks.
typedef double GLdouble;

enum : GLenum {
    glQuads = 0x0007, glAlphaTest = 0x0BC0, glModelviewMatrix = 0x0BA6, glProjectionMatrix = 0x0BA7,
    glModelview = 0x1700, glProjection = 0x1701, glStackOverflow = 0x0503, glStackUnderflow = 0x0504,
    glClamp = 0x2900, glNever = 0x0200, glAlways = 0x0207, webContextLost = 0x9242
};

// A vertex as the shaders read it, in two arrays: what every draw reads,
// and what only textured draws read, so that the untextured mesh uploads
// 16 bytes a vertex. unit: 0 untextured, else 1 + the texture slot of its draw.
struct Point {
    float x, y, z;
    uint32_t rgba;  // red in the lowest byte, as WebGL reads four bytes
};
struct Texel {
    float s, t;
    unsigned char unit, pad[3];
};

// The terrain (393,216 vertices) and a sprite on every one of its cells.
static const int maxVertices = 393216 + 65536 * 6;
static const int maxDraws = 4096, maxSlots = 2, maxTextures = 64, maxModelview = 32, maxProjection = 4;
// A run this short is moved into eye space on the CPU so that it can join the
// draw before it (a tree's quad); a longer one keeps its own matrix.
static const int shortRun = 64;

struct Matrix {
    float m[16];
    unsigned serial;  // changes whenever the matrix does
};

struct State {
    bool blend, alphaTest, depthTest;
    GLenum blendSource, blendDestination;
    int alphaFunction;  // GL's function less GL_NEVER
    float alphaReference;  // in 8-bit steps, as the colour buffer compares
};

struct Draw {
    GLenum mode;
    int first, count;
    State state;
    int textures[maxSlots];  // texture names by slot, 0 unused
    bool eyeSpace;           // vertices moved by the model-view already
    unsigned modelviewSerial, projectionSerial;
    float modelview[16], matrix[16];  // matrix: what the vertex shader applies
};

struct Texture {
    bool named;
    GLuint object;  // WebGL's, 0 until the name is first bound
    GLint minFilter, magFilter, wrapS, wrapT;
    int width, height;
    GLenum format;
    unsigned char *pixels;  // the image as uploaded, kept for a lost context
};

static Point points[maxVertices];
static Texel texels[maxVertices];
// Where the texels start in a buffer, behind room for every point.
static const GLsizeiptr texelBase = (GLsizeiptr)sizeof points;
static Draw draws[maxDraws];
static int vertexCount, drawCount;
// The points written since the buffer last had them, and how far points were
// ever written (what a new buffer, all zeros, lacks). Outside that range the
// buffer holds what points holds.
static int dirtyFirst = maxVertices, dirtyEnd, writtenEnd;

// A colour as the program gave it. Each point keeps the colour its bytes were
// made from, so that a frame that sends the mesh again is compared as sent,
// bit for bit, and converted only where something changed.
struct Given {
    float r, g, b;
};
static Given givenAt[maxVertices];
// How far points were ever stored (below it givenAt is theirs), and, inside a
// run of untextured triangles or lines, how far a vertex may take the quick
// way (0 elsewhere).
static int storedEnd, quickEnd;

static Draw keptDraws[maxDraws];
static int keptDrawCount;
static bool keepNext;
static GLuint keptBuffer;

static Matrix modelview[maxModelview], projection[maxProjection];
static int modelviewDepth, projectionDepth;
// A push copies nothing: the entries above copied are the one at copied
// until the top is read. The program pushes and pops around every cell.
static int modelviewCopied, projectionCopied;
static bool projectionMode;
static unsigned serials;

static Given colour = {1, 1, 1};
static float texS, texT;
static State state = {false, false, false, GL_ONE, GL_ZERO, glAlways - glNever, 0};
static bool texturing;
static GLuint bound;
static Texture textures[maxTextures];
static GLint viewport[4];
static float clearColour[4];
static GLenum error = GL_NO_ERROR;

// Inside glBegin/glEnd: the primitive's mode, where its vertices start, and a
// quad's corners until it is whole.
static GLenum beginMode;
static bool inside, runTextured;
// A run of untextured triangles or lines, whose vertices go straight in.
static bool plainRun;
static int runStart;
static Point cornerPoints[4];
static Texel cornerTexels[4];
static Given cornerColours[4];
static int cornerCount;

// The WebGL side, rebuilt whole after a lost context.
static bool started, lost;
struct Program {
    GLuint name;
    GLint matrix, alphaFunction, alphaReference;
};
static Program plainProgram, texturedProgram;
static GLuint vertexBuffer;
static GLint maxTextureSize = 64;

static void dirty(int first, int end)
{
    if (first < dirtyFirst)
        dirtyFirst = first;
    if (end > dirtyEnd)
        dirtyEnd = end;
}

static void raise(GLenum e)
{
    if (error == GL_NO_ERROR)
        error = e;
}

// ---- matrices, column-major as GL's ----

static Matrix &topOf(Matrix *stack, int depth, int &copied)
{
    for (; copied < depth; copied++)
        stack[copied + 1] = stack[copied];
    return stack[depth];
}

static Matrix &modelviewTop() { return topOf(modelview, modelviewDepth, modelviewCopied); }
static Matrix &projectionTop() { return topOf(projection, projectionDepth, projectionCopied); }
static Matrix &current() { return projectionMode ? projectionTop() : modelviewTop(); }

static void multiply(const float a[16], const float b[16], float out[16])
{
    float r[16];
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++)
            r[c * 4 + row] = a[row] * b[c * 4] + a[4 + row] * b[c * 4 + 1] + a[8 + row] * b[c * 4 + 2] +
                             a[12 + row] * b[c * 4 + 3];
    memcpy(out, r, sizeof r);
}

static void setIdentity(float m[16])
{
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1;
}

static void changed(Matrix &m) { m.serial = ++serials; }

// ---- the WebGL side ----

static const char *vertexSource = R"(
attribute vec3 position;
attribute vec2 texcoord;
attribute vec4 colour;
attribute float unit;
uniform mat4 matrix;
varying vec4 vColour;
varying vec2 vTexcoord;
varying float vUnit;
void main() {
    vColour = colour;
    vTexcoord = texcoord;
    vUnit = unit;
    gl_Position = matrix * vec4(position, 1.0);
})";

// Both slots are sampled in every fragment, outside any branch, so that the
// choice between minifying and magnifying stays GL's. The alpha test
// compares 8-bit values, as GL does against an 8-bit colour buffer.
static const char *fragmentSource = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D slot0;
uniform sampler2D slot1;
uniform int alphaFunction;
uniform float alphaReference;
varying vec4 vColour;
varying vec2 vTexcoord;
varying float vUnit;
void main() {
    vec4 c = vColour;
#ifdef TEXTURED
    vec4 first = texture2D(slot0, vTexcoord);
    vec4 second = texture2D(slot1, vTexcoord);
    if (vUnit > 1.5)
        c *= second;
    else if (vUnit > 0.5)
        c *= first;
#endif
    float a = floor(c.a * 255.0 + 0.5);
    bool pass = alphaFunction == 7 || (alphaFunction == 1 && a < alphaReference) ||
        (alphaFunction == 2 && a == alphaReference) || (alphaFunction == 3 && a <= alphaReference) ||
        (alphaFunction == 4 && a > alphaReference) || (alphaFunction == 5 && a != alphaReference) ||
        (alphaFunction == 6 && a >= alphaReference);
    if (!pass)
        discard;
    gl_FragColor = c;
})";

static GLuint compile(GLenum kind, const char *prefix, const char *source)
{
    GLuint shader = glCreateShader(kind);
    const char *parts[2] = {prefix, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    return shader;
}

static Program link(const char *prefix)
{
    GLuint program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, "", vertexSource), fs = compile(GL_FRAGMENT_SHADER, prefix, fragmentSource);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    const char *names[4] = {"position", "texcoord", "colour", "unit"};
    for (GLuint k = 0; k < 4; k++)
        glBindAttribLocation(program, k, names[k]);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "slot0"), 0);
    glUniform1i(glGetUniformLocation(program, "slot1"), 1);
    return {program, glGetUniformLocation(program, "matrix"), glGetUniformLocation(program, "alphaFunction"),
            glGetUniformLocation(program, "alphaReference")};
}

static void uploadTexture(Texture &t)
{
    glBindTexture(GL_TEXTURE_2D, t.object);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t.wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t.wrapT);
    if (t.pixels)
        glTexImage2D(GL_TEXTURE_2D, 0, t.format, t.width, t.height, 0, t.format, GL_UNSIGNED_BYTE, t.pixels);
}

// Everything WebGL holds for the layer, made anew: at start and after a
// lost context, whose objects are gone with it.
static void build()
{
    plainProgram = link("");
    texturedProgram = link("#define TEXTURED\n");
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof points + sizeof texels, nullptr, GL_DYNAMIC_DRAW);
    dirty(0, writtenEnd);
    keptBuffer = 0;
    keptDrawCount = 0;
    for (Texture &t : textures)
        if (t.named) {
            glGenTextures(1, &t.object);
            uploadTexture(t);
        }
    glBindTexture(GL_TEXTURE_2D, 0);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}

// The objects of a lost context died with it: their names are dropped, not
// deleted. A delete goes to the new context, which refuses another's objects
// and keeps the refusal in its error flag for the program's next glGetError.
// The wrappers' tables still hold them; those entries are let go here.
enum NameKind { programName, bufferName, textureName };

static void dropName(NameKind kind, GLuint name)
{
    if (!name)
        return;
    EM_ASM({
        var table = $0 == 0 ? GL.programs : $0 == 1 ? GL.buffers : GL.textures;
        if (table[$1])
            table[$1].name = 0;
        table[$1] = null;
    }, kind, name);
}

static void forget()
{
    dropName(programName, plainProgram.name);
    dropName(programName, texturedProgram.name);
    dropName(bufferName, vertexBuffer);
    dropName(bufferName, keptBuffer);
    for (Texture &t : textures) {
        dropName(textureName, t.object);
        t.object = 0;
    }
}

extern "C" void glutPostRedisplay();

static EM_BOOL contextLost(int, const void *, void *)
{
    lost = true;
    return EM_TRUE;  // prevents the default, so that the browser restores it
}

static EM_BOOL contextRestored(int, const void *, void *)
{
    lost = false;
    forget();
    build();
    glutPostRedisplay();
    return EM_TRUE;
}

// Whether WebGL can be called: the first call with a context builds the layer.
static bool ready()
{
    if (!started) {
        if (emscripten_webgl_get_current_context() == 0)
            return false;
        started = true;
        emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_TRUE, contextLost);
        emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_TRUE, contextRestored);
        lost = emscripten_is_webgl_context_lost(emscripten_webgl_get_current_context());
        if (!lost) {
            GLint size[4];
            glGetIntegerv(GL_VIEWPORT, size);
            if (viewport[2] == 0 && viewport[3] == 0)
                memcpy(viewport, size, sizeof size);
            build();
        }
    }
    return !lost;
}

static void applyState(const State &s)
{
    if (s.blend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glBlendFunc(s.blendSource, s.blendDestination);
    if (s.depthTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

// The one place draws reach WebGL: the layout of a vertex, the program, its
// uniforms, the state and the textures, set per draw.
static void drawAll(const Draw *list, int count, GLsizeiptr texelsAt)
{
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Point), (void *)offsetof(Point, x));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Point), (void *)offsetof(Point, rgba));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Texel), (void *)(texelsAt + offsetof(Texel, s)));
    glVertexAttribPointer(3, 1, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(Texel), (void *)(texelsAt + offsetof(Texel, unit)));
    for (int d = 0; d < count; d++) {
        const Draw &draw = list[d];
        bool textured = draw.textures[0] != 0;
        const Program &program = textured ? texturedProgram : plainProgram;
        for (GLuint k : {1u, 3u}) {
            if (textured)
                glEnableVertexAttribArray(k);
            else
                glDisableVertexAttribArray(k);
        }
        glUseProgram(program.name);
        glUniformMatrix4fv(program.matrix, 1, GL_FALSE, draw.matrix);
        glUniform1i(program.alphaFunction, draw.state.alphaTest ? draw.state.alphaFunction : 7);
        glUniform1f(program.alphaReference, draw.state.alphaReference);
        if (textured)
            for (int slot = 0; slot < maxSlots; slot++) {
                // An unused slot samples the first one's texture: never read.
                int name = draw.textures[slot] ? draw.textures[slot] : draw.textures[0];
                glActiveTexture(GL_TEXTURE0 + slot);
                glBindTexture(GL_TEXTURE_2D, textures[name].object);
            }
        applyState(draw.state);
        glDrawArrays(draw.mode, draw.first, draw.count);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(3);
}

// The batch into a buffer laid out as drawAll reads it: the points (the
// points from first to end, where the buffer holds the others already), and
// the texels from the first textured draw on.
static void upload(GLsizeiptr texelsAt, int first, int end)
{
    if (end > first)
        glBufferSubData(GL_ARRAY_BUFFER, (GLsizeiptr)first * (GLsizeiptr)sizeof(Point),
                        (GLsizeiptr)(end - first) * (GLsizeiptr)sizeof(Point), points + first);
    first = vertexCount;
    for (int d = 0; d < drawCount; d++)
        if (draws[d].textures[0] && draws[d].first < first)
            first = draws[d].first;
    if (first < vertexCount)
        glBufferSubData(GL_ARRAY_BUFFER, texelsAt + (GLsizeiptr)first * (GLsizeiptr)sizeof(Texel),
                        (GLsizeiptr)(vertexCount - first) * (GLsizeiptr)sizeof(Texel), texels + first);
}

// Draws what the batch holds, in one upload, and empties it.
static void flush()
{
    if (drawCount > 0 && ready()) {
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        upload(texelBase, dirtyFirst, dirtyEnd);
        if (dirtyEnd > writtenEnd)
            writtenEnd = dirtyEnd;
        dirtyFirst = maxVertices, dirtyEnd = 0;
        drawAll(draws, drawCount, texelBase);
        if (keepNext) {
            if (!keptBuffer)
                glGenBuffers(1, &keptBuffer);
            glBindBuffer(GL_ARRAY_BUFFER, keptBuffer);
            glBufferData(GL_ARRAY_BUFFER, sizeof points + sizeof texels, nullptr, GL_STATIC_DRAW);
            upload(texelBase, 0, vertexCount);
            memcpy(keptDraws, draws, sizeof(Draw) * (size_t)drawCount);
            keptDrawCount = drawCount;
            keepNext = false;
        }
    }
    vertexCount = 0;
    drawCount = 0;
}

void webKeepNextFrame() { keepNext = true; }

void webDrawKeptFrame()
{
    if (!ready() || !keptBuffer)
        return;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindBuffer(GL_ARRAY_BUFFER, keptBuffer);
    drawAll(keptDraws, keptDrawCount, texelBase);
}

// The WebGL side made ahead of the first draw: a step of the page's start.
void webPrepare() { ready(); }

// ---- primitives ----

static bool outside()
{
    if (inside)
        raise(GL_INVALID_OPERATION);
    return !inside;
}

// A texture is drawn only when texturing is on and its name holds an image
// WebGL can sample: one without mipmaps needs a filter that reads none.
static int drawnTexture()
{
    if (!texturing || bound == 0)
        return 0;
    const Texture &t = textures[bound];
    bool mipmapped = t.minFilter != GL_NEAREST && t.minFilter != GL_LINEAR;
    return t.pixels && !mipmapped ? (int)bound : 0;
}

static bool sameState(const State &a, const State &b)
{
    return a.blend == b.blend && a.alphaTest == b.alphaTest && a.depthTest == b.depthTest &&
           a.blendSource == b.blendSource && a.blendDestination == b.blendDestination &&
           (!a.alphaTest || (a.alphaFunction == b.alphaFunction && a.alphaReference == b.alphaReference));
}

// The slot the texture takes in the draw, -1 where both are taken.
static int slotFor(Draw &d, int texture)
{
    for (int k = 0; k < maxSlots; k++) {
        if (d.textures[k] == texture)
            return k;
        if (d.textures[k] == 0) {
            d.textures[k] = texture;
            return k;
        }
    }
    return -1;
}

static void toEyeSpace(int first, int count, const float m[16])
{
    dirty(first, first + count);
    for (Point *v = points + first; v < points + first + count; v++) {
        float x = v->x, y = v->y, z = v->z;
        v->x = m[0] * x + m[4] * y + m[8] * z + m[12];
        v->y = m[1] * x + m[5] * y + m[9] * z + m[13];
        v->z = m[2] * x + m[6] * y + m[10] * z + m[14];
    }
}

// Where a whole primitive run joins the draws: the last draw when it can
// take it, else a draw of its own.
static void endRun()
{
    int count = vertexCount - runStart;
    if (count == 0)
        return;
    GLenum mode = beginMode == glQuads ? GL_TRIANGLES : beginMode;
    int texture = drawnTexture();
    const Matrix &mv = modelviewTop(), &p = projectionTop();
    Draw *last = drawCount ? &draws[drawCount - 1] : nullptr;
    // A draw is textured or not throughout: only textured runs write texels.
    bool joins = last && last->mode == mode && sameState(last->state, state) && last->projectionSerial == p.serial &&
                 (texture != 0) == (last->textures[0] != 0);
    Draw saved;
    if (joins)
        saved = *last;
    int slot = texture && joins ? slotFor(*last, texture) : -1;
    if (joins && texture && slot < 0)
        joins = false;
    if (joins && !(last->modelviewSerial == mv.serial && !last->eyeSpace)) {
        if (count > shortRun || (!last->eyeSpace && last->count > shortRun)) {
            *last = saved;
            joins = false;
        } else {
            if (!last->eyeSpace) {
                toEyeSpace(last->first, last->count, last->modelview);
                last->eyeSpace = true;
                memcpy(last->matrix, p.m, sizeof p.m);
            }
            toEyeSpace(runStart, count, mv.m);
        }
    }
    if (!joins) {
        Draw &d = draws[drawCount++];
        d.mode = mode;
        d.first = runStart;
        d.count = 0;
        d.state = state;
        memset(d.textures, 0, sizeof d.textures);
        d.eyeSpace = false;
        d.modelviewSerial = mv.serial;
        d.projectionSerial = p.serial;
        memcpy(d.modelview, mv.m, sizeof mv.m);
        multiply(p.m, mv.m, d.matrix);
        slot = texture ? slotFor(d, texture) : -1;
        last = &d;
    }
    if (texture)
        for (Texel *v = texels + runStart; v < texels + vertexCount; v++)
            v->unit = (unsigned char)(slot + 1);
    last->count += count;
}

void webBegin(GLenum mode)
{
    if (!outside())
        return;
    if (mode != GL_TRIANGLES && mode != GL_LINES && mode != glQuads) {
        raise(GL_INVALID_ENUM);
        return;
    }
    // Room for the draw this primitive may need.
    if (drawCount == maxDraws)
        flush();
    beginMode = mode;
    inside = true;
    // Neither texturing nor the binding can change before glEnd.
    runTextured = drawnTexture() != 0;
    plainRun = mode != glQuads && !runTextured;
    quickEnd = plainRun ? storedEnd : 0;
    runStart = vertexCount;
    cornerCount = 0;
}

void webEnd()
{
    if (!inside) {
        raise(GL_INVALID_OPERATION);
        return;
    }
    inside = false;
    plainRun = false;
    quickEnd = 0;
    // An unfinished primitive is not drawn.
    int per = beginMode == GL_LINES ? 2 : 3;
    if (beginMode != glQuads)
        vertexCount -= (vertexCount - runStart) % per;
    endRun();
}

// Clamped to [0, 1] (NaN to 0) and rounded to the colour buffer's 8 bits.
static inline uint32_t byteOf(float c) { return c > 0 ? (c < 1 ? (uint32_t)(c * 255.0f + 0.5f) : 255) : 0; }

static uint32_t bytesOf(const Given &c) { return byteOf(c.r) | byteOf(c.g) << 8 | byteOf(c.b) << 16 | 0xff000000u; }

// Kept as given: converted when a vertex differs from what its point holds.
void webColor3f(GLfloat r, GLfloat g, GLfloat b) { colour = {r, g, b}; }

void webTexCoord2f(GLfloat s, GLfloat t)
{
    texS = s;
    texT = t;
}

static inline uint32_t bits(float f)
{
    uint32_t b;
    memcpy(&b, &f, sizeof b);
    return b;
}

// A point into the batch, written (and so uploaded) only where it differs,
// bit for bit, from what the buffer holds there.
static void store(int at, const Point &p, const Given &c)
{
    Point &slot = points[at];
    if ((bits(slot.x) ^ bits(p.x)) | (bits(slot.y) ^ bits(p.y)) | (bits(slot.z) ^ bits(p.z)) | (slot.rgba ^ p.rgba)) {
        slot = p;
        dirty(at, at + 1);
    }
    givenAt[at] = c;
    if (at >= storedEnd) {
        storedEnd = at + 1;
        if (plainRun)
            quickEnd = storedEnd;
    }
}

static void put(const Point &p, const Texel &t, const Given &c)
{
    if (vertexCount == maxVertices) {
        // A batch full inside one primitive: what it holds so far is drawn.
        int kept = vertexCount - runStart;
        kept -= kept % (beginMode == GL_LINES ? 2 : 3);
        vertexCount = runStart + kept;
        endRun();
        flush();
        runStart = 0;
    }
    // Only textured draws read texels.
    if (runTextured)
        texels[vertexCount] = t;
    store(vertexCount++, p, c);
}

// Every vertex but the mesh's sent again unchanged: quads, textured runs, a
// full batch, a changed point, outside glBegin.
static __attribute__((noinline)) void vertex(float x, float y, float z)
{
    if (!inside)
        return;  // GL leaves a vertex outside glBegin/glEnd undefined
    Point p = {x, y, z, bytesOf(colour)};
    Texel t = {texS, texT, 0, {}};
    if (beginMode != glQuads) {
        put(p, t, colour);
        return;
    }
    // A quad is drawn as two triangles, 0 1 2 and 0 2 3.
    cornerPoints[cornerCount] = p;
    cornerTexels[cornerCount] = t;
    cornerColours[cornerCount++] = colour;
    if (cornerCount == 4) {
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int k : order)
            put(cornerPoints[k], cornerTexels[k], cornerColours[k]);
        cornerCount = 0;
    }
}

// The mesh's way, inlined into the program's loop by the link-time
// optimisation: a vertex whose point and colour are what its point was made
// from is already in the batch.
__attribute__((always_inline)) void webVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    int at = vertexCount;
    if (at < quickEnd) {
        const Point &slot = points[at];
        const Given &c = givenAt[at];
        if (!((bits(slot.x) ^ bits(x)) | (bits(slot.y) ^ bits(y)) | (bits(slot.z) ^ bits(z)) |
              (bits(c.r) ^ bits(colour.r)) | (bits(c.g) ^ bits(colour.g)) | (bits(c.b) ^ bits(colour.b)))) {
            vertexCount = at + 1;
            return;
        }
    }
    vertex(x, y, z);
}

// ---- matrices ----

void webMatrixMode(GLenum mode)
{
    if (!outside())
        return;
    if (mode == glModelview || mode == glProjection)
        projectionMode = mode == glProjection;
    else
        raise(GL_INVALID_ENUM);
}

void webLoadIdentity()
{
    if (!outside())
        return;
    setIdentity(current().m);
    changed(current());
}

void webPushMatrix()
{
    if (!outside())
        return;
    int &depth = projectionMode ? projectionDepth : modelviewDepth;
    if (depth + 1 >= (projectionMode ? maxProjection : maxModelview)) {
        raise(glStackOverflow);
        return;
    }
    depth++;
}

void webPopMatrix()
{
    if (!outside())
        return;
    int &depth = projectionMode ? projectionDepth : modelviewDepth;
    if (depth == 0) {
        raise(glStackUnderflow);
        return;
    }
    depth--;
    int &copied = projectionMode ? projectionCopied : modelviewCopied;
    if (copied > depth)
        copied = depth;
}

void webMultMatrixf(const GLfloat *m)
{
    if (!outside())
        return;
    multiply(current().m, m, current().m);
    changed(current());
}

void webTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    GLfloat m[16];
    setIdentity(m);
    m[12] = x, m[13] = y, m[14] = z;
    webMultMatrixf(m);
}

// GL's rotation about a unit axis, in degrees.
void webRotatef(GLfloat degrees, GLfloat x, GLfloat y, GLfloat z)
{
    float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0) {
        if (outside())
            changed(current());
        return;
    }
    x /= length, y /= length, z /= length;
    float radians = degrees * (float)M_PI / 180.0f;
    float c = std::cos(radians), s = std::sin(radians), k = 1 - c;
    GLfloat m[16] = {x * x * k + c,     y * x * k + z * s, x * z * k - y * s, 0,
                     x * y * k - z * s, y * y * k + c,     y * z * k + x * s, 0,
                     x * z * k + y * s, y * z * k - x * s, z * z * k + c,     0,
                     0,                 0,                 0,                 1};
    webMultMatrixf(m);
}

void webPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    double radians = fovy / 2 * M_PI / 180;
    double deltaZ = zFar - zNear;
    double sine = std::sin(radians);
    if (deltaZ == 0 || sine == 0 || aspect == 0)
        return;
    double cotangent = std::cos(radians) / sine;
    GLfloat m[16] = {};
    m[0] = (GLfloat)(cotangent / aspect);
    m[5] = (GLfloat)cotangent;
    m[10] = (GLfloat)(-(zFar + zNear) / deltaZ);
    m[11] = -1;
    m[14] = (GLfloat)(-2 * zNear * zFar / deltaZ);
    webMultMatrixf(m);
}

static void normalise(float v[3])
{
    float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (r == 0)
        return;
    v[0] /= r, v[1] /= r, v[2] /= r;
}

static void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void webLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
               GLdouble upX, GLdouble upY, GLdouble upZ)
{
    float forward[3] = {(float)(centerX - eyeX), (float)(centerY - eyeY), (float)(centerZ - eyeZ)};
    float up[3] = {(float)upX, (float)upY, (float)upZ};
    float side[3], trueUp[3];
    normalise(forward);
    cross(forward, up, side);
    normalise(side);
    cross(side, forward, trueUp);
    GLfloat m[16] = {side[0], trueUp[0], -forward[0], 0, side[1], trueUp[1], -forward[1], 0,
                     side[2], trueUp[2], -forward[2], 0, 0,       0,         0,           1};
    webMultMatrixf(m);
    webTranslatef((GLfloat)-eyeX, (GLfloat)-eyeY, (GLfloat)-eyeZ);
}

GLint webProject(GLdouble x, GLdouble y, GLdouble z, const GLdouble model[16], const GLdouble proj[16],
                 const GLint view[4], GLdouble *winX, GLdouble *winY, GLdouble *winZ)
{
    double in[4] = {x, y, z, 1}, eye[4], clip[4];
    for (int r = 0; r < 4; r++)
        eye[r] = model[r] * in[0] + model[4 + r] * in[1] + model[8 + r] * in[2] + model[12 + r] * in[3];
    for (int r = 0; r < 4; r++)
        clip[r] = proj[r] * eye[0] + proj[4 + r] * eye[1] + proj[8 + r] * eye[2] + proj[12 + r] * eye[3];
    if (clip[3] == 0)
        return GL_FALSE;
    for (int k = 0; k < 3; k++)
        clip[k] = clip[k] / clip[3] * 0.5 + 0.5;
    *winX = view[0] + clip[0] * view[2];
    *winY = view[1] + clip[1] * view[3];
    *winZ = clip[2];
    return GL_TRUE;
}

// ---- state ----

static bool capability(GLenum cap, bool on)
{
    switch (cap) {
    case GL_BLEND: state.blend = on; return true;
    case GL_DEPTH_TEST: state.depthTest = on; return true;
    case glAlphaTest: state.alphaTest = on; return true;
    case GL_TEXTURE_2D: texturing = on; return true;
    }
    raise(GL_INVALID_ENUM);
    return false;
}

void webEnable(GLenum cap)
{
    if (outside())
        capability(cap, true);
}

void webDisable(GLenum cap)
{
    if (outside())
        capability(cap, false);
}

static bool blendFactor(GLenum f, bool source)
{
    switch (f) {
    case GL_ZERO: case GL_ONE: case GL_DST_COLOR: case GL_ONE_MINUS_DST_COLOR: case GL_SRC_ALPHA:
    case GL_ONE_MINUS_SRC_ALPHA: case GL_DST_ALPHA: case GL_ONE_MINUS_DST_ALPHA:
        return true;
    case GL_SRC_COLOR: case GL_ONE_MINUS_SRC_COLOR: return !source;
    case GL_SRC_ALPHA_SATURATE: return source;
    }
    return false;
}

void webBlendFunc(GLenum source, GLenum destination)
{
    if (!outside())
        return;
    if (!blendFactor(source, true) || !blendFactor(destination, false)) {
        raise(GL_INVALID_ENUM);
        return;
    }
    state.blendSource = source;
    state.blendDestination = destination;
}

void webAlphaFunc(GLenum function, GLclampf reference)
{
    if (!outside())
        return;
    if (function < glNever || function > glAlways) {
        raise(GL_INVALID_ENUM);
        return;
    }
    state.alphaFunction = (int)(function - glNever);
    state.alphaReference = std::floor(std::fmin(std::fmax(reference, 0.0f), 1.0f) * 255.0f + 0.5f);
}

void webViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (!outside())
        return;
    if (width < 0 || height < 0) {
        raise(GL_INVALID_VALUE);
        return;
    }
    flush();
    viewport[0] = x, viewport[1] = y, viewport[2] = width, viewport[3] = height;
    if (ready())
        glViewport(x, y, width, height);
}

void webClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    if (!outside())
        return;
    const float c[4] = {r, g, b, a};
    for (int k = 0; k < 4; k++)
        clearColour[k] = std::fmin(std::fmax(c[k], 0.0f), 1.0f);
    // Before the layer is made, its making sets the colour.
    if (started && ready())
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}

void webClear(GLbitfield mask)
{
    if (!outside())
        return;
    if (mask & ~(GLbitfield)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) {
        raise(GL_INVALID_VALUE);
        return;
    }
    flush();
    if (ready())
        glClear(mask);
}

// ---- textures ----

void webGenTextures(GLsizei n, GLuint *names)
{
    if (!outside())
        return;
    if (n < 0) {
        raise(GL_INVALID_VALUE);
        return;
    }
    for (GLsizei k = 0; k < n; k++) {
        names[k] = 0;
        for (GLuint name = 1; name < maxTextures; name++)
            if (!textures[name].named) {
                textures[name] = Texture{true, 0, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, 0, 0, 0, nullptr};
                names[k] = name;
                break;
            }
        if (names[k] == 0)
            raise(GL_OUT_OF_MEMORY);
    }
}

void webBindTexture(GLenum target, GLuint name)
{
    if (!outside())
        return;
    if (target != GL_TEXTURE_2D) {
        raise(GL_INVALID_ENUM);
        return;
    }
    if (name >= maxTextures || (name && !textures[name].named)) {
        raise(GL_INVALID_VALUE);
        return;
    }
    bound = name;
    // The name becomes a WebGL texture when first bound, as in GL.
    if (name && !textures[name].object && ready())
        glGenTextures(1, &textures[name].object);
}

void webTexParameteri(GLenum target, GLenum name, GLint value)
{
    if (!outside())
        return;
    if (target != GL_TEXTURE_2D || bound == 0) {
        raise(target != GL_TEXTURE_2D ? GL_INVALID_ENUM : GL_INVALID_OPERATION);
        return;
    }
    Texture &t = textures[bound];
    if (value == (GLint)glClamp)
        value = GL_CLAMP_TO_EDGE;  // WebGL's nearest
    bool wrap = value == GL_REPEAT || value == GL_CLAMP_TO_EDGE;
    bool filter = value == GL_NEAREST || value == GL_LINEAR;
    bool mipmap = value == GL_NEAREST_MIPMAP_NEAREST || value == GL_LINEAR_MIPMAP_NEAREST ||
                  value == GL_NEAREST_MIPMAP_LINEAR || value == GL_LINEAR_MIPMAP_LINEAR;
    GLint *field = name == GL_TEXTURE_WRAP_S && wrap          ? &t.wrapS
                   : name == GL_TEXTURE_WRAP_T && wrap        ? &t.wrapT
                   : name == GL_TEXTURE_MAG_FILTER && filter  ? &t.magFilter
                   : name == GL_TEXTURE_MIN_FILTER && (filter || mipmap) ? &t.minFilter
                                                            : nullptr;
    if (!field) {
        raise(GL_INVALID_ENUM);
        return;
    }
    *field = value;
    if (t.object && ready()) {
        glBindTexture(GL_TEXTURE_2D, t.object);
        glTexParameteri(GL_TEXTURE_2D, name, value);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

static bool powerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Level 0 only; GL 1.1's sizes (powers of two), RGB or RGBA bytes. The image
// is copied: the copy is what a restored context gets back.
void webTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                   GLenum format, GLenum type, const void *pixels)
{
    if (!outside())
        return;
    bool known = (internalFormat == GL_RGBA || internalFormat == 4 || internalFormat == GL_RGB || internalFormat == 3) &&
                 (format == GL_RGBA || format == GL_RGB) && type == GL_UNSIGNED_BYTE;
    if (target != GL_TEXTURE_2D || !known) {
        raise(GL_INVALID_ENUM);
        return;
    }
    if (level != 0 || border != 0 || !powerOfTwo(width) || !powerOfTwo(height) || width > maxTextureSize ||
        height > maxTextureSize) {
        raise(GL_INVALID_VALUE);
        return;
    }
    if (bound == 0) {
        raise(GL_INVALID_OPERATION);
        return;
    }
    GLenum kept = internalFormat == GL_RGBA || internalFormat == 4 ? GL_RGBA : GL_RGB;
    size_t in = format == GL_RGBA ? 4 : 3, out = kept == GL_RGBA ? 4 : 3;
    // Rows start on 4-byte boundaries, GL's and WebGL's default unpacking.
    size_t inRow = ((size_t)width * in + 3) & ~(size_t)3, outRow = ((size_t)width * out + 3) & ~(size_t)3;
    unsigned char *copy = (unsigned char *)malloc(outRow * (size_t)height);
    if (!copy) {
        raise(GL_OUT_OF_MEMORY);
        return;
    }
    const unsigned char *from = (const unsigned char *)pixels;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned char *o = copy + (size_t)y * outRow + (size_t)x * out;
            const unsigned char *i = from ? from + (size_t)y * inRow + (size_t)x * in : nullptr;
            for (size_t c = 0; c < out; c++)
                o[c] = i ? (c < in ? i[c] : 255) : 0;
        }
    Texture &t = textures[bound];
    free(t.pixels);
    t.pixels = copy;
    t.width = width, t.height = height, t.format = kept;
    if (t.object && ready()) {
        uploadTexture(t);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

// ---- queries ----

void webGetIntegerv(GLenum name, GLint *values)
{
    if (name == GL_VIEWPORT)
        memcpy(values, viewport, sizeof viewport);
    else if (name == GL_MAX_TEXTURE_SIZE)
        *values = (ready(), maxTextureSize);
    else
        raise(GL_INVALID_ENUM);
}

void webGetFloatv(GLenum name, GLfloat *values)
{
    if (name == glModelviewMatrix)
        memcpy(values, modelviewTop().m, 16 * sizeof(GLfloat));
    else if (name == glProjectionMatrix)
        memcpy(values, projectionTop().m, 16 * sizeof(GLfloat));
    else
        raise(GL_INVALID_ENUM);
}

// A GL 1.1 without extensions: the program's tree images are powers of two.
const GLubyte *webGetString(GLenum name)
{
    switch (name) {
    case GL_VENDOR: return (const GLubyte *)"Verdalo";
    case GL_RENDERER: return (const GLubyte *)"Verdalo over WebGL";
    case GL_VERSION: return (const GLubyte *)"1.1";
    case GL_EXTENSIONS: return (const GLubyte *)"";
    }
    raise(GL_INVALID_ENUM);
    return nullptr;
}

// The layer's own error first; WebGL's loss of its context is the layer's
// business, not the program's.
GLenum webGetError()
{
    GLenum e = error;
    error = GL_NO_ERROR;
    if (e == GL_NO_ERROR && started && !lost) {
        e = glGetError();
        if (e == webContextLost)
            e = GL_NO_ERROR;
    }
    return e;
}

// Only what WebGL reads back: emscripten's wrapper checks nothing.
void webReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels)
{
    if (!outside())
        return;
    if ((format != GL_RGBA && format != GL_RGB) || type != GL_UNSIGNED_BYTE) {
        raise(GL_INVALID_ENUM);
        return;
    }
    if (width < 0 || height < 0) {
        raise(GL_INVALID_VALUE);
        return;
    }
    flush();
    if (ready())
        glReadPixels(x, y, width, height, format, type, pixels);
}

void webFinish()
{
    if (!outside())
        return;
    flush();
    if (ready())
        glFinish();
}

// GLUT's swap: the frame is drawn, and the page told of it.
void webSwapBuffers()
{
    flush();
    EM_ASM({
        if (Module['onSwap'])
            Module['onSwap']();
    });
}

// GL's initial matrices.
static struct Start {
    Start()
    {
        setIdentity(modelview[0].m);
        setIdentity(projection[0].m);
        changed(modelview[0]);
        changed(projection[0]);
    }
} start;
