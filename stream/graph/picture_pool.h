#pragma once
// 32-bit images to convert pictures into, reused from picture to picture:
// the pool hands out for writing only an image that nobody else holds any
// more (a shown picture is never written while it is shown).
//
// Used by one thread; the copies handed on may be held and released on any
// thread (image sharing counts atomically).

#include <QImage>

#include <array>

namespace stream::graph {

class PicturePool {
public:
    static constexpr int kPictures = 4;

    // An image of the given size (32-bit, rows top-down) that only the pool
    // holds, to be written and then handed on as a copy; nullptr when no
    // image of that size can be made.
    QImage* acquire(int width, int height);

private:
    std::array<QImage, kPictures> pictures_;
    // When every pooled image is still held elsewhere, a new one is made
    // here; its holders keep it alive after it is replaced.
    QImage spare_;
};

}  // namespace stream::graph
