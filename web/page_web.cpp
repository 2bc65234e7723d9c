// What the page hands the program: a new size of its drawing buffer, and the
// keys, buttons and wheel steps of the keyboard, the mouse and the touch
// controls. Each goes through the program's own
// handlers, as a window manager's resize and a keyboard's keys do on the
// desktop; the page's script decides when.
#include "app/platform.h"

#include <emscripten.h>

#include <algorithm>

#include "app/input.h"

extern "C" {

// Reshapes the program to the new drawing buffer and asks for a frame.
EMSCRIPTEN_KEEPALIVE void pageResize(int w, int h)
{
    if (w < 1 || h < 1)
        return;
    glutReshapeWindow(w, h);
}

// A key pressed (down != 0) or released: a character, or a GLUT special key
// plus 256.
EMSCRIPTEN_KEEPALIVE void pageKey(int key, int down)
{
    if (key >= 0 && key < 256) {
        if (down)
            keyboard((unsigned char)key, 0, 0);
        else
            keyboardUp((unsigned char)key, 0, 0);
    } else if (key >= 256 && key < 512) {
        if (down)
            special(key - 256, 0, 0);
        else
            specialUp(key - 256, 0, 0);
    }
}

// A click of a mouse button (GLUT_LEFT_BUTTON, GLUT_RIGHT_BUTTON): pressed,
// then released, as a mouse's comes.
EMSCRIPTEN_KEEPALIVE void pageClick(int button)
{
    if (button != GLUT_LEFT_BUTTON && button != GLUT_RIGHT_BUTTON)
        return;
    mouse(button, GLUT_DOWN, 0, 0);
    mouse(button, GLUT_UP, 0, 0);
}

// A mouse button pressed (down != 0) or released: GLUT's number for it, the
// wheel's steps and the back and forward buttons among them (3 to 8).
EMSCRIPTEN_KEEPALIVE void pageButton(int button, int down)
{
    if (button < 0 || button > 8)
        return;
    mouse(button, down ? GLUT_DOWN : GLUT_UP, 0, 0);
}
}

// The page ends the flight: later keys, clicks and resizes reach the program
// no more, and no frame is drawn.
void endFlight(int status)
{
    EM_ASM({ Module['quit']($0); }, status);
}

// The start's steps, one task each: each schedules the next before it runs,
// as the last, GLUT's main loop, does not return.
static StartStep startSteps[8];
static int startCount, startNext;

static void nextStep(void *)
{
    StartStep step = startSteps[startNext++];
    if (startNext < startCount)
        emscripten_async_call(nextStep, nullptr, 0);
    step();
}

void startInTurn(const StartStep *steps, int count)
{
    // First the GL layer's own making, which waits on the browser's GPU side.
    startSteps[0] = webPrepare;
    startCount = 1 + std::clamp(count, 0, (int)(sizeof startSteps / sizeof startSteps[0]) - 1);
    std::copy(steps, steps + startCount - 1, startSteps + 1);
    startNext = 0;
    emscripten_async_call(nextStep, nullptr, 0);
    emscripten_exit_with_live_runtime();
}
