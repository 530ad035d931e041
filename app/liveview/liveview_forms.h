#pragma once

namespace app::liveview {

// Registers the loaders of the live-view forms with the application core.
void registerLiveviewForms();

}  // namespace app::liveview
