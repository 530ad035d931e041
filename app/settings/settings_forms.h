#pragma once

namespace app::settings {

// Registers the loaders of the camera settings dialogs with the
// application core.
void registerSettingsForms();

}  // namespace app::settings
