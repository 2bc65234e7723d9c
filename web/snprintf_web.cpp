// snprintf without floating point for the page: the program formats only
// strings and integers (a tree image's path, a screenshot's number), and C's
// snprintf links the float formatter and its long double arithmetic, a tenth
// of the wasm. printf and fprintf already get the integer-only form from the
// compiler; snprintf has none, so it is given one here. A %f would stop the
// program: there is none, and the image tests run this under node.
#include <cstdarg>
#include <cstddef>

extern "C" {

int vsniprintf(char *s, size_t n, const char *format, va_list args);

int snprintf(char *s, size_t n, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int length = vsniprintf(s, n, format, args);
    va_end(args);
    return length;
}
}
