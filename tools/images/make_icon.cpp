// Makes the program's icons from the leafy tree sprite:
//   make_icon TREE.tga ICON.png          the desktop icon, the sprite as it stands
//   make_icon TREE.tga ICON.png SIZE     the sprite filling a SIZE x SIZE square
//                                        (16 to 1024), as the page's icons need
//   make_icon TREE.tga ICON.ico          Windows' icon, at 16, 32, 48 and 256 pixels
// Texels cut out by the alpha test become fully transparent black. Prints
// nothing on success; otherwise one line on stderr and exit status 1 (2 for a
// bad command line).
//
// The PNG is compressed by a small deflate of its own: no zlib is needed, and
// the same sprite always gives the same bytes. The icon's sizes
// are scaled with whole-number arithmetic only, for the same reason.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/tga.h"

typedef std::vector<unsigned char> Bytes;

static uint32_t crc32(const unsigned char *data, size_t size, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t k = 0; k < size; k++) {
        crc ^= data[k];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

static uint32_t adler32(const Bytes &data)
{
    uint32_t a = 1, b = 0;
    for (unsigned char byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

static void putBig32(Bytes &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((unsigned char)(v >> shift));
}

static void putChunk(Bytes &png, const char *type, const Bytes &data)
{
    putBig32(png, (uint32_t)data.size());
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    putBig32(png, crc32(&png[start], png.size() - start));
}

// Bits into a deflate stream, first bit lowest.
struct BitWriter {
    Bytes out;
    uint32_t bits = 0;
    int count = 0;
    void put(uint32_t value, int n)
    {
        bits |= value << count;
        for (count += n; count >= 8; count -= 8, bits >>= 8)
            out.push_back((unsigned char)bits);
    }
    // Huffman codes go highest bit first.
    void putCode(uint32_t code, int n)
    {
        for (int k = n - 1; k >= 0; k--)
            put(code >> k & 1, 1);
    }
    void flush()
    {
        if (count > 0)
            out.push_back((unsigned char)bits);
        bits = 0;
        count = 0;
    }
};

// A literal or length symbol in deflate's fixed Huffman code.
static void putSymbol(BitWriter &w, int symbol)
{
    if (symbol < 144)
        w.putCode(0x30 + symbol, 8);
    else if (symbol < 256)
        w.putCode(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        w.putCode(symbol - 256, 7);
    else
        w.putCode(0xC0 + symbol - 280, 8);
}

static void putMatch(BitWriter &w, int length, int distance)
{
    static const int lengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int lengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const int distanceBase[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                       33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                       1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    int l = 28;
    while (lengthBase[l] > length)
        l--;
    putSymbol(w, 257 + l);
    w.put((uint32_t)(length - lengthBase[l]), lengthExtra[l]);
    int d = 29;
    while (distanceBase[d] > distance)
        d--;
    w.putCode((uint32_t)d, 5);
    w.put((uint32_t)(distance - distanceBase[d]), d < 4 ? 0 : d / 2 - 1);
}

// A zlib stream of one deflate block in the fixed code, each match the
// longest found among the last 128 places with the same three bytes.
static Bytes zlibOf(const Bytes &raw)
{
    const int window = 32768, maxLength = 258, tries = 128;
    std::vector<int> head(1 << 15, -1), previous(raw.size(), -1);
    auto hash = [&](size_t at) { return (raw[at] << 10 ^ raw[at + 1] << 5 ^ raw[at + 2]) & 0x7FFF; };
    auto insert = [&](size_t at) {
        if (at + 2 < raw.size()) {
            previous[at] = head[hash(at)];
            head[hash(at)] = (int)at;
        }
    };
    BitWriter w;
    w.out = {0x78, 0x01};
    w.put(1, 1);  // the last block
    w.put(1, 2);  // in the fixed code
    for (size_t at = 0; at < raw.size();) {
        int best = 0, distance = 0;
        if (at + 2 < raw.size()) {
            int limit = (int)std::min<size_t>(maxLength, raw.size() - at);
            int candidate = head[hash(at)];
            for (int k = 0; k < tries && candidate >= 0 && (int)at - candidate <= window; k++) {
                int n = 0;
                while (n < limit && raw[(size_t)candidate + n] == raw[at + n])
                    n++;
                if (n > best) {
                    best = n;
                    distance = (int)at - candidate;
                }
                candidate = previous[(size_t)candidate];
            }
        }
        if (best >= 3) {
            putMatch(w, best, distance);
            for (int k = 0; k < best; k++)
                insert(at + k);
            at += best;
        } else {
            putSymbol(w, raw[at]);
            insert(at++);
        }
    }
    putSymbol(w, 256);
    w.flush();
    putBig32(w.out, adler32(raw));
    return w.out;
}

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

// Rows after their filter byte 0 (none).
static Bytes pngOf(const Picture &p)
{
    Bytes raw;
    raw.reserve((size_t)p.height * (1 + 4 * (size_t)p.width));
    for (int row = 0; row < p.height; row++) {
        raw.push_back(0);
        raw.insert(raw.end(), p.rgba.begin() + (long)row * 4 * p.width, p.rgba.begin() + (long)(row + 1) * 4 * p.width);
    }
    Bytes header;
    putBig32(header, (uint32_t)p.width);
    putBig32(header, (uint32_t)p.height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits a channel, RGBA, no interlace
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlibOf(raw));
    putChunk(png, "IEND", Bytes());
    return png;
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
