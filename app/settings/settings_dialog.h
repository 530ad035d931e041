#pragma once
// The frame every camera settings dialog stands on: a modeless window that
// reads the camera when it opens (the wait notice painted first, since no
// event loop runs during the reads), takes its captions from its section of
// the UI-text file, checks the camera password, keeps the values it found,
// sends each change at once through Lumo1 and reports failures through the
// numbered messages. A dialog class builds its controls, then runs its load
// procedure, which calls the steps below in its own order.
//
// The close box (the user) and an unload by the program are told apart:
// the close box runs closeBox(), an unload by code passes unchanged.

#include "app/core/forms.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <initializer_list>
#include <utility>

class QPushButton;

namespace app::settings {

// One camera setting of a dialog: the value found when the dialog opened
// (or after Default), which Cancel writes back, and the value its change
// handlers send. `known` is false when the camera gave no value: no control
// shows it and no restore writes it.
struct KeptValue {
    std::int16_t kept = 0;
    std::int16_t working = 0;
    bool known = false;

    // A value read from the camera: kept and working, known.
    void take(std::int16_t value)
    {
        kept = value;
        working = value;
        known = true;
    }
    void forget() { known = false; }
};

// What the password check at opening gave.
enum class PasswordCheck { Accepted, Refused, OtherError };

// Numbered messages of the dialogs' failures.
inline constexpr int kMessageConnectionLost = 214;
inline constexpr int kMessageNoValidPassword = 312;

// How a dialog ends a failed camera call, for each state of the session:
// with the connection gone (message 214), connected after a password
// prompt was given up (message 312), connected otherwise (no message).
enum class Disable {
    No,
    Controls,     // the dialog's disable procedure
    AllControls,  // and the lens frame's, where the dialog has one
};
struct FailureEnding {
    Disable disable = Disable::No;  // before the message
    bool unload = false;            // after the message
};
struct FailureReport {
    FailureEnding connectionLost;
    FailureEnding promptGivenUp;
    FailureEnding otherwise;
};
// A check box, option or list pick (tail A): disabled, the dialog stays.
inline constexpr FailureReport kCheckBoxFailure{
    {Disable::Controls, false}, {Disable::Controls, false}, {Disable::No, false}};
// A read of the opening: disabled in every case, the lens too unless the
// connection merely failed a read.
inline constexpr FailureReport kOpeningFailure{
    {Disable::AllControls, false}, {Disable::AllControls, false}, {Disable::Controls, false}};
// A level slider (tail B), and the factory reset of the type-13 dialog:
// the dialog unloads.
inline constexpr FailureReport kSliderFailure{
    {Disable::No, true}, {Disable::Controls, true}, {Disable::No, false}};
// The compression rate: the dialog unloads without disabling.
inline constexpr FailureReport kRateFailure{{Disable::No, true}, {Disable::No, true}, {Disable::No, false}};
// Cancel's write-back: unloads only when the connection is gone.
inline constexpr FailureReport kRestoreFailure{
    {Disable::No, true}, {Disable::AllControls, false}, {Disable::No, false}};

class SettingsDialog : public QWidget, public core::UnloadedByCode {
    Q_OBJECT

public:
    // The buttons of the frame; cmdDefault only in the picture dialogs
    // (nullptr elsewhere).
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdDefault = nullptr;

    // The unload by the program's code (forms::unload): the dialog's
    // unload procedures, nothing written back.
    void unloadByCode() override;

    // The dialog's disable procedure: its settings controls, cmdOk and
    // cmdDefault disabled, cmdCancel left enabled.
    virtual void disableControls() = 0;
    // The disable procedure and, in a dialog with a lens frame, the lens
    // frame's.
    virtual void disableAllControls() { disableControls(); }

protected:
    // `formName` is the form's name (its objectName and the name it is
    // loaded by); `withDefault` adds cmdDefault.
    SettingsDialog(const QString& formName, bool withDefault);

    // ---- Opening steps, in the order a load procedure calls them ----
    // Clears a password prompt given up before this opening: only a prompt
    // of this opening or of this dialog's own commands counts.
    void forgetEarlierPasswordPrompt();
    // Shows the wait notice (message 1 of [WAIT_A]) and paints it at once.
    void showWaitNotice();
    void hideWaitNotice();
    // The caption: the camera's name followed by its ID suffix.
    void setCameraCaption();
    // Captions of controls from `section` of the UI-text file, by key; a
    // missing key gives an empty caption. Widgets with a text property
    // (labels, buttons, check boxes, frames) take it.
    void setCaptions(const char* section, std::initializer_list<std::pair<QWidget*, int>> captions);
    // cmdOk, cmdCancel, cmdDefault from [BUTTON_A] 1, 2, 3.
    void setButtonCaptions();
    // Centred on the screen, computed in twips: each difference halved by
    // integer division.
    void centreOnScreen();
    // CheckPassword(1, stored password) on Lumo1; a refusal asks the user
    // (CheckAndSetPassword). The status stays in session().Result.
    PasswordCheck checkPassword();
    // The opening's password was refused: the wait notice goes, every
    // control but Cancel is disabled, and message 312 says why.
    void refuseAtOpening();

    // Ends a camera call whose status is not 0 as `report` says for the
    // session's state.
    void reportFailure(const FailureReport& report);

    // Unloads this dialog (as the program's Unload does).
    void unloadDialog();

    // The close box: by default the dialog unloads without writing
    // anything back.
    virtual void closeBox();
    // The dialog's unload procedure (by the close box or by code).
    virtual void Form_Unload() {}

    void closeEvent(QCloseEvent* event) override;

    // True while `control` is shown as far as its own Visible setting and
    // its frames go, whether or not the dialog is on screen yet.
    bool shown(const QWidget* control) const;

private:
    QString formName_;
    bool unloaded_ = false;
};

}  // namespace app::settings
