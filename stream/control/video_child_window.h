#pragma once
// The child window the graph draws the video into. Its background is black:
// it fills its whole area black before anything is drawn over it.

#include <QWidget>

namespace stream::control {

class VideoChildWindow : public QWidget {
public:
    explicit VideoChildWindow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace stream::control
