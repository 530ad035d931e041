#pragma once
// What the camera file dialogs (the new-camera wizard, the deletion pages
// and the file information dialog) share: a modal page whose close box and
// Esc key act as its Cancel button, the controls placed in twips, the
// folder chooser opened by name, the external controller list, the main
// window's camera list rebuilt and its File-information menu item set, and
// the path of a camera connection file named by the camera index.

#include <QDialog>
#include <QString>

#include <filesystem>
#include <initializer_list>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QRect;

namespace app::core {

class CameraFilePage : public QDialog {
    Q_OBJECT

public:
    // The page `name` (its form name), `twipsWidth` by `twipsHeight`.
    CameraFilePage(const QString& name, int twipsWidth, int twipsHeight);

    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    virtual void cmdOk_Click() = 0;
    virtual void cmdCancel_Click() = 0;

    // Esc: the page's Cancel.
    void reject() override;

    // Hides this page, shows `next` modal in its place and returns once it
    // is closed (at once where a test script answers it). Hiding ends the
    // wait of a caller that showed this page modal; showForm waits again
    // when the page is shown again.
    void showNextPage(QDialog& next);
    // The next page finished the work: this page closes, once the next page
    // has returned when it is still showing it.
    void closeAfterNextPage();
    // The next page was cancelled: this page is shown again (when hidden).
    void showAgain();

protected:
    // The close box: the page's Cancel.
    void closeEvent(QCloseEvent* event) override;

    bool waitingForNext_ = false;
    bool closeWhenBack_ = false;

    // The form's height as its layout gives it: outside, title bar and
    // borders included.
    void setOuterHeight(int twipsHeight);
    void centreOnScreen();
    // OK (the default button) and Cancel, side by side at `top`, with the
    // captions [BUTTON_A] 1 and 2, running the page's handlers.
    void addOkCancel(int okLeft, int cancelLeft, int top);
    // Caption and value labels in rows of `rowHeight` from `top` inside
    // `parent`: the caption at `captionLeft`, the value at `valueLeft`.
    struct LabelPair {
        QLabel** caption;
        const char* captionName;
        QLabel** value;
        const char* valueName;
    };
    static void labelPairs(QWidget* parent, std::initializer_list<LabelPair> pairs, int top, int rowHeight,
                           int captionLeft, int valueLeft, int rightEdge);

public:
    // Controls named `name`, placed at `twips` inside `parent`.
    static QLabel* label(QWidget* parent, const QString& name, const QRect& twips);
    static QLineEdit* textBox(QWidget* parent, const QString& name, const QRect& twips);
    static QPushButton* button(QWidget* parent, const QString& name, const QRect& twips);
    static QGroupBox* frame(QWidget* parent, const QString& name, const QRect& twips);
    static QRadioButton* option(QWidget* parent, const QString& name, const QRect& twips);
    static QComboBox* list(QWidget* parent, const QString& name, const QRect& twips);
    static QCheckBox* checkBox(QWidget* parent, const QString& name, const QRect& twips);
};

// The name of element `index` of the control array `name`: "name(index)".
QString arrayName(const char* name, int index);

// The UI text of section/key, with ":" behind it when `colon`.
QString pageText(const char* section, int key, bool colon = false);

// Shows `page` as the one window the user can work with until it closes
// (without an event loop of its own: the page's buttons carry on).
void showPage(QWidget* page);

// Copies `folder` into ChosenFolder, shows the folder chooser
// frmWork_ChoiceDir modally and gives back the chosen folder, or nullopt
// when the chooser was cancelled or is not there.
std::optional<QString> chooseRecordingFolder(const QString& folder);

// Empties `list`, adds the UI text of "no controller" and then every
// registered external controller; the list is enabled only with
// controllers. Sets ExtCtrlCount and returns it.
int fillControllerList(QComboBox* list);

// Rebuilds the camera index from the program folder and refills the main
// window's camera list (the index alone when that window is not loaded).
void rebuildCameraList();

// Enables the main window's File-information item when there are camera
// files.
void updateFileInfoItem();

// The camera connection file named `fileField` in the program folder; nullopt
// when the field is not a plain file name (empty, "." or "..", a separator)
// and would reach outside the folder.
std::optional<std::filesystem::path> cameraFileInProgramFolder(const QString& fileField);

// The path as text, as messages and the session keep it.
QString pathText(const std::filesystem::path& path);

// True when `file` is the connected camera's file (ConnectedCameraFile),
// however either path is spelled: relative to the current folder (a file
// named on the command line), with "." or ".." steps, or through a link.
bool isConnectedCameraFile(const std::filesystem::path& file);

}  // namespace app::core
