// What a copy of the program's frame sources is built with, for the bench: a
// header in front names a prefix for the GL calls the frame makes
// (VERDALO_COPY_GL: each call goes to PREFIXBegin, PREFIXVertex3f, ...) and
// one for the frame's own functions (VERDALO_COPY_FRAME), so that the copies
// stand beside the program's own; then includes this.
#pragma once

#include "app/platform.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The join takes two levels so that VERDALO_COPY_GL is expanded before it is pasted. With one
// level, a##b would paste the macro's own name. With VERDALO_COPY_GL defined as tape,
// VERDALO_COPY_GL_NAME(Begin) becomes tapeBegin; with null, it becomes nullBegin.
#define VERDALO_COPY_JOIN2(a, b) a##b
#define VERDALO_COPY_JOIN(a, b) VERDALO_COPY_JOIN2(a, b)
#define VERDALO_COPY_GL_NAME(name) VERDALO_COPY_JOIN(VERDALO_COPY_GL, name)
#define VERDALO_COPY_FRAME_NAME(name) VERDALO_COPY_JOIN(VERDALO_COPY_FRAME, name)

void VERDALO_COPY_GL_NAME(Begin)(GLenum mode);
void VERDALO_COPY_GL_NAME(End)();
void VERDALO_COPY_GL_NAME(Color3f)(GLfloat r, GLfloat g, GLfloat b);
void VERDALO_COPY_GL_NAME(Vertex3f)(GLfloat x, GLfloat y, GLfloat z);
void VERDALO_COPY_GL_NAME(TexCoord2f)(GLfloat s, GLfloat t);
void VERDALO_COPY_GL_NAME(Translatef)(GLfloat x, GLfloat y, GLfloat z);
void VERDALO_COPY_GL_NAME(Rotatef)(GLfloat degrees, GLfloat x, GLfloat y, GLfloat z);
void VERDALO_COPY_GL_NAME(PushMatrix)();
void VERDALO_COPY_GL_NAME(PopMatrix)();
void VERDALO_COPY_GL_NAME(LoadIdentity)();
void VERDALO_COPY_GL_NAME(LookAt)(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                                  GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ);
void VERDALO_COPY_GL_NAME(Clear)(GLbitfield mask);
void VERDALO_COPY_GL_NAME(Enable)(GLenum cap);
void VERDALO_COPY_GL_NAME(Disable)(GLenum cap);
void VERDALO_COPY_GL_NAME(BlendFunc)(GLenum source, GLenum destination);
void VERDALO_COPY_GL_NAME(AlphaFunc)(GLenum function, GLclampf reference);
void VERDALO_COPY_GL_NAME(BindTexture)(GLenum target, GLuint texture);
// SwapBuffers stands for glutSwapBuffers, not a gl call: the swap is where the tape can read back
// the picture.
void VERDALO_COPY_GL_NAME(SwapBuffers)();

// The web GL's names are macros already.
#undef glBegin
#undef glEnd
#undef glColor3f
#undef glVertex3f
#undef glTexCoord2f
#undef glTranslatef
#undef glRotatef
#undef glPushMatrix
#undef glPopMatrix
#undef glLoadIdentity
#undef gluLookAt
#undef glClear
#undef glEnable
#undef glDisable
#undef glBlendFunc
#undef glAlphaFunc
#undef glBindTexture
#undef glutSwapBuffers
#define glBegin VERDALO_COPY_GL_NAME(Begin)
#define glEnd VERDALO_COPY_GL_NAME(End)
#define glColor3f VERDALO_COPY_GL_NAME(Color3f)
#define glVertex3f VERDALO_COPY_GL_NAME(Vertex3f)
#define glTexCoord2f VERDALO_COPY_GL_NAME(TexCoord2f)
#define glTranslatef VERDALO_COPY_GL_NAME(Translatef)
#define glRotatef VERDALO_COPY_GL_NAME(Rotatef)
#define glPushMatrix VERDALO_COPY_GL_NAME(PushMatrix)
#define glPopMatrix VERDALO_COPY_GL_NAME(PopMatrix)
#define glLoadIdentity VERDALO_COPY_GL_NAME(LoadIdentity)
#define gluLookAt VERDALO_COPY_GL_NAME(LookAt)
#define glClear VERDALO_COPY_GL_NAME(Clear)
#define glEnable VERDALO_COPY_GL_NAME(Enable)
#define glDisable VERDALO_COPY_GL_NAME(Disable)
#define glBlendFunc VERDALO_COPY_GL_NAME(BlendFunc)
#define glAlphaFunc VERDALO_COPY_GL_NAME(AlphaFunc)
#define glBindTexture VERDALO_COPY_GL_NAME(BindTexture)
#define glutSwapBuffers VERDALO_COPY_GL_NAME(SwapBuffers)

#define display VERDALO_COPY_FRAME_NAME(Display)
#define renderTerrain VERDALO_COPY_FRAME_NAME(RenderTerrain)
#define walk VERDALO_COPY_FRAME_NAME(Walk)
#define fly VERDALO_COPY_FRAME_NAME(Fly)
#define pitch VERDALO_COPY_FRAME_NAME(Pitch)
#define yaw VERDALO_COPY_FRAME_NAME(Yaw)
#define lookFromEye VERDALO_COPY_FRAME_NAME(LookFromEye)
#define normalize VERDALO_COPY_FRAME_NAME(Normalize)
#define billboardCylindricalBegin VERDALO_COPY_FRAME_NAME(BillboardCylindricalBegin)
#define initTextures VERDALO_COPY_FRAME_NAME(InitTextures)
#define renderTrees VERDALO_COPY_FRAME_NAME(RenderTrees)
