#pragma once
// The moving notice: a window without buttons that stands while a recorded
// file is moved to another file system.

#include <QWidget>

class QLabel;

namespace app::workforms {

class frmWork_FileMoveMsg : public QWidget {
    Q_OBJECT

public:
    frmWork_FileMoveMsg();

    QLabel* lblFileMoveMsg;
};

}  // namespace app::workforms
