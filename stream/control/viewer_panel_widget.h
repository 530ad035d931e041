#pragma once
// ViewerPanelWidget: the streaming control's window as hosts place it on
// their forms. In panel mode (window size 0) it draws the 400 by 420 viewer
// panel: the background, the view-state strip, the elapsed time and the
// reception lamp, with the eight panel buttons and the video window on top.
// The other window sizes show the video window alone, filling the control.
// In design mode and before the control is created, it shows the control's
// name in the video area instead.
//
// It draws and reports clicks; what the buttons do and what the panel shows
// are decided by the viewer state machine (viewer_state_machine.h), which
// the control wires to it.
//
// Thread use: GUI thread only.

#include "stream/control/panel_layout.h"
#include "stream/control/video_child_window.h"
#include "stream/control/viewer_state_machine.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <cstdint>

namespace stream::control {

class PanelButtonWidget;

class ViewerPanelWidget : public QWidget {
    Q_OBJECT

public:
    explicit ViewerPanelWidget(QWidget* parent = nullptr);
    ~ViewerPanelWidget() override;

    // Lays the control out for WindowSize 0 to 3 (others are ignored) and
    // resizes it to that size.
    void setWindowSize(int windowSize);
    int windowSize() const { return windowSize_; }
    // The size of the panel (the control's size for its window size).
    QSize panelSize() const;
    // Where the video window stands for the current window size.
    QRect videoArea() const;

    // The window the graph draws the video into.
    VideoChildWindow* videoHost() const { return video_; }

    void setCreated(bool created);
    void setDesignMode(bool design);
    bool created() const { return created_; }
    bool designMode() const { return design_; }

    // A button's state (button_state in panel_layout.h), 0x65 to 0x6C;
    // other ids are ignored (and read as disabled).
    void setButtonState(int buttonId, std::int32_t state);
    std::int32_t buttonState(int buttonId) const;

    // What the strip, the time cells and the lamp show, and the blink phase
    // of fired buttons. Only what changed is repainted.
    void setDisplay(const PanelDisplay& display);
    const PanelDisplay& display() const { return display_; }

    QSize sizeHint() const override { return panelSize(); }

signals:
    // A click on an enabled panel button.
    void buttonCommand(int buttonId);
    // A double click on the panel itself (not on a button), in the panel's
    // coordinates.
    void panelDoubleClicked(QPoint position, Qt::KeyboardModifiers modifiers);
    // A paint of the control has completed.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool showsName() const { return design_ || !created_; }
    bool drawsPanel() const { return windowSize_ == 0 && !showsName(); }
    PanelButtonWidget* button(int buttonId) const;
    void updateVideoVisibility();
    void updateButtonVisibility();

    int windowSize_ = 0;
    bool created_ = false;
    bool design_ = false;
    PanelDisplay display_;
    std::array<PanelButtonWidget*, kPanelButtonCount> buttons_{};
    VideoChildWindow* video_ = nullptr;
};

}  // namespace stream::control
