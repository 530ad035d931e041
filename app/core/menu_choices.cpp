/*
 * Answers three menu questions from camera numbers and session flags, without changing anything.
 * The first two return a form name, the third a yes or no.
 */
#include "app/core/menu_choices.h"

#include "app/core/session_state.h"

namespace app::core {

namespace {

// Types with a dialog of their own.
constexpr std::int16_t kTypeP8 = 20;
constexpr std::int16_t kTypeM5 = 11;
constexpr std::int16_t kTypeCcd = 13;
// Type 3 has the newer dialog from firmware 2.0, the other older types
// from 4.0.
constexpr std::int16_t kTypeThree = 3;
constexpr std::int16_t kNewerFromTypeThree = 20;
constexpr std::int16_t kNewerFromOthers = 40;

}  // namespace

QString qualityDialogFor(std::int16_t type, std::int16_t version)
{
    switch (type) {
    case kTypeP8: return QStringLiteral("frmSet_Quality_P8");
    case kTypeM5: return QStringLiteral("frmSet_Quality_KD_M5");
    case kTypeCcd: return QStringLiteral("frmSet_Quality_CCD");
    default: break;
    }
    // Type 20 has returned by now, so any other type above 13 has no dialog; 12 and the types
    // below 11 go on to the version test.
    if (type > kTypeCcd)
        return {};
    // At version 25, type 3 gets frmQualityNew, while type 5 still gets frmQuality because its
    // limit is 40.
    const std::int16_t newerFrom = type == kTypeThree ? kNewerFromTypeThree : kNewerFromOthers;
    return version >= newerFrom ? QStringLiteral("frmQualityNew") : QStringLiteral("frmQuality");
}

QString newCameraFileWizard(std::int32_t extCtrlCount)
{
    return extCtrlCount != 0 ? QStringLiteral("frmFile_New_Input_P8") : QStringLiteral("frmFile_New_Input");
}

bool standbySwitchable(const SessionState& s)
{
    return !s.Connected && !s.PlaybackBusy && !s.BrowserOpen;
}

}  // namespace app::core
