// The GL 1.1 and GLU calls the program makes, as the web build has them: each
// name is taken to the project's own layer over WebGL (web/gl_web.cpp), which
// batches the frame's vertices and keeps the matrices on the CPU. The enums
// and types are emscripten's GL 1.1 headers'.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

void webBegin(GLenum mode);
void webEnd();
void webColor3f(GLfloat r, GLfloat g, GLfloat b);
void webVertex3f(GLfloat x, GLfloat y, GLfloat z);
void webTexCoord2f(GLfloat s, GLfloat t);
void webMatrixMode(GLenum mode);
void webLoadIdentity();
void webPushMatrix();
void webPopMatrix();
void webMultMatrixf(const GLfloat *m);
void webTranslatef(GLfloat x, GLfloat y, GLfloat z);
void webRotatef(GLfloat degrees, GLfloat x, GLfloat y, GLfloat z);
void webViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void webClear(GLbitfield mask);
void webClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a);
void webEnable(GLenum cap);
void webDisable(GLenum cap);
void webBlendFunc(GLenum source, GLenum destination);
void webAlphaFunc(GLenum function, GLclampf reference);
void webGenTextures(GLsizei n, GLuint *names);
void webBindTexture(GLenum target, GLuint name);
void webTexParameteri(GLenum target, GLenum name, GLint value);
void webTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                   GLenum format, GLenum type, const void *pixels);
void webGetIntegerv(GLenum name, GLint *values);
void webGetFloatv(GLenum name, GLfloat *values);
const GLubyte *webGetString(GLenum name);
GLenum webGetError();
void webReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels);
void webFinish();
void webPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
void webLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
               GLdouble upX, GLdouble upY, GLdouble upZ);
GLint webProject(GLdouble x, GLdouble y, GLdouble z, const GLdouble model[16], const GLdouble projection[16],
                 const GLint viewport[4], GLdouble *winX, GLdouble *winY, GLdouble *winZ);
void webSwapBuffers();
// Makes the layer's programs and buffer, where a context is at hand: the
// page's start does it in a step of its own.
void webPrepare();

// For the browser bench: the next frame's batch is kept in a buffer of its
// own, and drawn again from there (cleared first) without being rebuilt or
// uploaded: the same triangles and quads, at the cost of drawing alone.
void webKeepNextFrame();
void webDrawKeptFrame();

#define glBegin webBegin
#define glEnd webEnd
#define glColor3f webColor3f
#define glVertex3f webVertex3f
#define glTexCoord2f webTexCoord2f
#define glMatrixMode webMatrixMode
#define glLoadIdentity webLoadIdentity
#define glPushMatrix webPushMatrix
#define glPopMatrix webPopMatrix
#define glMultMatrixf webMultMatrixf
#define glTranslatef webTranslatef
#define glRotatef webRotatef
#define glViewport webViewport
#define glClear webClear
#define glClearColor webClearColor
#define glEnable webEnable
#define glDisable webDisable
#define glBlendFunc webBlendFunc
#define glAlphaFunc webAlphaFunc
#define glGenTextures webGenTextures
#define glBindTexture webBindTexture
#define glTexParameteri webTexParameteri
#define glTexImage2D webTexImage2D
#define glGetIntegerv webGetIntegerv
#define glGetFloatv webGetFloatv
#define glGetString webGetString
#define glGetError webGetError
#define glReadPixels webReadPixels
#define glFinish webFinish
#define gluPerspective webPerspective
#define gluLookAt webLookAt
#define gluProject webProject
#define glutSwapBuffers webSwapBuffers
