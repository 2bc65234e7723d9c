#include "app/platform.h"

#include <cstdlib>
#include <ctime>

#include "app/frame.h"
#include "app/input.h"
#include "app/projection.h"
#include "app/window.h"
#include "app/world.h"
#include "trees/sprites.h"

// A world grown from the clock, as every start does.
static void grow()
{
    srand(time(0));
    buildWorld();
}

static void fly()
{
    glutKeyboardFunc(keyboard);
    glutKeyboardUpFunc(keyboardUp);
    glutSpecialFunc(special);
    glutSpecialUpFunc(specialUp);
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMouseFunc(mouse);
    glutMainLoop();
}

int main()
{
    // Before anything takes a descriptor: a closed standard output must not be
    // handed to the X connection, and a reader that left must not end the run.
    keepStandardStreamsOpen();
    ignoreBrokenPipe();

    // Nothing can be drawn: no frame, no tree images read; the page says why.
    if (!openWindow("Verdalo"))
        return 1;

    const StartStep steps[] = {initTextures, grow, fly};
    startInTurn(steps, 3);
    return 0;
}
