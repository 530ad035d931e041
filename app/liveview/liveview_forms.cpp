/*
 * Hands the core's form registry a loader for each of five live-view forms, keyed by form name. A
 * loader creates its form with new only when it is called, so registering builds no window; the
 * raw pointer goes to whoever calls the loader.
 */
#include "app/liveview/liveview_forms.h"

#include "app/core/forms.h"
#include "app/core/form_controls.h"
#include "app/liveview/frmCamW_Mpeg4.h"
#include "app/liveview/frmCamW_P8.h"
#include "app/liveview/frmSet_PosTbl.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/frm_Main_ControlSmall.h"

namespace app::liveview {

void registerLiveviewForms()
{
    core::forms::setLoader(core::kBigPanel, [] { return new frm_Main_ControlBig(); });
    core::forms::setLoader(QStringLiteral("frmCamW_P8"), [] { return new frmCamW_P8(); });
    core::forms::setLoader(QStringLiteral("frmCamW_Mpeg4"), [] { return new frmCamW_Mpeg4(); });
    core::forms::setLoader(core::kSmallPanel, [] { return new frm_Main_ControlSmall(); });
    core::forms::setLoader(QStringLiteral("frmSet_PosTbl"), [] { return new frmSet_PosTbl(); });
}

}  // namespace app::liveview
