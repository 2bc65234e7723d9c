// Put in front of copies of the program's frame sources for the browser
// bench: each GL call the frame makes goes to a function that does nothing
// (bench/null_layer.cpp), so that a frame of the copy costs the program's own
// work and calls alone. The copies' functions take a prefix so that they
// stand beside the program's own.
#pragma once

#define VERDALO_COPY_GL null
#define VERDALO_COPY_FRAME null
#include "bench/frame_copy.h"
