// Scenes for the canvas tests, built from the game's own pictures: a board
// like the game's, and a busy screen with a bit of everything the scene walk
// draws (pictures turned, mirrored, sheared, tinted, see-through and added
// on; overlapping fills, rounded boxes and outlines; texts; particles). And
// how two pictures differ.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "engine/display.h"

namespace testscenes {

// How two pictures of one size and format differ.
struct Difference {
    int pixels = 0;      // pixels differing in a colour channel by more than the slack
    int largest = 0;     // the largest difference of a channel
    double meanAbs = 0;  // mean difference over all colour channels of all pixels
    int firstX = -1, firstY = -1;
};

inline Difference compare(SDL_Surface* a, SDL_Surface* b, int slack) {
    Difference d;
    uint64_t sum = 0;
    for (int y = 0; y < a->h; ++y) {
        const auto* ra = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a->pixels) + y * a->pitch);
        const auto* rb = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b->pixels) + y * b->pitch);
        for (int x = 0; x < a->w; ++x) {
            int most = 0;
            for (int shift : {0, 8, 16}) {
                int diff = std::abs(static_cast<int>((ra[x] >> shift) & 0xff) - static_cast<int>((rb[x] >> shift) & 0xff));
                sum += static_cast<uint64_t>(diff);
                most = std::max(most, diff);
            }
            d.largest = std::max(d.largest, most);
            if (most > slack) {
                if (d.pixels == 0) d.firstX = x, d.firstY = y;
                ++d.pixels;
            }
        }
    }
    d.meanAbs = static_cast<double>(sum) / (3.0 * a->w * a->h);
    return d;
}

// A board of 9 by 9 cells like the game's: each a tile picture with an
// outline and a faint highlight over it, a balloon on most. Cells 35 units
// apart and 34 across, as in the game: the outlines of neighbours lie half a
// unit apart. With `varied`, a row of the balloons is turned, one mirrored,
// one faded and one tinted.
inline void board(eng::Group& g, std::mt19937& rnd, bool varied) {
    const char* balloons[] = {"candya.png", "candyb.png", "candyc.png", "candyd.png", "candye.png", "candyf.png"};
    for (int col = 0; col < 9; ++col)
        for (int row = 0; row < 9; ++row) {
            auto tile = g.newGroup();
            tile->x = 20 + col * 35.0f;
            tile->y = 120 + row * 35.0f;
            auto pulp = tile->newImage("jelly.png", 34, 34);
            pulp->strokeWidth = 1;
            pulp->setStrokeColor(0, 0, 0);
            pulp->alpha = 0.9f;
            auto highlight = tile->newRect(0, 0, 34, 34);
            highlight->setFillColor(1, 1, 0);
            highlight->alpha = (col + row) % 3 == 0 ? 0.4f : 0.01f;
        }
    for (int col = 0; col < 9; ++col)
        for (int row = 0; row < 9; ++row) {
            if ((col * 7 + row) % 11 == 0) continue;
            auto b = g.newImage(balloons[rnd() % 6], 32, 32, 20 + col * 35.0f, 120 + row * 35.0f);
            if (!varied) continue;
            if (row == 4) b->rotation = static_cast<float>(rnd() % 360);
            if (row == 5) b->xScale = -1;  // mirrored
            if (row == 6) b->alpha = 0.5f;
            if (row == 7) b->setFillColor(0.6f, 1, 0.8f);  // tinted
        }
}

inline void busy(eng::Stage& s) {
    using namespace eng;
    std::mt19937 rnd(11);
    // Drawn first, then hidden by the opaque backdrop.
    for (const char* f : {"candya.png", "snow.png", "pop.png"}) s.newImage(f, 2, 2, 0, 0);
    s.newRect(100, 100, 300, 300)->setFillColor(1, 0, 0);
    s.newImage("bg2.jpg", 500, 710, 160, 240);
    // Off the target.
    s.newImage("candyb.png", 40, 40, -200, 100);
    s.newText("far away", 900, 50, "Rockwell", 20);
    // Overlapping fills of every kind.
    auto panel = s.newRect(160, 60, 300, 90, 14);
    panel->fill = Paint::linear({0.2f, 0.5f, 0.9f, 0.9f}, {0.9f, 0.95f, 1, 0.7f}, GradientDirection::Down);
    panel->strokeWidth = 3;
    panel->setStrokeColor(1, 1, 1, 0.8f);
    auto disc = s.newCircle(60, 70, 30);
    disc->setFillColor(1, 0.5f, 0, 0.6f);
    disc->strokeWidth = 4;
    disc->setStrokeColor(0, 0, 0);
    auto ring = s.newCircle(80, 80, 20);
    ring->setFillColor(0, 1, 0, 0.3f);
    ring->blend = BlendMode::Add;
    auto line = s.newLine(10, 10, 310, 110, 3);
    line->strokeColor = {1, 0, 1, 0.7f};
    line->append(150, 20);
    s.newRect(250, 70, 40, 40)->rotation = 30;
    // Texts: plain, embossed, boxed and wrapped, tinted and turned.
    s.newText("Score 6,045", 160, 40, "Rockwell", 20);
    s.newEmbossedText("Moves left", 160, 70, "Architects Daughter", 16);
    auto boxed = s.newBoxText("one two three four five six seven", 250, 95, 90, 0, "Gill Sans MT Condensed", 12);
    boxed->fill = Paint::solid({1, 1, 0, 1});
    auto turned = s.newText("+120", 40, 110, "Rockwell", 18);
    turned->rotation = -20;
    turned->alpha = 0.8f;
    // The board; pictures piled on one another (balloons drawn to one
    // point); one sheared under a turned, unevenly scaled group.
    board(*s.newGroup(), rnd, true);
    for (int i = 0; i < 12; ++i) {
        const char* f = i % 3 == 0 ? "candyc.png" : i % 3 == 1 ? "candyd.png" : "pop.png";
        auto b = s.newImage(f, 30.0f + i * 6, 30.0f + i * 6, 250, 420);
        b->rotation = static_cast<float>(i * 29);
        b->alpha = 0.7f;
    }
    auto shear = s.newGroup();
    shear->x = 60;
    shear->y = 430;
    shear->xScale = 2;
    shear->rotation = 35;
    shear->newImage("candye.png", 20, 20);
    // Particles: snow, half of it added on; pops and stars over everything.
    for (int i = 0; i < 80; ++i) {
        auto p = s.newImage("snow.png", 8.0f + rnd() % 12, 8.0f + rnd() % 12, rnd() % 340 - 10.0f,
                            rnd() % 500 - 10.0f);
        p->blend = i % 2 ? BlendMode::Add : BlendMode::Normal;
        p->alpha = 0.3f + (rnd() % 70) / 100.0f;
        p->rotation = static_cast<float>(rnd() % 360);
    }
    for (int i = 0; i < 20; ++i) {
        auto p = s.newImage(i % 2 ? "pop.png" : "colored_stars.png", 40, 40, static_cast<float>(rnd() % 320),
                            static_cast<float>(rnd() % 480));
        p->rotation = static_cast<float>(rnd() % 360);
        p->setFillColor(1, (rnd() % 100) / 100.0f, 1, 0.9f);
    }
}

}  // namespace testscenes
