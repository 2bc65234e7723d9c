// Put in front of copies of the program's frame sources by the bench's CMake.
// Each GL call the frame makes goes through the tape (bench/tape.cpp) on its
// way to the GL, and the copies' functions take a prefix so that they stand
// beside the program's own. A name left out of bench/frame_copy.h fails the
// bench's link as a second definition; a frame call left out is drawn but not
// played back, and the bench's picture check refuses that floor.
#pragma once

#define VERDALO_COPY_GL tape
#define VERDALO_COPY_FRAME taped
#include "bench/frame_copy.h"
