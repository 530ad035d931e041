/*
 * Turns rows of a control table into Qt widgets and answers where a row lies in pixels.
 * buildControls walks the rows in order, picks each one's parent and hands both to makeControl,
 * which creates the widget for the row's kind, names it and places it. The names are what ties the
 * steps together: a container is found again by the object name it was given when its own row was
 * built.
 */
#include "app/core/control_table.h"

#include "app/core/twips.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

namespace app::core {

namespace {

constexpr qreal kDisabledPictureOpacity = 0.45;

// A picture control. A disabled one shows its picture faded, so that the
// screen says it cannot be used, also where the picture has no greyed
// drawing of its own (the angle-step arrows).
class PictureBox : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QPixmap picture = pixmap();
        // Without a picture there is nothing to fade, so QLabel does the painting as it does for
        // an enabled control.
        if (isEnabled() || picture.isNull()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setOpacity(kDisabledPictureOpacity);
        // Stretched over the contents rectangle, as scaled contents are, so the picture keeps its
        // place and size when the control is disabled.
        painter.drawPixmap(contentsRect(), picture);
    }
};

}  // namespace

// Index 0 is a real array element and gives "name(0)"; only a negative index gives the bare name.
QString controlName(const char* name, int index)
{
    const QString text = QLatin1String(name);
    return index < 0 ? text : QStringLiteral("%1(%2)").arg(text).arg(index);
}

QWidget* makeControl(QWidget* parent, const ControlRow& row)
{
    QWidget* control = nullptr;
    switch (row.kind) {
    case ControlKind::Caption: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setProperty("panelRole", QStringLiteral("caption"));
        control = label;
        break;
    }
    case ControlKind::Field: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setProperty("panelRole", QStringLiteral("field"));
        label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        control = label;
        break;
    }
    case ControlKind::Image: {
        auto* image = new PictureBox(parent);
        image->setScaledContents(true);
        control = image;
        break;
    }
    case ControlKind::Track:
    case ControlKind::Thumb: {
        auto* box = new QLabel(parent);
        box->setProperty("panelRole", row.kind == ControlKind::Track ? QStringLiteral("track")
                                                                     : QStringLiteral("thumb"));
        control = box;
        break;
    }
    case ControlKind::Combo: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        control = combo;
        break;
    }
    case ControlKind::Button:
        control = new QPushButton(parent);
        break;
    case ControlKind::TextBox:
        control = new QLineEdit(parent);
        break;
    case ControlKind::Slider: {
        auto* slider = new QSlider(Qt::Vertical, parent);
        slider->setRange(0, 100);
        // 0 (tele) at the top, as on the zoom bar beside it.
        slider->setInvertedAppearance(true);
        control = slider;
        break;
    }
    case ControlKind::Frame: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::NoFrame);
        frame->setAutoFillBackground(true);
        control = frame;
        break;
    }
    case ControlKind::Hosted:
        // Leaves before the naming and placing below, which need a widget.
        return nullptr;
    }
    control->setObjectName(controlName(row.name, row.index));
    control->setGeometry(twipsToPixels(row.twips));
    return control;
}

void buildControls(QWidget* form, std::span<const ControlRow> rows)
{
    for (const ControlRow& row : rows) {
        QWidget* parent = form;
        // The lookup uses no index, so a container must be a single control, not an array element.
        // If none is found the widget lands on the form, and its rectangle then counts from the
        // form's corner.
        if (row.container)
            if (auto* container = tableControl<QWidget>(form, row.container))
                parent = container;
        // The result can be dropped because the Qt parent owns the widget.
        makeControl(parent, row);
    }
}

// Reads only the table, so it also works for Hosted rows, which have no widget. The rectangle is
// relative to the row's container, and the first matching row wins.
QRect rowPixels(std::span<const ControlRow> rows, const char* name, int index)
{
    for (const ControlRow& row : rows)
        if (qstrcmp(row.name, name) == 0 && row.index == index)
            return twipsToPixels(row.twips);
    return {};
}

}  // namespace app::core
