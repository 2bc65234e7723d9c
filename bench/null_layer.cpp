// The GL that keeps nothing, for the browser bench's copy of the frame
// (bench/null_copy.h). Apart from the frame's sources, so that every call is
// made.
#include "app/platform.h"

void nullBegin(GLenum) {}
void nullEnd() {}
void nullColor3f(GLfloat, GLfloat, GLfloat) {}
void nullVertex3f(GLfloat, GLfloat, GLfloat) {}
void nullTexCoord2f(GLfloat, GLfloat) {}
void nullTranslatef(GLfloat, GLfloat, GLfloat) {}
void nullRotatef(GLfloat, GLfloat, GLfloat, GLfloat) {}
void nullPushMatrix() {}
void nullPopMatrix() {}
void nullLoadIdentity() {}
void nullLookAt(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) {}
void nullClear(GLbitfield) {}
void nullEnable(GLenum) {}
void nullDisable(GLenum) {}
void nullBlendFunc(GLenum, GLenum) {}
void nullAlphaFunc(GLenum, GLclampf) {}
void nullBindTexture(GLenum, GLuint) {}
void nullSwapBuffers() {}
