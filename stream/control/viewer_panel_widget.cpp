#include "stream/control/viewer_panel_widget.h"

#include "stream/control/panel_artwork.h"
#include "stream/control/video_child_window.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace stream::control {

namespace {

// The one text the control draws itself: its name, in design mode.
const QString kControlName = QStringLiteral("Quimbrel");

// A fired trigger keeps its button pressable: the user stops the trigger
// with it. Every other fired or disabled button ignores clicks.
bool clickable(int buttonId, std::int32_t state)
{
    if (button_state::isFired(state))
        return buttonId == kButtonTriggerCapture || buttonId == kButtonTriggerCast;
    return !button_state::isDisabled(state);
}

// The glyphs of the eight time cells (hh:mm:ss, hours modulo 24), or -1
// each while the time is cleared.
std::array<int, 8> timeGlyphs(const std::optional<int>& elapsedSeconds)
{
    std::array<int, 8> glyphs;
    glyphs.fill(-1);
    if (!elapsedSeconds)
        return glyphs;
    const int seconds = std::max(0, *elapsedSeconds);
    const int hours = seconds / 3600 % 24;
    const int minutes = seconds / 60 % 60;
    const int secs = seconds % 60;
    glyphs = {hours / 10, hours % 10, artwork::kColonGlyph, minutes / 10, minutes % 10, artwork::kColonGlyph,
              secs / 10,  secs % 10};
    return glyphs;
}

QRect timeCell(int index)
{
    return QRect(panel::kTimeCells.left() + index * panel::kTimeCellWidth, panel::kTimeCells.top(),
                 panel::kTimeCellWidth, panel::kTimeCells.height());
}

bool validRow(const std::optional<int>& row, int rows)
{
    return row && *row >= 0 && *row < rows;
}

}  // namespace

// One panel button: draws the bitmap of its state and look, nothing else.
class PanelButtonWidget : public QAbstractButton {
public:
    PanelButtonWidget(int buttonId, QWidget* parent) : QAbstractButton(parent), id_(buttonId)
    {
        setObjectName(QStringLiteral("button_0x%1").arg(buttonId, 0, 16));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    int id() const { return id_; }
    std::int32_t state() const { return state_; }

    void setState(std::int32_t state)
    {
        if (state == state_)
            return;
        state_ = state;
        setEnabled(clickable(id_, state));
        update();
    }

    void setBlinkOn(bool on)
    {
        if (on == blinkOn_)
            return;
        blinkOn_ = on;
        if (button_state::isFired(state_))
            update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const QImage bitmap = panelBitmap(bitmapToShow());
        if (bitmap.isNull())
            painter.fillRect(event->rect(), palette().color(QPalette::Window));
        else
            painter.drawImage(event->rect(), bitmap, event->rect());
    }

private:
    // A fired button blinks between its on and disabled looks whether or
    // not it takes clicks (a fired capture or cast button is disabled yet
    // blinks); a pressable one shows its pressed look while held down.
    int bitmapToShow() const
    {
        const ButtonBitmaps bitmaps = buttonBitmaps(id_);
        if (isEnabled() && isDown())
            return bitmaps.pressed;
        if (button_state::isFired(state_))
            return blinkOn_ && bitmaps.on != artwork::kNoBitmap ? bitmaps.on : bitmaps.disabled;
        if (!isEnabled())
            return bitmaps.disabled;
        if (button_state::isOn(state_) && bitmaps.on != artwork::kNoBitmap)
            return bitmaps.on;
        return bitmaps.normal;
    }

    int id_;
    std::int32_t state_ = button_state::kOff;
    bool blinkOn_ = true;
};

ViewerPanelWidget::ViewerPanelWidget(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted by paintEvent, so nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const panel::ButtonPlace& place = panel::kButtonPlaces[i];
        auto* b = new PanelButtonWidget(place.id, this);
        b->setGeometry(place.rect);
        connect(b, &QAbstractButton::clicked, this, [this, id = place.id] { emit buttonCommand(id); });
        buttons_[i] = b;
    }
    video_ = new VideoChildWindow(this);
    video_->setObjectName(QStringLiteral("videoChildWindow"));
    setWindowSize(0);
    updateVideoVisibility();
    updateButtonVisibility();
}

ViewerPanelWidget::~ViewerPanelWidget() = default;

QSize ViewerPanelWidget::panelSize() const
{
    return panel::kWindowSizes[static_cast<std::size_t>(windowSize_)];
}

QRect ViewerPanelWidget::videoArea() const
{
    return windowSize_ == 0 ? panel::kVideoArea : QRect(QPoint(0, 0), panelSize());
}

void ViewerPanelWidget::setWindowSize(int windowSize)
{
    if (windowSize < 0 || windowSize >= static_cast<int>(panel::kWindowSizes.size()))
        return;
    windowSize_ = windowSize;
    video_->setGeometry(videoArea());
    updateButtonVisibility();
    resize(panelSize());
    updateGeometry();
    update();
}

void ViewerPanelWidget::setCreated(bool created)
{
    if (created == created_)
        return;
    created_ = created;
    updateVideoVisibility();
    updateButtonVisibility();
    update();
}

void ViewerPanelWidget::setDesignMode(bool design)
{
    if (design == design_)
        return;
    design_ = design;
    updateVideoVisibility();
    update();
}

// The name shows in the video area, so the video window steps aside while
// it does.
void ViewerPanelWidget::updateVideoVisibility()
{
    video_->setVisible(!showsName());
}

// The buttons belong to the full panel, and exist once the control is
// created (in design mode too, where they take no effect).
void ViewerPanelWidget::updateButtonVisibility()
{
    for (PanelButtonWidget* b : buttons_)
        b->setVisible(windowSize_ == 0 && created_);
}

PanelButtonWidget* ViewerPanelWidget::button(int buttonId) const
{
    for (PanelButtonWidget* b : buttons_)
        if (b->id() == buttonId)
            return b;
    return nullptr;
}

void ViewerPanelWidget::setButtonState(int buttonId, std::int32_t state)
{
    if (PanelButtonWidget* b = button(buttonId))
        b->setState(state);
}

std::int32_t ViewerPanelWidget::buttonState(int buttonId) const
{
    const PanelButtonWidget* b = button(buttonId);
    return b ? b->state() : button_state::kDisabled;
}

void ViewerPanelWidget::setDisplay(const PanelDisplay& display)
{
    const PanelDisplay before = display_;
    display_ = display;
    for (PanelButtonWidget* b : buttons_)
        b->setBlinkOn(display.blinkOn);
    if (!drawsPanel())
        return;

    if (display.viewStateRow != before.viewStateRow)
        update(panel::kViewStateStrip);
    const std::array<int, 8> was = timeGlyphs(before.elapsedSeconds);
    const std::array<int, 8> now = timeGlyphs(display.elapsedSeconds);
    for (int i = 0; i < static_cast<int>(now.size()); ++i)
        if (was[static_cast<std::size_t>(i)] != now[static_cast<std::size_t>(i)])
            update(timeCell(i));
    if (display.lampRow != before.lampRow)
        update(panel::kLamp);
}

void ViewerPanelWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QColor ambient = palette().color(QPalette::Window);
    const QRect panelRect(QPoint(0, 0), panelSize());

    if (showsName()) {
        painter.fillRect(event->rect(), ambient);
        painter.setPen(Qt::cyan);
        painter.drawText(videoArea(), Qt::AlignCenter, kControlName);
    } else {
        // A host may make the control larger than its panel: the rest takes
        // the host's background colour.
        for (const QRect& rest : QRegion(event->rect()) - QRegion(panelRect))
            painter.fillRect(rest, ambient);
        const QRect dirty = event->rect() & panelRect;
        if (windowSize_ != 0) {
            painter.fillRect(dirty, Qt::black);
        } else {
            const QImage background = panelBitmap(artwork::kPanelBackground);
            if (background.isNull())
                painter.fillRect(dirty, ambient);
            else
                painter.drawImage(dirty, background, dirty);

            const QImage strip = panelBitmap(artwork::kViewStateStrip);
            if (validRow(display_.viewStateRow, artwork::kViewStateRows))
                painter.drawImage(panel::kViewStateStrip.topLeft(), strip,
                                  QRect(QPoint(0, display_.viewStateRow * artwork::kViewStateRowHeight),
                                        panel::kViewStateStrip.size()));

            // Cleared cells keep the background drawn above.
            const QImage digits = panelBitmap(artwork::kTimeDigits);
            const std::array<int, 8> glyphs = timeGlyphs(display_.elapsedSeconds);
            for (int i = 0; i < static_cast<int>(glyphs.size()); ++i) {
                const int glyph = glyphs[static_cast<std::size_t>(i)];
                if (glyph >= 0)
                    painter.drawImage(timeCell(i).topLeft(), digits,
                                      QRect(glyph * artwork::kGlyphWidth, 0, artwork::kGlyphWidth,
                                            artwork::kGlyphHeight));
            }

            if (validRow(display_.lampRow, artwork::kLampRows))
                painter.drawImage(panel::kLamp.topLeft(), panelBitmap(artwork::kReceptionLamp),
                                  QRect(QPoint(0, *display_.lampRow * artwork::kLampRowHeight), panel::kLamp.size()));
        }
    }
    painter.end();
    emit painted();
}

void ViewerPanelWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit panelDoubleClicked(event->position().toPoint(), event->modifiers());
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace stream::control
