/*
 * GLUT input callbacks that turn key, special-key and mouse events into changes of shared state:
 * motion deltas, camera type, field of view and two drawing toggles. Each motion key sets its
 * delta on press, and the matching release handler sets it back to zero, so the motion lasts only
 * while the key is held. F5 grows a new world. Every handler ends in display(), so each event
 * draws one frame.
 */
#include "app/input.h"

#include "app/platform.h"

#include <cstdio>
#include <cstdlib>

#include "app/frame.h"
#include "app/projection.h"
#include "app/state.h"
#include "app/world.h"

// A new world continues the random sequence begun at start-up; it is never reseeded.
static void regenerate()
{
    // treeCount is zeroed first, so the number printed is what buildWorld leaves there for this
    // world alone.
    treeCount = 0;
    buildWorld();
    printf("%i trees\n", treeCount);
    fflush(stdout);  // a reader on a pipe sees each count as it is printed
}

void keyboard(unsigned char key, int, int)
{
    switch (key) {
    case 27:
        // Return rather than break: on the web endFlight returns, and no frame may be drawn after
        // the flight has ended.
        endFlight(1);
        return;
    case '1': cameraType = 0; break;
    case '2': cameraType = 1; break;
    case 'w': walkDelta = 5; break;
    case 'r': pitchDelta = 5; break;
    case 'a': yawDelta = -0.05f; break;
    case 's': walkDelta = -5; break;
    case 'd': yawDelta = 0.05f; break;
    case 'f': pitchDelta = -5; break;
    case ' ': flyDelta = 5; break;
    case 'z':
        // The check comes before the step, so fovy stops once it is no longer under 179; reshape
        // is then run again with the window size unchanged.
        if (fovy < 179.0f) {
            fovy = fovy + 2.0f;
            reshape(width, height);
        }
        break;
    case 'x':
        if (fovy > 1.0f) {
            fovy = fovy - 2.0f;
            reshape(width, height);
        }
        break;
    }
    display();
}

// Releasing either key of a pair stops that motion.
void keyboardUp(unsigned char key, int, int)
{
    switch (key) {
    case 'w': case 's': walkDelta = 0; break;
    case 'r': case 'f': pitchDelta = 0; break;
    case 'a': case 'd': yawDelta = 0.0f; break;
    case ' ': flyDelta = 0; break;
    }
    display();
}

void special(int key, int, int)
{
    if (key == GLUT_KEY_F5)
        regenerate();
    else if (key == GLUT_KEY_DOWN)
        flyDelta = -5;
    display();
}

void specialUp(int key, int, int)
{
    if (key == GLUT_KEY_DOWN)
        flyDelta = 0;
    display();
}

void mouse(int button, int state, int, int)
{
    // Only a press flips a toggle; a release reaches display() and redraws with nothing changed.
    if (button == GLUT_LEFT_BUTTON && state == GLUT_DOWN)
        wireframe = !wireframe;
    else if (button == GLUT_RIGHT_BUTTON && state == GLUT_DOWN)
        billboard = !billboard;
    display();
}
