#pragma once
// The MPEG-4 player's window fit, free of widgets, in twips: the picture
// keeps its size; the picture area (shpUnderMP) takes it, or, for a picture
// narrower than the control area, that area's right edge as its width and
// half the width difference above the picture's height; the picture is
// centred on the area on both axes, fractions kept.

namespace app::recording {

struct MpegFitInput {
    int pictureWidth = 4800;
    int pictureHeight = 3600;
    int shapeTop = 0;
    int controlLeft = 0;
    int controlWidth = 0;
    int controlHeight = 0;
    int twipsPerPixelX = 15;
    int twipsPerPixelY = 15;
    int captionHeight = 0;  // pixels
    int frameWidth = 0;     // pixels
};

struct MpegFitResult {
    double shapeWidth = 0;
    double shapeHeight = 0;
    double pictureLeft = 0;
    double pictureTop = 0;
    double controlTop = 0;
    double windowWidth = 0;   // with the caption and the frame
    double windowHeight = 0;
};

MpegFitResult fitMpegPlayer(const MpegFitInput& in);

}  // namespace app::recording
