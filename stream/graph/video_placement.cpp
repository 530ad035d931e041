/*
 * Works out, in whole pixels, where a picture lands in its window and which part of it is shown.
 * placeVideo() first forces sizes and rate into range, then handles fitting, custom rectangles and
 * an empty picture as early returns, leaving centred percentage scaling for last. It is pure
 * arithmetic with no state kept between calls.
 */
#include "stream/graph/video_placement.h"

#include <algorithm>
#include <cstdint>

namespace stream::graph {

namespace {

// One side of a custom rectangle: -1 means the default, a size is clamped to
// the limit, a position so that the side stays inside the limit.
void customSide(int& position, int& size, int limit)
{
    // The size is settled first because the position's limit depends on it: with a limit of 640,
    // position 600 and size 200 give position 440.
    size = size == -1 ? limit : std::clamp(size, 0, limit);
    position = position == -1 ? 0 : std::clamp(position, 0, limit - size);
}

Rect customRect(Rect r, int width, int height)
{
    customSide(r.x, r.width, width);
    customSide(r.y, r.height, height);
    return r;
}

std::int64_t scaled(int side, std::int64_t percent)
{
    return side * percent / 100;
}

}  // namespace

Placement placeVideo(int clientWidth, int clientHeight, int pictureWidth, int pictureHeight, int rate,
                     const CustomRectangles& custom)
{
    clientWidth = std::max(clientWidth, 0);
    clientHeight = std::max(clientHeight, 0);
    pictureWidth = std::max(pictureWidth, 0);
    pictureHeight = std::max(pictureHeight, 0);
    Placement p;
    p.window = {0, 0, clientWidth + 1, clientHeight + 1};
    p.source = {0, 0, pictureWidth, pictureHeight};
    if (!validZoomRate(rate))
        rate = 100;
    if (rate == kFitToWindow) {
        p.destination = {0, 0, clientWidth, clientHeight};
        return p;
    }
    if (rate == kCustom) {
        p.destination = customRect(custom.destination, clientWidth, clientHeight);
        p.source = customRect(custom.source, pictureWidth, pictureHeight);
        return p;
    }
    // Returning here also keeps the divisions below from dividing by zero.
    if (pictureWidth == 0 || pictureHeight == 0) {
        p.destination = {clientWidth / 2, clientHeight / 2, 0, 0};
        return p;
    }
    std::int64_t percent = rate;
    // A 720x576 picture at 100 in a 640x480 client allows 88 and 83 percent; 83 wins, giving
    // 597x478 at (21, 1).
    if (scaled(pictureWidth, percent) > clientWidth || scaled(pictureHeight, percent) > clientHeight)
        percent = std::min(std::int64_t{clientWidth} * 100 / pictureWidth,
                           std::int64_t{clientHeight} * 100 / pictureHeight);
    // Now within the client area, so the sides fit an int.
    const int w = static_cast<int>(scaled(pictureWidth, percent));
    const int h = static_cast<int>(scaled(pictureHeight, percent));
    p.destination = {(clientWidth - w) / 2, (clientHeight - h) / 2, w, h};
    return p;
}

}  // namespace stream::graph
