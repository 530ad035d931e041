#pragma once
// A form's controls as one table: each row gives the control's name (and
// element index within a control array), its kind, its rectangle in twips
// and the container it sits on. Building the table makes one widget per row
// with its objectName set to the documented name ("name(index)" for an
// element), so that procedures reach it by name; the form then takes typed
// pointers to the widgets it works with.

#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <span>

namespace app::core {

enum class ControlKind {
    Caption,  // a fixed label
    Field,    // a label showing a value, framed
    Image,    // a picture control: a button or lamp of the panel, a background
    Combo,
    Button,
    Track,    // the zoom bar's frame
    Thumb,    // the zoom position mark
    Slider,
    TextBox,
    Frame,    // a borderless container other rows sit on
    Hosted,   // placed by the form itself (a hosted control): no widget is made
};

struct ControlRow {
    const char* name;
    int index;  // element of a control array; -1 for a single control
    ControlKind kind;
    QRect twips;  // relative to the container
    const char* container = nullptr;  // a Frame row above; nullptr: the form
};

// "name" or "name(index)".
QString controlName(const char* name, int index = -1);

// Makes the widget of `row` on `parent`, named and placed; nullptr for a
// Hosted row.
QWidget* makeControl(QWidget* parent, const ControlRow& row);

// Makes every row's widget on `form`, each on its container (which must come
// earlier in the table).
void buildControls(QWidget* form, std::span<const ControlRow> rows);

// The rectangle in pixels of the row `name` (element `index`); an empty
// rectangle when the table has no such row.
QRect rowPixels(std::span<const ControlRow> rows, const char* name, int index = -1);

// The control `name` (element `index`) of `form`, anywhere below it.
template <typename T>
T* tableControl(const QWidget* form, const char* name, int index = -1)
{
    return form->findChild<T*>(controlName(name, index));
}

// Every element of the control array `name` into `members`, in index order.
template <typename T, std::size_t N>
void bindArray(const QWidget* form, const char* name, std::array<T*, N>& members)
{
    for (std::size_t i = 0; i < N; ++i)
        members[i] = tableControl<T>(form, name, static_cast<int>(i));
}

}  // namespace app::core
