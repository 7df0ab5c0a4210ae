// A PNG file read back through libpng: its header fields, its palette and
// its pixels, for the tests of both programs' PNG files.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct decoded_png {
    int width = 0, height = 0, bit_depth = 0, colour_type = -1;
    std::vector<uint8_t> colours;  // red, green, blue of each entry
    std::vector<uint8_t> pixels;   // row-major
};

inline decoded_png read_png(const std::string &file)
{
    decoded_png d;
    FILE *in = fopen(file.c_str(), "rb");
    EXPECT_NE(in, nullptr) << file;
    if (!in)
        return d;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng cannot read " << file;
    } else {
        png_init_io(png, in);
        png_read_info(png, info);
        d.width = (int)png_get_image_width(png, info);
        d.height = (int)png_get_image_height(png, info);
        d.bit_depth = png_get_bit_depth(png, info);
        d.colour_type = png_get_color_type(png, info);
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &palette, &count);
        for (int k = 0; k < count; k++)
            d.colours.insert(d.colours.end(), {palette[k].red, palette[k].green, palette[k].blue});
        d.pixels.resize((size_t)d.width * d.height);
        for (int y = 0; y < d.height; y++)
            png_read_row(png, &d.pixels[(size_t)y * d.width], nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(in);
    return d;
}

// The whole file as bytes; empty when it cannot be read.
inline std::string file_bytes(const std::string &file)
{
    std::string bytes;
    FILE *in = fopen(file.c_str(), "rb");
    if (!in)
        return bytes;
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes.append(chunk, got);
    fclose(in);
    return bytes;
}
