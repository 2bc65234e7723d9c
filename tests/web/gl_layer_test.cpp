// The web GL layer's own rules, on the CPU and without a context (under
// node): the matrices as GL and GLU make them, the stacks' limits, and each
// call GL refuses with the error GL gives.
#include "app/platform.h"
#include <gtest/gtest.h>

#include <cstring>

namespace {

void expectMatrix(GLenum which, const float (&want)[16])
{
    GLfloat m[16];
    glGetFloatv(which, m);
    for (int k = 0; k < 16; k++)
        EXPECT_NEAR(m[k], want[k], 1e-5) << "element " << k;
}

class Layer : public ::testing::Test {
protected:
    void SetUp() override
    {
        while (glGetError() != GL_NO_ERROR) {
        }
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

TEST_F(Layer, MatricesMultiplyOntoTheCurrentOneAsGlAndGluDo)
{
    glTranslatef(1, 2, 3);
    glRotatef(90, 0, 0, 2);  // the axis is normalised
    expectMatrix(GL_MODELVIEW_MATRIX, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});

    // gluLookAt from (0, 0, 5) at the origin is a step back; onto a translation it adds.
    glLoadIdentity();
    glTranslatef(1, 0, 0);
    gluLookAt(0, 0, 5, 0, 0, 0, 0, 1, 0);
    expectMatrix(GL_MODELVIEW_MATRIX, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, -5, 1});

    // gluPerspective multiplies too: a scaled projection stays scaled.
    glMatrixMode(GL_PROJECTION);
    glTranslatef(0, 0, 0);
    GLfloat half[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glMultMatrixf(half);
    gluPerspective(90, 2, 1, 3);
    expectMatrix(GL_PROJECTION_MATRIX, {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0});
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(Layer, PopRestoresWhatPushKeptWithinTheStacksDepth)
{
    glTranslatef(4, 0, 0);
    glPushMatrix();
    glTranslatef(0, 5, 0);
    glPopMatrix();
    expectMatrix(GL_MODELVIEW_MATRIX, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1});
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // Each push starts from the matrix below it, whatever an entry held
    // before: two deep, then one again after the first level was changed.
    glPushMatrix();
    glTranslatef(0, 5, 0);
    glPushMatrix();
    glTranslatef(0, 0, 6);
    glPopMatrix();
    expectMatrix(GL_MODELVIEW_MATRIX, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 0, 1});
    glPopMatrix();
    glPushMatrix();
    expectMatrix(GL_MODELVIEW_MATRIX, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1});
    glPopMatrix();

    glPopMatrix();
    EXPECT_EQ(glGetError(), (GLenum)GL_STACK_UNDERFLOW);
    // GL's model-view stack holds 32: 31 pushes fit, the 32nd is refused.
    for (int k = 0; k < 31; k++)
        glPushMatrix();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    glPushMatrix();
    EXPECT_EQ(glGetError(), (GLenum)GL_STACK_OVERFLOW);
    for (int k = 0; k < 31; k++)
        glPopMatrix();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(Layer, ProjectsAsGluDoes)
{
    GLdouble model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, projection[16];
    GLfloat p[16];
    glMatrixMode(GL_PROJECTION);
    gluPerspective(90, 2, 1, 3);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    for (int k = 0; k < 16; k++)
        projection[k] = p[k];
    const GLint viewport[4] = {10, 20, 1000, 500};
    GLdouble x, y, z;
    ASSERT_TRUE(gluProject(0, 0, -1, model, projection, viewport, &x, &y, &z));
    EXPECT_DOUBLE_EQ(x, 510);
    EXPECT_DOUBLE_EQ(y, 270);
    EXPECT_NEAR(z, 0, 1e-7);  // on the near plane
    glMatrixMode(GL_MODELVIEW);
}

// Each call GL refuses leaves its error, once, and changes nothing.
TEST_F(Layer, RefusedCallsRaiseGlsError)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    ASSERT_NE(name, 0u);
    const unsigned char texels[3 * 4 * 4] = {};
    struct Case {
        const char *call;
        void (*make)(GLuint name, const unsigned char *texels);
        GLenum error;
    } cases[] = {
        {"glEnable(GL_LIGHTING)", [](GLuint, const unsigned char *) { glEnable(GL_LIGHTING); }, GL_INVALID_ENUM},
        {"glBegin(GL_POLYGON)", [](GLuint, const unsigned char *) { glBegin(GL_POLYGON); }, GL_INVALID_ENUM},
        {"glEnd without glBegin", [](GLuint, const unsigned char *) { glEnd(); }, GL_INVALID_OPERATION},
        {"glEnable inside glBegin/glEnd",
         [](GLuint, const unsigned char *) {
             glBegin(GL_TRIANGLES);
             glEnable(GL_BLEND);
             glEnd();
         },
         GL_INVALID_OPERATION},
        {"glPushMatrix inside glBegin/glEnd",
         [](GLuint, const unsigned char *) {
             glBegin(GL_LINES);
             glPushMatrix();
             glEnd();
         },
         GL_INVALID_OPERATION},
        {"glAlphaFunc(GL_ZERO)", [](GLuint, const unsigned char *) { glAlphaFunc(GL_ZERO, 0); }, GL_INVALID_ENUM},
        {"glBlendFunc(GL_SRC_COLOR, ...)",
         [](GLuint, const unsigned char *) { glBlendFunc(GL_SRC_COLOR, GL_ONE); }, GL_INVALID_ENUM},
        {"glMatrixMode(GL_COLOR)", [](GLuint, const unsigned char *) { glMatrixMode(0x1800); }, GL_INVALID_ENUM},
        {"glViewport with a negative width",
         [](GLuint, const unsigned char *) { glViewport(0, 0, -1, 10); }, GL_INVALID_VALUE},
        {"glBindTexture of a name never made",
         [](GLuint, const unsigned char *) { glBindTexture(GL_TEXTURE_2D, 60); }, GL_INVALID_VALUE},
        {"glTexImage2D 3 x 4",
         [](GLuint n, const unsigned char *t) {
             glBindTexture(GL_TEXTURE_2D, n);
             glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 3, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, t);
         },
         GL_INVALID_VALUE},
        {"glTexImage2D into texture 0",
         [](GLuint, const unsigned char *t) {
             glBindTexture(GL_TEXTURE_2D, 0);
             glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, t);
         },
         GL_INVALID_OPERATION},
        {"glTexImage2D of floats",
         [](GLuint n, const unsigned char *t) {
             glBindTexture(GL_TEXTURE_2D, n);
             glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_FLOAT, t);
         },
         GL_INVALID_ENUM},
        {"glReadPixels of luminance",
         [](GLuint, const unsigned char *) {
             unsigned char out[16];
             glReadPixels(0, 0, 2, 2, GL_LUMINANCE, GL_UNSIGNED_BYTE, out);
         },
         GL_INVALID_ENUM},
        {"glReadPixels with a negative height",
         [](GLuint, const unsigned char *) {
             unsigned char out[16];
             glReadPixels(0, 0, 2, -2, GL_RGBA, GL_UNSIGNED_BYTE, out);
         },
         GL_INVALID_VALUE},
        {"glTexParameteri(GL_TEXTURE_WRAP_S, GL_LINEAR)",
         [](GLuint n, const unsigned char *) {
             glBindTexture(GL_TEXTURE_2D, n);
             glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_LINEAR);
         },
         GL_INVALID_ENUM},
    };
    for (const Case &c : cases) {
        c.make(name, texels);
        EXPECT_EQ(glGetError(), c.error) << c.call;
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << c.call << ": the error is reported once";
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The program's tree set-up asks the version and the extensions: a GL 1.1
// without GL_ARB_texture_non_power_of_two, which is what the layer draws.
TEST_F(Layer, SaysItIsAGl11WithoutExtensions)
{
    EXPECT_STREQ((const char *)glGetString(GL_VERSION), "1.1");
    EXPECT_STREQ((const char *)glGetString(GL_EXTENSIONS), "");
}

}  // namespace
