/*
 * Implements the control object that ties the camera, the RTSP client, the RTP receiver and the
 * recording and playback helper to one widget and to an automation host. Notifications arrive as
 * messages at target_, whose handlers installMessageTable binds to methods of this object. Host
 * calls come in through the dispatch table, and events leave through fireEventOf, which finds them
 * by name in the event table. Painting goes through OnDraw, which prefers a shown file over the
 * live picture. Construction and destruction follow a fixed order, because these parts share the
 * instance tag and the message target.
 */
#include "lumo/control/lumo_ctrl.h"

#include "lumo/picture/overlays.h"
#include "lumo/camera/ticks.h"
#include "lumo/control/lumo_prop_page.h"
#include "lumo/control/lumo_view.h"
#include "platform/paths/paths.h"
#include "platform/presenter/presenter.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <system_error>

namespace lumo {

using platform::LParam;
using platform::WParam;
using platform::automation::bindTo;
using platform::automation::DispatchTable;
using platform::automation::EventTable;
using platform::automation::Param;
using platform::automation::PropertyBag;
using platform::automation::PropertyExchange;
using platform::automation::Variant;
using platform::automation::VarType;
using Args = std::span<Variant>;

namespace {

QColor buttonFace(const QWidget* widget)
{
    return (widget ? widget->palette() : QGuiApplication::palette()).color(QPalette::Button);
}

}  // namespace

// The view receives this object before the camera exists; OnDraw allows for that by painting the
// plain face while camera_ is null. The defaults are assigned to the members directly, not through
// the setters, so a new control is not marked as modified.
CLumoCtrl::CLumoCtrl()
{
    setWidget(new LumoView(*this));

    // The tag has to exist first, since the camera, the RTSP client and the RTP receiver are all
    // constructed with it.
    makeInstanceTag();
    camera_ = std::make_unique<CLumoCamera>(instanceTag_);
    camera_->AddClient(target_.id());
    rtspClient_ = std::make_unique<CameraRtspClient>(RtspDialect::CameraControl, instanceTag_);
    rtspClient_->AddClient(target_.id());
    rtpReceiver_ = std::make_unique<CameraRtpReceiver>(instanceTag_);
    rtpReceiver_->AddClient(target_.id());

    // Defaults (the members start with them too; set here in one place so
    // that the construction reads as the list of defaults).
    cameraPort_ = kDefaultCameraPort;
    rtpRecvPort_ = kDefaultRtpRecvPort;
    rtspPort_ = kDefaultRtspPort;
    localFrameRate_ = 0;
    upsideDown_ = false;
    timeout_ = kDefaultTimeout;
    stretch_ = false;
    visible_ = true;

    setUpLocalDisplay();
    installMessageTable();
    OpenAlarmSocket();
}

// Takes the parts down while the members they may still call are alive. The alarm socket and the
// multicast stream stop first, then the network clients, then the camera, and the recording helper
// goes last.
CLumoCtrl::~CLumoCtrl()
{
    // The widget paints through this object: it goes first.
    delete widget();
    CloseAlarmSocket();
    endMulticastStream();

    if (!tempFilePath_.empty()) {
        // The error code overload keeps a failed removal, such as a file already gone, from
        // throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove(tempFilePath_, ignored);
    }
    // The receiver stops its thread before its socket closes.
    rtpReceiver_.reset();
    rtspClient_.reset();
    if (camera_) {
        camera_->DisconnectCamera();
        // A download thread waiting for the picture lock may end now.
        camera_->LockPictureSemaphore(2);
        // The client entry is taken off while the camera object still exists, as target_ itself
        // outlives it until the members are destroyed.
        camera_->RemoveClient(target_.id());
        camera_.reset();
    }
    releaseLocalDisplay();
}

// Derives the tag from the name of a newly made temporary file. The file's content is not used, so
// its descriptor is closed at once, but the file itself stays on disk until the destructor removes
// it through tempFilePath_.
void CLumoCtrl::makeInstanceTag()
{
    if (auto file = platform::paths::makeTempFile("KDM")) {
        ::close(file->fd);
        instanceTag_ = file->path.filename().string();
        tempFilePath_ = file->path;
    }
    // Without a temporary file the tag comes from the tick count, and tempFilePath_ stays empty so
    // that the destructor removes nothing. The cast to int can make the number negative, as in
    // "KDM-5"; at most 11 characters follow the prefix, which fits the buffer.
    if (instanceTag_.empty()) {
        char text[24];
        std::snprintf(text, sizeof text, "KDM%d", static_cast<int>(tickCount()));
        instanceTag_ = text;
    }
}

void CLumoCtrl::setUpLocalDisplay()
{
    fileDisplay_ = QImage(kLocalDisplayWidth, kLocalDisplayHeight, QImage::Format_RGB888);
    fileDisplay_.fill(Qt::black);
    // The black image is only a buffer at this point: while this flag is false DrawPlaybackPicture
    // declines and OnDraw shows the live picture.
    fileDisplayShown_ = false;
    fileDisplayWidth_ = 0;
    fileDisplayHeight_ = 0;
    // The helper reports to target_ with these two message ids, which installMessageTable must
    // bind as well; change an id in both places.
    recordPlay_ = std::make_unique<recordplay::RecordPlayMethods>(recfile::Kind::Jpeg, kMsgRecordingStopped,
                                                                  kMsgRecordingWarning, target_.id());
}

void CLumoCtrl::releaseLocalDisplay()
{
    // An open recording gets its finished header (no rename: the camera
    // object is gone by now); an open play file is closed.
    recordPlay_.reset();
    fileDisplay_ = QImage();
}

// The handlers capture this, so they are valid only as long as the control lives. A message id
// that is to reach the control needs its entry here.
void CLumoCtrl::installMessageTable()
{
    target_.setHandler(kMsgAlarmSocket, [this](WParam w, LParam l) { return OnAlarmDatagram(w, l); });
    target_.setHandler(kMsgRecordingStopped, [this](WParam w, LParam l) { return OnRecordingStopped(w, l); });
    // A recording warning is accepted and answered with 0, but raises no event for the host.
    target_.setHandler(kMsgRecordingWarning, [](WParam, LParam) -> LParam { return 0; });
    target_.setHandler(kMsgNewFrame, [this](WParam w, LParam l) { return OnNewFrame(w, l); });
    target_.setHandler(kMsgCameraNotice, [this](WParam w, LParam l) { return OnCameraNotice(w, l); });
    target_.setHandler(kMsgMulticastSocket, [this](WParam w, LParam l) { return OnMulticastDatagram(w, l); });
    target_.setTimerHandler([this](unsigned timerId) { OnStreamTimer(timerId); });
}

LParam CLumoCtrl::OnRecordingStopped(WParam w, LParam l)
{
    // Both values travel in message parameters and are narrowed back to signed 32 bits, so an
    // error code whose low 32 bits are 0xFFFFFFFF reaches the host as -1.
    const auto errorCode = static_cast<std::int32_t>(w);
    const auto moreInfo = static_cast<std::int32_t>(l);
    raiseEvent(&CLumoCtrl::StopRec, errorCode, moreInfo);
    return 0;
}

// Bridges a Qt signal to an automation event by its name alone. A signal renamed without its entry
// in eventTable is logged and dropped, and the host hears nothing. The arguments are passed on
// unchecked against the parameter list of the entry.
void CLumoCtrl::fireEventOf(const QMetaMethod& signal, std::vector<Variant> args)
{
    const platform::automation::EventInfo* event = eventTable().find(std::string_view(signal.name().constData()));
    if (!event) {
        qCritical("lumo: signal %s has no event of its name", signal.name().constData());
        return;
    }
    fireEvent(event->dispid, std::move(args));
}

// Returns true when it has painted the whole of bounds, and false without touching the painter
// when no file is shown, which lets OnDraw go on to the live picture.
bool CLumoCtrl::DrawPlaybackPicture(QPainter& painter, const QRect& bounds)
{
    if (!fileDisplayShown_ || fileDisplay_.isNull())
        return false;
    // The conversion yields a separate image, so the time stamp drawn below never enters
    // fileDisplay_ and repeated paints do not stamp over each other.
    QImage picture = fileDisplay_.convertToFormat(QImage::Format_RGB32);
    if (!fileDisplayNoTimeStamp_ && camera_) {
        // A shown file is stamped in the drawing context's default font; the
        // chosen time-stamp font belongs to the live picture.
        QPainter offscreen(&picture);
        DrawTimeStamp(offscreen, timeStampSettings(), fileDisplayTime_, offscreen.font());
    }
    if (stretch_) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(bounds, picture);
        painter.restore();
        return true;
    }
    // Without stretching the picture keeps its size at the top left corner. For bounds of 400 x
    // 200 and a picture of 320 x 240, the top 200 rows are drawn and the 80 columns at the right
    // keep the button colour.
    painter.fillRect(bounds, buttonFace(widget()));
    painter.drawImage(bounds.topLeft(), picture,
                      QRect(0, 0, std::min(bounds.width(), picture.width()),
                            std::min(bounds.height(), picture.height())));
    return true;
}

// ---- properties ----

void CLumoCtrl::markModified()
{
    modified_ = true;
}

void CLumoCtrl::repaint()
{
    // update() queues a paint event instead of painting at once, so several property changes in a
    // row may end in a single paint.
    if (QWidget* w = widget())
        w->update();
}

void CLumoCtrl::SetVisible(bool value)
{
    visible_ = value;
    markModified();
}

void CLumoCtrl::SetStretch(bool value)
{
    stretch_ = value;
    markModified();
    // Stretching changes how the same picture is painted, so the view must be redrawn without
    // waiting for the next frame.
    repaint();
}

// The camera and the RTSP client hold their own reply timeout, so the new value is handed to both
// besides being stored here.
void CLumoCtrl::SetTimeout(std::int32_t value)
{
    timeout_ = value;
    if (camera_)
        camera_->setReplyTimeout(value);
    if (rtspClient_)
        rtspClient_->SetReplyTimeout(value);
    markModified();
}

void CLumoCtrl::SetUpsideDown(bool value)
{
    upsideDown_ = value;
    markModified();
}

void CLumoCtrl::SetLocalFrameRate(std::int32_t value)
{
    localFrameRate_ = value;
    markModified();
}

// Only stores the value and marks the control modified; nothing here passes the port on to the
// camera object.
void CLumoCtrl::SetCameraPort(std::int32_t value)
{
    cameraPort_ = value;
    markModified();
}

void CLumoCtrl::SetRemoteIPAddress(std::string value)
{
    remoteIPAddress_ = std::move(value);
    markModified();
}

// The control keeps no copy: the value goes to the camera and the RTSP client, each if present. It
// is not among the properties DoPropExchange walks through, so a host that saves and reloads the
// control has to set it again.
void CLumoCtrl::SetPassword(const std::string& value)
{
    if (camera_)
        camera_->SetPasswordField(value);
    if (rtspClient_)
        rtspClient_->UpdateCredentials(value);
    markModified();
}

void CLumoCtrl::SetRtspPort(std::int32_t value)
{
    rtspPort_ = value;
    markModified();
}

void CLumoCtrl::SetRtpRecvPort(std::int32_t value)
{
    rtpRecvPort_ = value;
    markModified();
}

void CLumoCtrl::AboutBox()
{
    // The about box is the property page's empty 250 x 62 dialog-unit page.
    QDialog dialog(widget());
    dialog.setObjectName(QStringLiteral("AboutBox"));
    // The size is computed from the dialog's own font, because dialog units scale with it; a font
    // set after this line would not change the size.
    dialog.setFixedSize(CLumoPropPage::dialogUnitsToPixels(CLumoPropPage::kWidthDialogUnits,
                                                           CLumoPropPage::kHeightDialogUnits, dialog.font()));
    platform::presenter::showDialog(dialog);
}

// ---- persistence ----

void CLumoCtrl::DoPropExchange(PropertyExchange& px)
{
    // The chain of && is there for its short circuit, so the order of the properties is also the
    // order in which a failure cuts them off. A new property belongs in the chain with the same
    // default the constructor assigns.
    std::uint32_t version = kPropertyVersion;
    px.exchangeVersion(version, kPropertyVersion);
    // Each step returns false once the exchange has failed; the properties
    // after a bad one keep their values.
    px.exchange("Visible", visible_, true) && px.exchange("Stretch", stretch_, false)
        && px.exchange("Timeout", timeout_, kDefaultTimeout) && px.exchange("UpsideDown", upsideDown_, false)
        && px.exchange("LocalFrameRate", localFrameRate_, 0)
        && px.exchange("RemoteIPAddress", remoteIPAddress_, std::string_view{})
        && px.exchange("CameraPort", cameraPort_, kDefaultCameraPort)
        && px.exchange("RtspPort", rtspPort_, kDefaultRtspPort)
        && px.exchange("RtpRecvPort", rtpRecvPort_, kDefaultRtpRecvPort);
    // Loading writes to the members directly, past SetStretch and its repaint, so the redraw is
    // requested here; saving changes nothing visible.
    if (px.isLoading())
        repaint();
}

// Resets by loading from a bag without entries, so the default given to each exchange is the value
// to take, for instance false for Stretch. As in any load, a repaint follows.
void CLumoCtrl::OnResetState()
{
    PropertyBag empty;
    PropertyExchange px(empty, PropertyExchange::Mode::Load);
    DoPropExchange(px);
}

// ---- drawing ----

QSize CLumoCtrl::pictureSizeForFrameWidth(int frameWidth)
{
    // Maps the camera's frame width to a 4:3 display size: 704 is shown as 640 x 480 and 176 as
    // 160 x 120. Widths not listed, including 320 and a width not yet known, give 320 x 240.
    switch (frameWidth) {
    case 640:
    case 704:
        return {640, 480};
    case 352:
        return {320, 240};
    case 160:
    case 176:
        return {160, 120};
    default:
        return {320, 240};
    }
}

// Paints the first of three that applies: the plain face without a camera, a shown file, or the
// live picture. The live picture is composed off screen at its display size and then stretched or
// cropped into bounds.
void CLumoCtrl::OnDraw(QPainter& painter, const QRect& bounds)
{
    const QColor face = buttonFace(widget());
    if (!camera_) {
        painter.fillRect(bounds, face);
        return;
    }
    if (DrawPlaybackPicture(painter, bounds))
        return;

    const QSize size = pictureSizeForFrameWidth(camera_->frameWidth());
    // The off-screen image is kept between paints and replaced only when the display size changes,
    // which spares an allocation for each frame.
    if (drawPicture_.size() != size)
        drawPicture_ = QImage(size, QImage::Format_RGB32);
    QImage& picture = drawPicture_;
    // QImage is null when its memory could not be allocated, and a painter cannot be opened on it;
    // this paint is then skipped.
    if (picture.isNull())
        return;
    {
        // The canvas may be smaller than the shown picture size (a frame of
        // another size is copied 1 to 1): what it does not cover is blank.
        picture.fill(QColor(CLumoCamera::kBlankGrey, CLumoCamera::kBlankGrey, CLumoCamera::kBlankGrey));
        // This painter must end before the picture is drawn to the widget, which the closing brace
        // of the block ensures.
        QPainter offscreen(&picture);
        camera_->DrawImage(offscreen, picture.rect());
        if (recordPlay_ && recordPlay_->recording()) {
            const QString text = QStringLiteral("REC");
            const QFontMetrics metrics = offscreen.fontMetrics();
            const int textWidth = metrics.horizontalAdvance(text);
            offscreen.setBackgroundMode(Qt::TransparentMode);
            offscreen.setPen(QColor(255, 0, 0));
            // The mark sits flush with the right edge: with a 640 wide picture and text 30 pixels
            // wide, it starts at x = 610. Being part of the off-screen picture, it is scaled or
            // cropped along with it.
            offscreen.drawText(QRect(size.width() - textWidth, 0, textWidth, metrics.height()),
                               Qt::AlignRight | Qt::AlignTop, text);
        }
    }

    if (stretch_) {
        // Nearest-neighbour scaling, as a colour-on-colour stretch does.
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(bounds, picture);
        painter.restore();
        return;
    }
    // The two strips cover what the picture leaves free, without overlapping. For bounds of 800 x
    // 600 and a picture of 640 x 480, the right strip is 160 x 600 and the lower one 640 x 120.
    if (bounds.width() > size.width())
        painter.fillRect(QRect(bounds.left() + size.width(), bounds.top(), bounds.width() - size.width(),
                               bounds.height()),
                         face);
    if (bounds.height() > size.height())
        painter.fillRect(QRect(bounds.left(), bounds.top() + size.height(), std::min(bounds.width(), size.width()),
                               bounds.height() - size.height()),
                         face);
    // Source and target have the same size, so bounds smaller than the picture show its upper left
    // part unscaled.
    painter.drawImage(bounds.topLeft(), picture,
                      QRect(0, 0, std::min(bounds.width(), size.width()), std::min(bounds.height(), size.height())));
}

// ---- tables ----

namespace {

// Fixes the control type once, so that the table entries below can pass plain lambdas taking a
// CLumoCtrl reference.
template <typename Get>
platform::automation::Invoker getter(Get get)
{
    return platform::automation::propertyGetter<CLumoCtrl>(std::move(get));
}

template <typename Put>
platform::automation::Invoker putter(Put put)
{
    return platform::automation::propertyPutter<CLumoCtrl>(std::move(put));
}

}  // namespace

// The table is built at the first call and shared by all controls in the process. Its lambdas
// therefore take the control as a parameter; one that captured this would tie every instance to
// the first.
const DispatchTable& CLumoCtrl::dispatchTable() const
{
    static const DispatchTable table = [] {
        DispatchTable t;
        t.addProperty(kDispidVisible, "Visible", VarType::Bool, getter([](CLumoCtrl& c) { return c.GetVisible(); }),
                      putter([](CLumoCtrl& c, const Variant& v) { c.SetVisible(v.asBool()); }));
        t.addProperty(kDispidStretch, "Stretch", VarType::Bool, getter([](CLumoCtrl& c) { return c.GetStretch(); }),
                      putter([](CLumoCtrl& c, const Variant& v) { c.SetStretch(v.asBool()); }));
        t.addProperty(kDispidTimeout, "Timeout", VarType::I4, getter([](CLumoCtrl& c) { return c.GetTimeout(); }),
                      putter([](CLumoCtrl& c, const Variant& v) { c.SetTimeout(v.asI4()); }));
        t.addProperty(kDispidUpsideDown, "UpsideDown", VarType::Bool,
                      getter([](CLumoCtrl& c) { return c.GetUpsideDown(); }),
                      putter([](CLumoCtrl& c, const Variant& v) { c.SetUpsideDown(v.asBool()); }));
        t.addProperty(kDispidLocalFrameRate, "LocalFrameRate", VarType::I4,
                      getter([](CLumoCtrl& c) { return c.GetLocalFrameRate(); }),
                      putter([](CLumoCtrl& c, const Variant& v) { c.SetLocalFrameRate(v.asI4()); }));
        t.addProperty(kDispidCameraPort, "CameraPort", VarType::I4,
                      getter([](CLumoCtrl& c) { return c.GetCameraPort(); }),
                      putter([](CLumoCtrl& c, const Variant& v) { c.SetCameraPort(v.asI4()); }));
        t.addProperty(kDispidRemoteIPAddress, "RemoteIPAddress", VarType::String,
                      getter([](CLumoCtrl& c) { return c.GetRemoteIPAddress(); }),
                      putter([](CLumoCtrl& c, const Variant& v) { c.SetRemoteIPAddress(v.asString()); }));
        // Write-only: reading gives the get-not-supported error.
        t.addProperty(kDispidPassword, "Password", VarType::String, nullptr,
                      putter([](CLumoCtrl& c, const Variant& v) { c.SetPassword(v.asString()); }));
        t.addProperty(kDispidRtspPort, "RtspPort", VarType::I4, getter([](CLumoCtrl& c) { return c.GetRtspPort(); }),
                      putter([](CLumoCtrl& c, const Variant& v) { c.SetRtspPort(v.asI4()); }));
        t.addProperty(kDispidRtpRecvPort, "RtpRecvPort", VarType::I4,
                      getter([](CLumoCtrl& c) { return c.GetRtpRecvPort(); }),
                      putter([](CLumoCtrl& c, const Variant& v) { c.SetRtpRecvPort(v.asI4()); }));
        t.addMethod(kDispidAboutBox, "AboutBox", {}, VarType::Empty, bindTo<CLumoCtrl>([](CLumoCtrl& c, Args) {
                        c.AboutBox();
                        return Variant();
                    }));
        // The camera methods are added before the table is returned and becomes const; nothing can
        // be added afterwards.
        addCameraMethods(t);
        return t;
    }();
    return table;
}

// Like the dispatch table, this one is built once and shared. The names are the keys fireEventOf
// searches with, so they must equal the signal names exactly, and the parameters must stand in the
// order in which the signals pass them.
const EventTable& CLumoCtrl::eventTable() const
{
    static const EventTable table = [] {
        EventTable t;
        auto i2 = [](const char* name) { return Param{name, VarType::I2}; };
        auto i4 = [](const char* name) { return Param{name, VarType::I4}; };
        t.add({kEventConnectionLost, "ConnectionLost", {}});
        t.add({kEventNewImage, "NewImage", {}});
        t.add({kEventAlarm, "Alarm", {Param{"IPAddress", VarType::String}, i2("AlarmType")}});
        t.add({kEventMpegMode, "MpegMode", {}});
        t.add({kEventChangeFrameSize, "ChangeFrameSize", {i2("Width"), i2("Height")}});
        t.add({kEventChangeQuality, "ChangeQuality", {i2("Quality")}});
        t.add({kEventChangeUpsideDown, "ChangeUpsideDown", {i2("UpsideDown")}});
        t.add({kEventChangeMotorMoving, "ChangeMotorMoving", {i2("MotorMoving")}});
        t.add({kEventChangePanTilt, "ChangePanTilt", {i2("Pan"), i2("Tilt")}});
        t.add({kEventChangePanLimit, "ChangePanLimit", {i2("PanLimit")}});
        t.add({kEventChangeTiltLimit, "ChangeTiltLimit", {i2("TiltLimit")}});
        t.add({kEventChangeZoomPosition, "ChangeZoomPosition", {i2("ZoomPosition")}});
        t.add({kEventChangeInitialMoving, "ChangeInitialMoving", {i2("InitialMoving")}});
        t.add({kEventStopRec, "StopRec", {i4("ErrorCode"), i4("MoreInfo")}});
        t.add({kEventEndDownloading, "EndDownloading", {i2("ErrorCode")}});
        t.add({kEventChangeMotionDetection, "ChangeMotionDetection", {i2("Enabled")}});
        t.add({kEventClick, "Click", {}});
        t.add({kEventDblClick, "DblClick", {}});
        // The three mouse events share one parameter list, with the button and shift state as
        // 16-bit and the coordinates as 32-bit values.
        const std::vector<Param> mouse{i2("Button"), i2("Shift"), i4("x"), i4("y")};
        t.add({kEventMouseDown, "MouseDown", mouse});
        t.add({kEventMouseMove, "MouseMove", mouse});
        t.add({kEventMouseUp, "MouseUp", mouse});
        return t;
    }();
    return table;
}

}  // namespace lumo
