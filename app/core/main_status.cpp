/*
 * Looks up the pictures and the lamp interval for a status in a table and applies them to the
 * large control window. The status number is the row index, so the range test must come before the
 * lookup and the rows must stay in the order of MainStatus.
 */
#include "app/core/window_calls.h"
#include "app/core/main_status.h"

#include "app/core/bitmaps.h"
#include "app/core/form_controls.h"
#include "app/core/form_timer.h"
#include "app/core/forms.h"
#include "app/core/session_state.h"

#include <QMetaObject>
#include <QWidget>

namespace app::core {

namespace {

// The first three numbers go to LoadImage_ControlB as picture codes, the last to the lamp timer in
// milliseconds.
struct StatusRow {
    int recordButton;
    int stopButton;
    int lamp;
    int lampInterval;
};

constexpr StatusRow kRows[] = {
    {kRecordButtonDimmed, kStopButtonDimmed, kRecordLampOff, 0},
    {kRecordButtonDimmed, kStopButtonUsable, kRecordLampOn, 500},
    {kRecordButtonUsable, kStopButtonDimmed, kRecordLampOff, 0},
};

void loadImage(QWidget* form, int code)
{
    if (auto* calls = callsOf<MainControlWindowCalls>(form))
        calls->LoadImage_ControlB(code, 0);
}

}  // namespace

void SetMainStatus(std::int16_t state)
{
    if (state < kStatusNotConnected || state > kStatusConnectedIdle)
        return;
    const StatusRow& row = kRows[state];
    QWidget* big = forms::loaded(kBigPanel);
    if (!big)
        return;
    if (!session().SmallPanel) {
        loadImage(big, row.recordButton);
        loadImage(big, row.stopButton);
        loadImage(big, row.lamp);
    }
    if (auto* lamp = formControl<FormTimer>(big, "tmrRecLamp"))
        lamp->setInterval(row.lampInterval);
}

}  // namespace app::core
