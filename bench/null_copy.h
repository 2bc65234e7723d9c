// Put in front of copies of the program's frame sources for the browser
// bench: each GL call the frame makes goes to a function that does nothing
// (bench/null_layer.cpp), so that a frame of the copy costs the program's own
// work and calls alone. The copies' functions take a prefix so that they
// stand beside the program's own.
#pragma once

#include "app/platform.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void nullBegin(GLenum mode);
void nullEnd();
void nullColor3f(GLfloat r, GLfloat g, GLfloat b);
void nullVertex3f(GLfloat x, GLfloat y, GLfloat z);
void nullTexCoord2f(GLfloat s, GLfloat t);
void nullTranslatef(GLfloat x, GLfloat y, GLfloat z);
void nullRotatef(GLfloat degrees, GLfloat x, GLfloat y, GLfloat z);
void nullPushMatrix();
void nullPopMatrix();
void nullLoadIdentity();
void nullLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ);
void nullClear(GLbitfield mask);
void nullEnable(GLenum cap);
void nullDisable(GLenum cap);
void nullBlendFunc(GLenum source, GLenum destination);
void nullAlphaFunc(GLenum function, GLclampf reference);
void nullBindTexture(GLenum target, GLuint texture);
void nullSwapBuffers();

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
#define glBegin nullBegin
#define glEnd nullEnd
#define glColor3f nullColor3f
#define glVertex3f nullVertex3f
#define glTexCoord2f nullTexCoord2f
#define glTranslatef nullTranslatef
#define glRotatef nullRotatef
#define glPushMatrix nullPushMatrix
#define glPopMatrix nullPopMatrix
#define glLoadIdentity nullLoadIdentity
#define gluLookAt nullLookAt
#define glClear nullClear
#define glEnable nullEnable
#define glDisable nullDisable
#define glBlendFunc nullBlendFunc
#define glAlphaFunc nullAlphaFunc
#define glBindTexture nullBindTexture
#define glutSwapBuffers nullSwapBuffers

#define display nullDisplay
#define renderTerrain nullRenderTerrain
#define walk nullWalk
#define fly nullFly
#define pitch nullPitch
#define yaw nullYaw
#define lookFromEye nullLookFromEye
#define normalize nullNormalize
#define billboardCylindricalBegin nullBillboardCylindricalBegin
#define initTextures nullInitTextures
#define renderTrees nullRenderTrees
