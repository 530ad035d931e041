#pragma once
// What the application core asks of windows whose classes it cannot see
// (they are built above it). Each window class implements its interface and
// the core reaches a loaded window through callsOf<>(), so a renamed or
// missing procedure is a compile error instead of a call by name that
// silently does nothing.

#include <QWidget>

namespace app::core {

// The main control window (frm_Main_ControlBig).
class MainControlWindowCalls {
public:
    virtual void LoadImage_ControlB(int code, int index) = 0;
    virtual void AddCameraFile() = 0;
    virtual void imgButton_RecStart_Click() = 0;
    virtual void imgButton_RecStop_Click() = 0;

protected:
    ~MainControlWindowCalls() = default;
};

// The compact control bar (frm_Main_ControlSmall).
class CompactControlBarCalls {
public:
    virtual void LoadImage_ControlS(int kind, int index) = 0;

protected:
    ~CompactControlBarCalls() = default;
};

// The JPEG camera window (frmCamW_P8).
class JpegCameraWindowCalls {
public:
    virtual bool sizeToPicture(int width, int height) = 0;
    virtual void Lumo1_ChangePanTilt(int Pan, int Tilt) = 0;

protected:
    ~JpegCameraWindowCalls() = default;
};

// The position-table editor (frmSet_PosTbl).
class PositionEditorCalls {
public:
    virtual void LoadImage_Pos(int number, int index) = 0;

protected:
    ~PositionEditorCalls() = default;
};

// The connecting notice (frmWork_ConnectMsg).
class ConnectNoticeCalls {
public:
    // Moves its progress bar to `value` (0 to 100).
    virtual void showConnectProgress(int value) = 0;
    // Its progress value plus 10; the bar stops at its maximum.
    virtual void advanceConnectProgress() = 0;

protected:
    ~ConnectNoticeCalls() = default;
};

// The hidden mailbox window (frmHide_MsgBox).
class MailboxWindowCalls {
public:
    // Forgets the camera windows it was told of (configuration and end).
    virtual void clearCameraWindows() = 0;

protected:
    ~MailboxWindowCalls() = default;
};

// The password dialogs (frmWork_Password_Cport, frmWork_Password_Live).
class PasswordDialogCalls {
public:
    // Shows the dialog modally and runs its OK or Cancel (the close box is
    // Cancel); the typed password does not stay in the dialog. True for OK.
    virtual bool askPassword() = 0;

protected:
    ~PasswordDialogCalls() = default;
};

// The calls of a loaded window; nullptr when there is none or it is not
// the window these calls belong to.
template <typename Calls>
Calls* callsOf(QWidget* form)
{
    return dynamic_cast<Calls*>(form);
}

}  // namespace app::core
