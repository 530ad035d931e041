#include "app/workforms/frmProp.h"

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/core/text_helpers.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/core/wire_text.h"
#include "app/workforms/camera_model_text.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace app::workforms {

using namespace app::core;
using platform::automation::Variant;
using platform::automation::VarType;

namespace {

const QString kFormName = QStringLiteral("frmProp");
const QString kSection = QStringLiteral("PROP_A");
constexpr int kMacAddressLength = 20;

QString propText(int key)
{
    return GetLangText(kSection, QString::number(key));
}

// A text the camera control gave back: the part before a NUL, cut to
// `bytes` bytes of the camera's encoding; empty when the control left the
// argument without a text.
QString cameraText(const Variant& value, int bytes)
{
    if (value.type() != VarType::String)
        return QString();
    return wireCut(TrimAtNul(QString::fromStdString(value.asString())), bytes);
}

// A text of `length` characters asked for by `method`, whose status is not
// looked at: a call that fails leaves the field without a value.
QString askText(std::string_view method, int length)
{
    std::vector<Variant> args{Variant(std::string())};
    CallLumo1(method, args);
    return cameraText(args[0], length);
}

QLabel* makeLabel(QWidget* form, const char* name, const QRect& twips)
{
    auto* label = new QLabel(form);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(twipsToPixels(twips));
    return label;
}

}  // namespace

frmProp::frmProp()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      Label1(makeLabel(this, "Label1", {2040, 120, 4440, 300})),
      Label2(makeLabel(this, "Label2", {2040, 480, 4440, 300})),
      Label3(makeLabel(this, "Label3", {2040, 840, 4440, 300})),
      Label4(makeLabel(this, "Label4", {2040, 1200, 4440, 300})),
      Label10(makeLabel(this, "Label10", {2040, 1560, 4440, 300})),
      Label5(makeLabel(this, "Label5", {120, 120, 1800, 300})),
      Label6(makeLabel(this, "Label6", {120, 480, 1800, 300})),
      Label7(makeLabel(this, "Label7", {120, 840, 1800, 300})),
      Label8(makeLabel(this, "Label8", {120, 1200, 1800, 300})),
      Label9(makeLabel(this, "Label9", {120, 1560, 1800, 300})),
      Text1(new QLineEdit(this)),
      cmd_Ok(new QPushButton(this))
{
    setObjectName(kFormName);
    setFixedSize(twipsToPixels(QSize(6600, 2940)));
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twipsToPixels(QRect(120, 1920, 6360, 330)));
    cmd_Ok->setObjectName(QStringLiteral("cmd_Ok"));
    cmd_Ok->setGeometry(twipsToPixels(QRect(2700, 2400, 1200, 390)));
    const QString unavailable = QLatin1String(kUnavailableText);
    for (QLabel* value : {Label1, Label2, Label3, Label4})
        value->setText(unavailable);
    Text1->setText(unavailable);
    Text1->installEventFilter(this);
    connect(Text1, &QLineEdit::textChanged, this, &frmProp::Text1_Change);
    connect(cmd_Ok, &QPushButton::clicked, this, &frmProp::cmd_Ok_Click);
    Form_Load();
}

void frmProp::Form_Load()
{
    SessionState& s = session();
    QLabel* const captions[] = {Label5, Label6, Label7, Label8, Label9};
    for (int i = 0; i < 5; ++i)
        captions[i]->setText(propText(i + 1));
    cmd_Ok->setText(GetLangText(QStringLiteral("BUTTON_A"), QStringLiteral("1")));

    setWindowTitle(askText("GetCameraID", kCameraIdLength));
    Label2->setText(s.CameraIP);
    Label1->setText(askText("GetMacAddress", kMacAddressLength));

    // The session's type and version are passed in and come back refreshed;
    // a call that fails leaves them as they were.
    std::vector<Variant> version{Variant(s.CameraType), Variant(s.FirmwareVersion)};
    CallLumo1("GetVersion", version);
    if (version[0].type() == VarType::I2)
        s.CameraType = version[0].asI2();
    if (version[1].type() == VarType::I2)
        s.FirmwareVersion = version[1].asI2();

    if (const std::optional<int> model = modelTextKey(s.CameraType))
        Label3->setText(propText(*model));
    Label4->setText(firmwareVersionText(s.CameraType, s.FirmwareVersion));

    Label10->setText(s.RecFolder);
    Label10->setToolTip(s.RecFolder);
    Text1->setText(s.RecFolder);
    Text1->setToolTip(s.RecFolder);

    if (QWidget* wait = forms::loaded(QStringLiteral("frmWait")))
        wait->hide();
}

bool frmProp::eventFilter(QObject* watched, QEvent* event)
{
    // The folder box takes no keys: neither the characters nor the keys
    // that would edit, cut or paste. Tab still moves the focus on.
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    }
    return QWidget::eventFilter(watched, event);
}

void frmProp::Text1_Change()
{
    // Any change that got in another way (the context menu's paste, a drop)
    // is undone at once.
    if (Text1->text() != session().RecFolder)
        Text1->setText(session().RecFolder);
}

void frmProp::cmd_Ok_Click()
{
    forms::unload(kFormName);
}

void frmProp::closeEvent(QCloseEvent* event)
{
    event->accept();
    forms::unload(kFormName);
}

}  // namespace app::workforms
