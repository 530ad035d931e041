#pragma once
// Where the picture goes in the video window. The window covers the host's
// client area plus one pixel in each direction; inside it the picture is
// placed by the zoom rate:
// - kFitToWindow (-1): stretched over the whole client area;
// - kCustom (-2): the custom destination and source rectangles, where -1
//   means 0 for a position and the full client (or picture) size for a size;
//   sizes are clamped to the client area (destination) and the picture
//   (source), positions so that each rectangle stays inside;
// - any positive rate: the picture scaled by rate/100 and centred; when that
//   does not fit, scaled by the largest whole percentage that does (the
//   smaller of client width*100/picture width and client height*100/picture
//   height), centred.

namespace stream::graph {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Rect&) const = default;
};

struct CustomRectangles {
    Rect destination{-1, -1, -1, -1};
    Rect source{-1, -1, -1, -1};
};

struct Placement {
    Rect window;
    Rect destination;
    Rect source;
};

constexpr int kFitToWindow = -1;
constexpr int kCustom = -2;

// Rates the graph takes: positive percentages, kFitToWindow and kCustom.
constexpr bool validZoomRate(int rate)
{
    return rate > 0 || rate == kFitToWindow || rate == kCustom;
}

// `rate` outside validZoomRate is taken as 100.
Placement placeVideo(int clientWidth, int clientHeight, int pictureWidth, int pictureHeight, int rate,
                     const CustomRectangles& custom = {});

}  // namespace stream::graph
