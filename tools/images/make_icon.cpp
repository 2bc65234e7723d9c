// Makes the program's icons from the leafy tree sprite:
//   make_icon TREE.tga ICON.png          the desktop icon, the sprite as it stands
//   make_icon TREE.tga ICON.png SIZE     the sprite filling a SIZE x SIZE square
//                                        (16 to 1024), as the page's icons need
//   make_icon TREE.tga ICON.ico          Windows' icon, at 16, 32, 48 and 256 pixels
// Texels cut out by the alpha test become fully transparent black. Prints
// nothing on success; otherwise one line on stderr and exit status 1 (2 for a
// bad command line).
//
// The PNG is written by libpng, with whichever of its row filters and zlib's
// strategies gives the fewest bytes; the same sprite always gives the same
// bytes. The icon's sizes are scaled with whole-number arithmetic only, for
// the same reason.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/tga.h"

typedef std::vector<unsigned char> Bytes;

// An RGBA picture, top row first.
struct Picture {
    int width, height;
    Bytes rgba;
};

// The sprite upright, its cut-out texels clear.
static Picture pictureOf(const tgaInfo *image)
{
    Picture p = {image->width, image->height, Bytes()};
    bool topFirst = image->imageDescriptor & 0x20;
    p.rgba.reserve((size_t)p.width * p.height * 4);
    for (int row = 0; row < p.height; row++) {
        const unsigned char *t = image->imageData + (size_t)(topFirst ? row : p.height - 1 - row) * 4 * p.width;
        for (int x = 0; x < p.width; x++, t += 4)
            for (int c = 0; c < 4; c++)
                p.rgba.push_back(t[3] == 0 ? 0 : t[c]);
    }
    return p;
}

// The picture at size x size, each pixel the average of the area it covers;
// colours are weighted by alpha, so the cut-out black does not darken edges.
static Picture scaled(const Picture &from, int size)
{
    Picture to = {size, size, Bytes((size_t)size * size * 4)};
    // Along an axis of n source pixels, target pixel t covers [t*n, (t+1)*n)
    // and source pixel s covers [s*size, (s+1)*size): overlaps are whole numbers.
    auto overlap = [size](int t, int s, int n) {
        long lo = std::max((long)t * n, (long)s * size), hi = std::min((long)(t + 1) * n, (long)(s + 1) * size);
        return hi > lo ? (uint64_t)(hi - lo) : 0;
    };
    auto first = [size](int t, int n) { return (int)((long)t * n / size); };
    auto past = [size](int t, int n) { return (int)(((long)(t + 1) * n + size - 1) / size); };
    for (int ty = 0; ty < size; ty++)
        for (int tx = 0; tx < size; tx++) {
            uint64_t sum[4] = {0, 0, 0, 0}, area = 0;
            for (int sy = first(ty, from.height); sy < past(ty, from.height); sy++)
                for (int sx = first(tx, from.width); sx < past(tx, from.width); sx++) {
                    uint64_t w = overlap(ty, sy, from.height) * overlap(tx, sx, from.width);
                    const unsigned char *p = &from.rgba[((size_t)sy * from.width + sx) * 4];
                    for (int c = 0; c < 3; c++)
                        sum[c] += w * p[3] * p[c];
                    sum[3] += w * p[3];
                    area += w;
                }
            unsigned char *q = &to.rgba[((size_t)ty * size + tx) * 4];
            for (int c = 0; c < 3; c++)
                q[c] = sum[3] ? (unsigned char)((sum[c] + sum[3] / 2) / sum[3]) : 0;
            q[3] = (unsigned char)((sum[3] + area / 2) / area);
            if (q[3] == 0)
                q[0] = q[1] = q[2] = 0;
        }
    return to;
}

static void append(png_structp png, png_bytep data, png_size_t size)
{
    Bytes *out = (Bytes *)png_get_io_ptr(png);
    out->insert(out->end(), data, data + size);
}

// The picture in one encoding; empty where libpng fails.
static Bytes encoded(const Picture &p, int filters, int strategy)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return Bytes();
    }
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, (png_uint_32)p.width, (png_uint_32)p.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_compression_level(png, Z_BEST_COMPRESSION);
    png_set_compression_mem_level(png, 9);
    png_set_compression_strategy(png, strategy);
    std::vector<png_bytep> rows((size_t)p.height);
    for (int row = 0; row < p.height; row++)
        rows[(size_t)row] = (png_bytep)&p.rgba[(size_t)row * 4 * p.width];
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The smallest of libpng's encodings: each row filter alone or chosen row by
// row, under each of zlib's strategies that suits images.
static Bytes pngOf(const Picture &p)
{
    Bytes best;
    for (int filters : {PNG_ALL_FILTERS, PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH})
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE}) {
            Bytes png = encoded(p, filters, strategy);
            if (!png.empty() && (best.empty() || png.size() < best.size()))
                best = png;
        }
    return best;
}

static void putLittle(Bytes &out, uint32_t v, int bytes)
{
    for (int k = 0; k < bytes; k++)
        out.push_back((unsigned char)(v >> (8 * k)));
}

// An icon image as Windows has always read it: a 32-bit BGRA bitmap, bottom
// row first, its height doubled for the 1-bit transparency mask that follows.
static Bytes dibOf(const Picture &p)
{
    Bytes dib;
    putLittle(dib, 40, 4);  // BITMAPINFOHEADER
    putLittle(dib, (uint32_t)p.width, 4);
    putLittle(dib, (uint32_t)p.height * 2, 4);
    putLittle(dib, 1, 2);
    putLittle(dib, 32, 2);
    putLittle(dib, 0, 4);  // uncompressed
    putLittle(dib, (uint32_t)(p.width * p.height * 4), 4);
    for (int k = 0; k < 4; k++)
        putLittle(dib, 0, 4);
    for (int row = p.height - 1; row >= 0; row--)
        for (int x = 0; x < p.width; x++) {
            const unsigned char *c = &p.rgba[((size_t)row * p.width + x) * 4];
            dib.insert(dib.end(), {c[2], c[1], c[0], c[3]});
        }
    int stride = (p.width + 31) / 32 * 4;
    for (int row = p.height - 1; row >= 0; row--) {
        Bytes mask((size_t)stride, 0);
        for (int x = 0; x < p.width; x++)
            if (p.rgba[((size_t)row * p.width + x) * 4 + 3] == 0)
                mask[(size_t)x / 8] |= (unsigned char)(0x80 >> (x % 8));
        dib.insert(dib.end(), mask.begin(), mask.end());
    }
    return dib;
}

// The usual sizes of a program's icon; the largest as PNG, as Windows since
// Vista reads it, the others as bitmaps that every version reads.
static Bytes icoOf(const Picture &sprite)
{
    const int sizes[] = {16, 32, 48, 256};
    const int count = sizeof sizes / sizeof *sizes;
    std::vector<Bytes> images;
    for (int size : sizes) {
        Picture p = scaled(sprite, size);
        images.push_back(size >= 256 ? pngOf(p) : dibOf(p));
        if (images.back().empty())
            return Bytes();
    }
    Bytes ico;
    putLittle(ico, 0, 2);
    putLittle(ico, 1, 2);  // an icon, not a cursor
    putLittle(ico, count, 2);
    uint32_t offset = 6 + 16 * count;
    for (int k = 0; k < count; k++) {
        ico.push_back((unsigned char)(sizes[k] & 0xFF));  // 256 is written 0
        ico.push_back((unsigned char)(sizes[k] & 0xFF));
        ico.push_back(0);
        ico.push_back(0);
        putLittle(ico, 1, 2);
        putLittle(ico, 32, 2);
        putLittle(ico, (uint32_t)images[k].size(), 4);
        putLittle(ico, offset, 4);
        offset += (uint32_t)images[k].size();
    }
    for (const Bytes &image : images)
        ico.insert(ico.end(), image.begin(), image.end());
    return ico;
}

static bool endsWith(const char *s, const char *end)
{
    size_t n = strlen(s), m = strlen(end);
    return n >= m && strcmp(s + n - m, end) == 0;
}

int main(int argc, char **argv)
{
    bool ico = argc == 3 && endsWith(argv[2], ".ico");
    int size = 0;
    if (argc == 4) {
        char *end = nullptr;
        long n = strtol(argv[3], &end, 10);
        size = *argv[3] && *end == '\0' && n >= 16 && n <= 1024 ? (int)n : -1;
    }
    if ((argc != 3 && argc != 4) || size < 0 || !(ico || endsWith(argv[2], ".png"))) {
        fprintf(stderr, "usage: make_icon TREE.tga ICON.png [SIZE, 16 to 1024] | ICON.ico\n");
        return 2;
    }
    tgaInfo *image = tgaLoad(argv[1]);
    if (!image || image->status != tgaStatusOk || image->imageType != 2 || image->pixelDepth != 32 ||
        image->width <= 0 || image->height <= 0) {
        fprintf(stderr, "make_icon: %s is not a readable 32-bit true-colour TGA image\n", argv[1]);
        tgaDestroy(image);
        return 1;
    }
    Picture sprite = pictureOf(image);
    tgaDestroy(image);
    Bytes icon = ico ? icoOf(sprite) : pngOf(size ? scaled(sprite, size) : sprite);
    if (icon.empty()) {
        fprintf(stderr, "make_icon: libpng could not encode %s\n", argv[2]);
        return 1;
    }
    FILE *out = fopen(argv[2], "wb");
    bool written = out && fwrite(icon.data(), 1, icon.size(), out) == icon.size();
    if (out && fclose(out) != 0)
        written = false;
    if (!written) {
        fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        if (out)
            remove(argv[2]);
        return 1;
    }
    return 0;
}
