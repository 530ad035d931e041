/*
 * Sizes the picture area first, then derives the picture's offsets, the control panel's top and
 * the outer window size from it.
 */
#include "app/recording/mpeg_player_fit.h"

namespace app::recording {

MpegFitResult fitMpegPlayer(const MpegFitInput& in)
{
    MpegFitResult out;
    if (in.pictureWidth >= in.controlWidth) {
        out.shapeWidth = in.pictureWidth;
        out.shapeHeight = in.pictureHeight;
    } else {
        const double d = in.controlWidth - in.pictureWidth;
        // A 4800 x 3600 picture over a panel 5200 wide at left 0 gives d = 400, an area of 5200 x
        // 3800 and the picture at 200, 100.
        out.shapeHeight = d / 2 + in.pictureHeight;
        out.shapeWidth = in.controlLeft + in.controlWidth;
    }
    out.pictureLeft = (out.shapeWidth - in.pictureWidth) / 2;
    out.pictureTop = (out.shapeHeight - in.pictureHeight) / 2;
    out.windowHeight = in.shapeTop + out.shapeHeight + in.controlHeight
                       + double(in.twipsPerPixelY) * (in.captionHeight + 2 * in.frameWidth);
    out.windowWidth = out.shapeWidth + double(in.twipsPerPixelX) * 2 * in.frameWidth;
    out.controlTop = in.shapeTop + out.shapeHeight;
    return out;
}

}  // namespace app::recording
