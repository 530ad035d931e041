/*
 * Connects the control's properties, methods and events to the objects that do the streaming: a
 * command channel, an RTSP client, a data receiver, a video graph and the recording and playback
 * engine. The constructor sets them up and puts handlers on a message target whose id the client,
 * receiver and recorder are given; the destructor takes them apart. Hosts reach the setters
 * through a static dispatch table; a setter stores its value, marks the control modified and in
 * many cases announces the change. Loading a stored state bypasses the setters and passes timeout
 * and zoom on itself.
 */
#include "stream/control/quimbrel_ctrl.h"

#include "platform/paths/paths.h"
#include "platform/presenter/presenter.h"
#include "stream/control/viewer_panel_widget.h"

#include <QDebug>
#include <QDialog>
#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <strings.h>
#include <system_error>

namespace stream::control {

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

// Strips spaces and tabs from both ends; a line break counts as text. For a tab, a space, "554"
// and a space, first is 2 and last is 4, so three characters from index 2 remain.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    // Blank or empty text must leave here, because substr with npos as its start would throw.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The decimal value of a port text as the property setters read it (the
// leading digits; 0 when there are none).
long decimalValue(const std::string& text)
{
    // Callers only ask whether the result is zero. Text after the digits is ignored, so "554x"
    // counts as 554, and a number too large is clamped by strtol and still counts as non-zero.
    return std::strtol(text.c_str(), nullptr, 10);
}

bool inRange(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return value >= low && value <= high;
}

}  // namespace

// graph_ takes its sink from debugLog_, and members are initialised in the order the class
// declares them, so debugLog_ has to be declared before graph_.
CQuimbrelCtrl::CQuimbrelCtrl()
    : graph_(debugLog_.sink())
{
    panel_ = new ViewerPanelWidget;
    setWidget(panel_);
    panel_->setWindowSize(windowSize_);

    // The tag comes first because the command channel and the RTSP client are both built with it.
    makeInstanceTag();
    settings_.load();
    setUpDebugLog();
    channel_ = std::make_unique<lumo::CameraCommands>(lumo::ChannelKind::StreamingControl, instanceTag_);
    rtspClient_ = std::make_unique<lumo::CameraRtspClient>(lumo::RtspDialect::StreamingControl, instanceTag_);
    rtspClient_->AddClient(target_.id());
    receiver_ = std::make_unique<camera::CameraDataReceiver>();
    receiver_->AddClient(target_.id());

    graph_.initialise(panel_->videoHost(), static_cast<int>(settings_.startRtpWait));
    setUpViewer();
    recordPlay_ = std::make_unique<lumo::recordplay::RecordPlayMethods>(
        lumo::recfile::Kind::Mpeg4, kMsgRecordingStopped, kMsgRecordingWarning, target_.id());
    // A recording that was never closed (zero times in its header) is not
    // played, named or listed: InitPlayRec gives 4 for it.
    recordPlay_->playbackEngine().setNamedFilesMustBeFinished(true);

    target_.setHandler(camera::kMsgGovReady,
                       [this](platform::WParam w, platform::LParam l) { return OnFrameData(w, l); });
    target_.setHandler(camera::kMsgNoData, [this](platform::WParam w, platform::LParam l) { return OnNoData(w, l); });
    target_.setHandler(kMsgRecordingStopped,
                       [this](platform::WParam w, platform::LParam l) { return OnRecordingStopped(w, l); });
    target_.setHandler(kMsgRecordingWarning, [](platform::WParam, platform::LParam) -> platform::LParam { return 0; });
    target_.setTimerHandler([this](unsigned timerId) { OnTimer(timerId); });

    if (!channel_->lockName().empty()) {
        readyState_ = 4;
        raiseEvent(&CQuimbrelCtrl::ReadyStateChange);
    }
}

void CQuimbrelCtrl::AboutBox()
{
    QDialog dialog(widget());
    dialog.setObjectName(QStringLiteral("AboutBox"));
    dialog.setWindowTitle(QStringLiteral("About LumoStream"));
    platform::presenter::showDialog(dialog);
}

// The order matters: what delivers work stops before what it works on is destroyed. The graph was
// given the panel's video host in the constructor, so it is released before the panel is deleted.
CQuimbrelCtrl::~CQuimbrelCtrl()
{
    target_.killTimer(kKeepAliveTimerId);
    OnClose();
    // The receive thread ends before its socket and buffers go.
    if (receiver_) {
        receiver_->RemoveClient(target_.id());
        receiver_->CloseReceiveSocket();
    }
    // An open recording gets its finished header; an open play file closes.
    recordPlay_.reset();
    graph_.release(true);
    // This is the panel from the constructor; panel_ points to freed memory from here on, so
    // nothing below may use it.
    delete widget();
    if (channel_)
        channel_->DisconnectCamera();
    if (!tempFilePath_.empty()) {
        // The error_code overload does not report a failed delete by throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove(tempFilePath_, ignored);
    }
}

void CQuimbrelCtrl::makeInstanceTag()
{
    // The file is made for its name alone. Its descriptor is closed at once, but the file stays on
    // disk until the destructor removes it, which keeps the name taken while the control lives.
    if (auto file = platform::paths::makeTempFile("KDM")) {
        ::close(file->fd);
        instanceTag_ = file->path.filename().string();
        tempFilePath_ = file->path;
    }
    // Without a temporary file the tag comes from the clock and tempFilePath_ stays empty, so
    // nothing is removed later. The buffer suffices: 3 letters, up to 20 characters for a long
    // long and the terminator make 24.
    if (instanceTag_.empty()) {
        char text[32];
        std::snprintf(text, sizeof text, "KDM%lld",
                      static_cast<long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
        instanceTag_ = text;
    }
}

// The signal carries the id without the value, so setters store first and a listener can read the
// property back.
void CQuimbrelCtrl::notifyChanged(std::int32_t dispid)
{
    emit propertyChanged(dispid);
}

// ---- properties ----

std::string CQuimbrelCtrl::GetServerIpAddress() const
{
    // The fallback is applied on reading and not stored: the member stays empty, is saved as
    // empty, and follows the settings' default later.
    return serverIpAddress_.empty() ? settings_.defaultServerAddress : serverIpAddress_;
}

void CQuimbrelCtrl::SetServerIpAddress(const std::string& value)
{
    serverIpAddress_ = trimmed(value);
    markModified();
    notifyChanged(kDispidServerIpAddress);
}

std::string CQuimbrelCtrl::GetServerRtspPort() const
{
    return serverRtspPort_.empty() ? settings_.defaultServerRtspPort : serverRtspPort_;
}

void CQuimbrelCtrl::SetServerRtspPort(const std::string& value)
{
    const std::string text = trimmed(value);
    // Text that reads as 0 leaves the port alone: after "8554", setting "abc" or blank text still
    // gives "8554". The modified mark and the notification follow in both cases.
    if (decimalValue(text) != 0)
        serverRtspPort_ = text;
    markModified();
    notifyChanged(kDispidServerRtspPort);
}

namespace {

// A client port text: kept when its value is non-zero or it is "0", else
// "default".
std::string clientPortText(const std::string& value)
{
    const std::string text = trimmed(value);
    // The text test separates a real "0" from text with no number, as both give 0: "0" stays,
    // while "abc", blank text and also "00" become "default".
    if (decimalValue(text) != 0 || ::strcasecmp(text.c_str(), "0") == 0)
        return text;
    return "default";
}

}  // namespace

void CQuimbrelCtrl::SetClientRtspPort(const std::string& value)
{
    clientRtspPort_ = clientPortText(value);
    markModified();
    notifyChanged(kDispidClientRtspPort);
}

void CQuimbrelCtrl::SetClientRtpPort(const std::string& value)
{
    clientRtpPort_ = clientPortText(value);
    markModified();
    notifyChanged(kDispidClientRtpPort);
}

void CQuimbrelCtrl::SetWindowSize(std::int32_t value)
{
    // A repeated value also stops here, so setting the same size twice causes no second
    // notification or new layout.
    if (!inRange(value, 0, 3) || value == windowSize_)
        return;
    windowSize_ = value;
    markModified();
    notifyChanged(kDispidWindowSize);
    if (panel_) {
        panel_->setWindowSize(value);
        panel_->update();
        graph_.placeVideoWindow();
    }
}

void CQuimbrelCtrl::SetZoom(std::int32_t value)
{
    if (!inRange(value, 0, 5))
        return;
    zoom_ = value;
    markModified();
    notifyChanged(kDispidZoom);
    applyZoom();
    if (widget())
        widget()->update();
}

void CQuimbrelCtrl::applyZoom()
{
    // 0 takes the settings' default zoom; then half, real, double, fit and
    // custom.
    static constexpr int kRates[] = {0, 50, 100, 200, graph::kFitToWindow, graph::kCustom};
    // Example: zoom_ 0 with a default of 4 gives kFitToWindow, while zoom_ 3 gives 200 whatever
    // the settings say.
    const std::int32_t zoom = zoom_ == 0 ? settings_.defaultZoom : zoom_;
    // A default zoom from the settings and a zoom_ loaded by DoPropExchange have not passed the
    // setter's check, so the index is tested before use. A default of 0 or 9 leaves the graph's
    // rate as it was.
    if (inRange(zoom, 1, 5))
        graph_.setZoomRate(kRates[zoom]);
}

void CQuimbrelCtrl::SetAutoPlay(std::int32_t value)
{
    if (!inRange(value, 0, 3))
        return;
    autoPlay_ = value;
    markModified();
    notifyChanged(kDispidAutoPlay);
}

void CQuimbrelCtrl::SetFolderPath(const std::string& value)
{
    folderPath_ = trimmed(value);
    markModified();
    notifyChanged(kDispidFolderPath);
}

void CQuimbrelCtrl::SetClientHttpPort(const std::string& value)
{
    const std::string text = trimmed(value);
    // Here "0" also becomes "default", which differs from the RTSP and RTP client ports.
    clientHttpPort_ = decimalValue(text) != 0 ? text : "default";
    markModified();
    notifyChanged(kDispidClientHttpPort);
}

void CQuimbrelCtrl::SetMaxConnectCount(std::int32_t value)
{
    if (!inRange(value, 0, 10))
        return;
    maxConnectCount_ = value;
    markModified();
    notifyChanged(kDispidMaxConnectCount);
}

void CQuimbrelCtrl::SetTimeout(std::int32_t value)
{
    timeout_ = value;
    // The RTSP reply and the receiver share one timeout. DoPropExchange repeats these two calls,
    // because a load sets timeout_ without coming here.
    rtspClient_->SetReplyTimeout(value);
    receiver_->setTimeout(value);
    markModified();
}

void CQuimbrelCtrl::SetCameraPort(std::int32_t value)
{
    cameraPort_ = value;
    markModified();
}

void CQuimbrelCtrl::SetRtspPort(std::int32_t value)
{
    rtspPort_ = value;
    markModified();
}

void CQuimbrelCtrl::SetRtpRecvPort(std::int32_t value)
{
    rtpRecvPort_ = value;
    markModified();
}

void CQuimbrelCtrl::SetRemoteIPAddress(const std::string& value)
{
    remoteIPAddress_ = value;
    markModified();
}

void CQuimbrelCtrl::SetPassword(const std::string& value)
{
    // The password is passed to the channel and the RTSP client and kept in no member here;
    // DoPropExchange does not store it, so a reloaded control needs it set again.
    channel_->SetPasswordField(value);
    rtspClient_->UpdateCredentials(value);
    markModified();
}

void CQuimbrelCtrl::SetOwnerHandle(std::int32_t value)
{
    ownerHandle_ = value;
    markModified();
}

void CQuimbrelCtrl::SetTimeStampStyle(std::int32_t value)
{
    timeStampStyle_ = value;
    markModified();
}

// ---- persistence ----

void CQuimbrelCtrl::DoPropExchange(PropertyExchange& px)
{
    // The same calls serve loading and saving, with the mode in px deciding the direction and the
    // last argument being the default. Values go straight into the members, so no setter's range
    // check or change notification runs.
    std::uint32_t version = kPropertyVersion;
    px.exchangeVersion(version, kPropertyVersion);
    px.exchange("ServerIpAddress", serverIpAddress_, "");
    px.exchange("ServerRtspPort", serverRtspPort_, "");
    px.exchange("ClientRtspPort", clientRtspPort_, "default");
    px.exchange("ClientRtpPort", clientRtpPort_, "default");
    px.exchange("ClientHttpPort", clientHttpPort_, "default");
    px.exchange("MaxConnectCount", maxConnectCount_, 0);
    px.exchange("Zoom", zoom_, 0);
    px.exchange("FolderPath", folderPath_, "default");
    px.exchange("AutoPlay", autoPlay_, 1);
    px.exchange("WindowSize", windowSize_, 0);
    // The rectangles are kept for the stored form only; nothing reads them.
    std::int32_t unusedRect = -1;
    for (const char* name : {"SrcRectX", "SrcRectY", "SrcRectWdth", "SrcRectHeight", "DestRectX", "DestRectY",
                             "DestRectWdth", "DestRectHeight"}) {
        unusedRect = -1;
        px.exchange(name, unusedRect, -1);
    }
    px.exchange("Timeout", timeout_, kDefaultTimeout);
    px.exchange("CameraPort", cameraPort_, kDefaultCameraPort);
    px.exchange("RemoteIPAddress", remoteIPAddress_, "");
    px.exchange("RtspPort", rtspPort_, kDefaultRtspPort);
    px.exchange("RtpRecvPort", rtpRecvPort_, kDefaultRtpRecvPort);
    px.exchange("OwnerHandle", ownerHandle_, 0);
    px.exchange("TimeStampStyle", timeStampStyle_, 0);
    // A load has replaced timeout_ and zoom_ behind the setters, so the objects that work with
    // them are told here.
    if (px.isLoading()) {
        rtspClient_->SetReplyTimeout(timeout_);
        receiver_->setTimeout(timeout_);
        applyZoom();
    }
}

void CQuimbrelCtrl::OnResetState()
{
    // Loading from an empty bag finds no names, so the members take the defaults given in
    // DoPropExchange: AutoPlay becomes 1, Zoom 0 and the client ports "default".
    PropertyBag empty;
    PropertyExchange px(empty, PropertyExchange::Mode::Load);
    DoPropExchange(px);
}

// ---- events ----

void CQuimbrelCtrl::fireEventOf(const QMetaMethod& signal, std::vector<Variant> args)
{
    // The name joins a Qt signal to its event: ReadyStateChange finds the entry of the same name.
    // Renaming one without the other means an error is logged and the event is not fired.
    const platform::automation::EventInfo* event = eventTable().find(std::string_view(signal.name().constData()));
    if (!event) {
        qCritical("LumoStream: signal %s has no event of its name", signal.name().constData());
        return;
    }
    fireEvent(event->dispid, std::move(args));
}

// ---- tables ----

namespace {

template <typename Get>
platform::automation::Invoker getter(Get get)
{
    return platform::automation::propertyGetter<CQuimbrelCtrl>(std::move(get));
}

template <typename Put>
platform::automation::Invoker putter(Put put)
{
    return platform::automation::propertyPutter<CQuimbrelCtrl>(std::move(put));
}

}  // namespace

const DispatchTable& CQuimbrelCtrl::dispatchTable() const
{
    // The lambda runs once, on the first call, and all instances share the table. Its entries
    // therefore capture member function pointers and not this; the control is passed in on each
    // invoke.
    static const DispatchTable table = [] {
        DispatchTable t;
        using C = CQuimbrelCtrl;
        auto text = [&t](std::int32_t dispid, const char* name, std::string (C::*get)() const,
                         void (C::*set)(const std::string&)) {
            t.addProperty(dispid, name, VarType::String, getter([get](C& c) { return (c.*get)(); }),
                          putter([set](C& c, const Variant& v) { (c.*set)(v.asString()); }));
        };
        auto number = [&t](std::int32_t dispid, const char* name, std::int32_t (C::*get)() const,
                           void (C::*set)(std::int32_t)) {
            t.addProperty(dispid, name, VarType::I4, getter([get](C& c) { return (c.*get)(); }),
                          putter([set](C& c, const Variant& v) { (c.*set)(v.asI4()); }));
        };
        text(kDispidServerIpAddress, "ServerIpAddress", &C::GetServerIpAddress, &C::SetServerIpAddress);
        text(kDispidServerRtspPort, "ServerRtspPort", &C::GetServerRtspPort, &C::SetServerRtspPort);
        text(kDispidClientRtspPort, "ClientRtspPort", &C::GetClientRtspPort, &C::SetClientRtspPort);
        text(kDispidClientRtpPort, "ClientRtpPort", &C::GetClientRtpPort, &C::SetClientRtpPort);
        number(kDispidWindowSize, "WindowSize", &C::GetWindowSize, &C::SetWindowSize);
        number(kDispidZoom, "Zoom", &C::GetZoom, &C::SetZoom);
        // The eight rectangle properties: -1 to read, writing does nothing.
        const char* rectangles[] = {"SrcRectX",  "SrcRectY",  "SrcRectWidth", "SrcRectHeight",
                                    "DestRectX", "DestRectY", "DestRectWidth", "DestRectHeight"};
        // The ids are computed, so the eight constants must follow one another in the order of the
        // names: i = 4 gives kDispidSrcRectX + 4 for DestRectX.
        for (std::int32_t i = 0; i < 8; ++i)
            t.addProperty(kDispidSrcRectX + i, rectangles[i], VarType::I4,
                          getter([](C&) { return std::int32_t{-1}; }), putter([](C&, const Variant&) {}));
        number(kDispidAutoPlay, "AutoPlay", &C::GetAutoPlay, &C::SetAutoPlay);
        text(kDispidFolderPath, "FolderPath", &C::GetFolderPath, &C::SetFolderPath);
        text(kDispidClientHttpPort, "ClientHttpPort", &C::GetClientHttpPort, &C::SetClientHttpPort);
        number(kDispidMaxConnectCount, "MaxConnectCount", &C::GetMaxConnectCount, &C::SetMaxConnectCount);
        auto switchMethod = [&t](std::int32_t dispid, const char* name, const char* param, bool (C::*method)(bool)) {
            t.addMethod(dispid, name, {Param{param, VarType::Bool}}, VarType::Bool,
                        bindTo<C>([method](C& c, Args args) { return Variant((c.*method)(args[0].asBool())); }));
        };
        switchMethod(kDispidSetMute, "SetMute", "bMute", &C::SetMute);
        switchMethod(kDispidSetTriggerCapture, "SetTriggerCapture", "bON", &C::SetTriggerCapture);
        switchMethod(kDispidSetTriggerCast, "SetTriggerCast", "bON", &C::SetTriggerCast);
        switchMethod(kDispidSetCast, "SetCast", "bON", &C::SetCast);
        switchMethod(kDispidSetPauseCast, "SetPauseCast", "bON", &C::SetPauseCast);
        switchMethod(kDispidSetView, "SetView", "bON", &C::SetView);
        switchMethod(kDispidSetCapture, "SetCapture", "bON", &C::SetCapture);
        t.addMethod(kDispidGetButtonState, "GetButtonState", {}, VarType::I4,
                    bindTo<C>([](C& c, Args) { return Variant(c.GetButtonState()); }));
        t.addMethod(kDispidGetPacketLossRate, "GetPacketLossRate", {}, VarType::I4,
                    bindTo<C>([](C& c, Args) { return Variant(c.GetPacketLossRate()); }));
        number(kDispidTimeout, "Timeout", &C::GetTimeout, &C::SetTimeout);
        number(kDispidCameraPort, "CameraPort", &C::GetCameraPort, &C::SetCameraPort);
        number(kDispidRtspPort, "RtspPort", &C::GetRtspPort, &C::SetRtspPort);
        number(kDispidRtpRecvPort, "RtpRecvPort", &C::GetRtpRecvPort, &C::SetRtpRecvPort);
        text(kDispidRemoteIPAddress, "RemoteIPAddress", &C::GetRemoteIPAddress,
             &C::SetRemoteIPAddress);
        // Write-only: reading gives the get-not-supported error.
        t.addProperty(kDispidPassword, "Password", VarType::String, nullptr,
                      putter([](C& c, const Variant& v) { c.SetPassword(v.asString()); }));
        t.addMethod(kDispidStartStreaming, "StartStreaming", {}, VarType::I2,
                    bindTo<C>([](C& c, Args) { return Variant(c.StartStreaming()); }));
        t.addMethod(kDispidStopStreaming, "StopStreaming", {}, VarType::I2,
                    bindTo<C>([](C& c, Args) { return Variant(c.StopStreaming()); }));
        number(kDispidOwnerHandle, "OwnerHandle", &C::GetOwnerHandle, &C::SetOwnerHandle);
        number(kDispidTimeStampStyle, "TimeStampStyle", &C::GetTimeStampStyle, &C::SetTimeStampStyle);
        addRecordingMethods(t);
        t.addProperty(kDispidReadyState, "ReadyState", VarType::I4, getter([](C& c) { return c.GetReadyState(); }),
                      nullptr);
        t.addMethod(kDispidAboutBox, "AboutBox", {}, VarType::Empty, bindTo<C>([](C& c, Args) {
                        c.AboutBox();
                        return Variant();
                    }));
        return t;
    }();
    return table;
}

const EventTable& CQuimbrelCtrl::eventTable() const
{
    // Entry names must equal the signal names, as fireEventOf searches by them, and arguments must
    // come in the order declared here, such as Width before Height.
    static const EventTable table = [] {
        EventTable t;
        t.add({kEventEndStreaming, "EndStreaming", {Param{"ErrorCode", VarType::I2}}});
        t.add({kEventChangeFrameSize, "ChangeFrameSize",
               {Param{"Width", VarType::I2}, Param{"Height", VarType::I2}}});
        t.add({kEventStopRec, "StopRec", {Param{"ErrorCode", VarType::I4}, Param{"MoreInfo", VarType::I4}}});
        t.add({kEventReadyStateChange, "ReadyStateChange", {}});
        return t;
    }();
    return table;
}

}  // namespace stream::control
