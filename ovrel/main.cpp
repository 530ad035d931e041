// ovrel: shows a wait notice until it is ended.
//
//   ovrel NUMBER MODE
//
// NUMBER picks the [WAIT_A] text of the UI-text file (0, the general text,
// when it names none); MODE is accepted and not looked at. The notice is a
// small window with the text and a running busy bar; it takes the focus and
// stays until the process is ended (SIGTERM ends it at once: no handler is
// installed). It reads nothing from its caller and writes nothing back.

#include "ovrel/wait_notice_text.h"
#include "platform/paths/paths.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <filesystem>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ovrel"));

    const int number = ovrel::messageNumber(QApplication::arguments());
    const QString text =
        ovrel::waitText(ovrel::uiTextFile(std::filesystem::current_path(), platform::paths::installFolder()), number);

    QWidget window(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    window.setObjectName(QStringLiteral("ovrel"));
    window.setWindowTitle(text);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(&window);
    label->setObjectName(QStringLiteral("lblWait"));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    auto* busy = new QProgressBar(&window);
    busy->setRange(0, 0);  // no end known: the bar keeps running
    busy->setTextVisible(false);
    layout->addWidget(label);
    layout->addWidget(busy);
    window.setMinimumWidth(320);
    window.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.x() + (area.width() - window.width()) / 2, area.y() + (area.height() - window.height()) / 2);
    }
    window.show();
    window.raise();
    window.activateWindow();
    return application.exec();
}
