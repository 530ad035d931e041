/*
 * Looks for a writable image in three steps: a free one of the right size, a slot that can be
 * remade, then the spare.
 */
#include "stream/graph/picture_pool.h"

namespace stream::graph {

namespace {

bool fits(const QImage& image, int width, int height)
{
    return !image.isNull() && image.width() == width && image.height() == height;
}

QImage* make(QImage& slot, int width, int height)
{
    slot = QImage(width, height, QImage::Format_RGB32);
    return slot.isNull() ? nullptr : &slot;
}

}  // namespace

QImage* PicturePool::acquire(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    for (QImage& image : pictures_)
        if (fits(image, width, height) && image.isDetached())
            return &image;
    // A free slot, or one whose image nobody holds (of another size).
    for (QImage& image : pictures_)
        if (image.isNull() || image.isDetached())
            return make(image, width, height);
    if (fits(spare_, width, height) && spare_.isDetached())
        return &spare_;
    // If the old spare is still held elsewhere, only the pool's reference goes. A failed
    // allocation leaves a null image, reported as nullptr.
    return make(spare_, width, height);
}

}  // namespace stream::graph
