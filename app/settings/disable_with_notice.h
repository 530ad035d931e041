#pragma once
// The disable procedure of the frame-rate, frame-size and type-20 dialogs:
// message 215 first, then their settings controls disabled (cmdCancel
// stays), then the wait form unloaded.

#include <initializer_list>

class QWidget;

namespace app::settings {

inline constexpr int kMessageSettingsUnavailable = 215;

void disableWithNotice(std::initializer_list<QWidget*> controls);

}  // namespace app::settings
