// Everything that differs between Linux, Windows and macOS lives here: the
// GL, GLU and GLUT headers, and through app/platform_system.h the few
// operating-system calls the program makes besides the C library. Every
// source that draws includes this, never the system GL headers themselves.
// The web build (emscripten) has GLUT's header from emscripten and draws
// through the project's own GL layer over WebGL (web/gl.h).
#pragma once

#if defined(__APPLE__)
#define GL_SILENCE_DEPRECATION
#include <OpenGL/gl.h>
#include <OpenGL/glu.h>
#if defined(VERDALO_FREEGLUT)
#include <GL/glut.h>  // Homebrew's freeglut, where Apple's GLUT framework is absent
#else
#include <GLUT/glut.h>
#endif
#elif defined(__EMSCRIPTEN__)
#include <GL/glut.h>
#include "web/gl.h"
#else
// On Windows glut.h brings in what gl.h needs first (APIENTRY, WINGDIAPI).
#include <GL/glut.h>
#include <GL/glu.h>
#include <GL/gl.h>
#endif

#include "app/platform_system.h"

#include <cstdlib>
#include <cstring>

// The end of the flight with a status: the process ends. On the web there is
// no process to end, and an exit from an event handler would escape it as an
// uncaught error: the page is told, and the handler returns.
#if defined(__EMSCRIPTEN__)
void endFlight(int status);
#else
[[noreturn]] inline void endFlight(int status) { exit(status); }
#endif

// The start's steps, in order. On the desktop they run at once. On the web
// each is a task of its own, so that the page paints and answers between them
// instead of freezing for the whole start; there the call never returns, as
// GLUT's main loop does not.
typedef void (*StartStep)();
#if defined(__EMSCRIPTEN__)
void startInTurn(const StartStep *steps, int count);
#else
inline void startInTurn(const StartStep *steps, int count)
{
    for (int k = 0; k < count; k++)
        steps[k]();
}
#endif
#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

// The folder the running program's file lies in, without a trailing
// separator; false where the system cannot say or it does not fit.
inline bool programFolder(char *folder, size_t size)
{
    if (size < 2)
        return false;
#if defined(_WIN32)
    DWORD length = GetModuleFileNameA(nullptr, folder, (DWORD)size);
    if (length == 0 || length >= size)
        return false;
#elif defined(__APPLE__)
    uint32_t capacity = (uint32_t)size;
    if (_NSGetExecutablePath(folder, &capacity) != 0)
        return false;
#else
    ssize_t length = readlink("/proc/self/exe", folder, size);
    if (length <= 0 || (size_t)length >= size)
        return false;
    folder[length] = '\0';
#endif
    char *slash = strrchr(folder, '/');
#if defined(_WIN32)
    char *backslash = strrchr(folder, '\\');
    if (!slash || (backslash && backslash > slash))
        slash = backslash;
#endif
    if (!slash || slash == folder)
        return false;
    *slash = '\0';
    return true;
}
