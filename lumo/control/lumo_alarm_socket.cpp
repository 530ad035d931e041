// The camera control's alarm socket: opened with the control, read on the
// GUI thread when it has datagrams, and the registration of its port with
// the camera.

#include "lumo/control/lumo_ctrl.h"

namespace lumo {

using platform::LParam;
using platform::WParam;

void CLumoCtrl::OpenAlarmSocket()
{
    if (!alarmSocket_.open())
        return;  // the control lives on without alarms; registering gives 5
    // Readability reaches the message table as WM_USER+400, as the socket
    // once notified the control's window.
    alarmNotifier_ = std::make_unique<platform::net::ReadNotifier>(alarmSocket_.fd(), [this] {
        target_.send(kMsgAlarmSocket, static_cast<WParam>(alarmSocket_.fd()), 0);
    });
}

void CLumoCtrl::CloseAlarmSocket()
{
    // The notifier goes before its descriptor.
    alarmNotifier_.reset();
    alarmSocket_.close();
}

LParam CLumoCtrl::OnAlarmDatagram(WParam, LParam)
{
    reportWaitingAlarms();
    return 0;
}

void CLumoCtrl::reportWaitingAlarms()
{
    alarmSocket_.receiveWaiting([this](const AlarmDatagram& alarm) {
        raiseEvent(&CLumoCtrl::Alarm, QString::fromStdString(alarm.cameraAddressText()), alarm.alarmType);
    });
}

std::int16_t CLumoCtrl::registerAlarms(bool registering)
{
    if (!camera_ || !alarmSocket_.isOpen() || alarmSocket_.port() == 0)
        return kStatusFailed;
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        const int type = camera.GetCameraType();
        if (type != 3 && type != 11 && type != 13 && type != 20)
            return kStatusNotSupported;
        const std::uint16_t port = alarmSocket_.port();
        const int result = registering ? camera.scmd_alarm_register(port) : camera.scmd_alarm_deregister(port);
        const std::uint32_t cameraAddress = camera.cameraEndpoint().address;
        if (result == 0) {
            if (registering) {
                alarmSocket_.allowCamera(cameraAddress);
            } else {
                // Alarms the camera sent before it took the deregistration
                // may wait on the socket, unread while this call waited for
                // the reply: they are still the camera's alarms.
                reportWaitingAlarms();
                alarmSocket_.forgetCamera(cameraAddress);
            }
        }
        return mapCommandResult(
            result, {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusAlarmResult2}, {3, kStatusCameraFailure}});
    });
}

std::int16_t CLumoCtrl::AlarmRegister()
{
    return registerAlarms(true);
}

std::int16_t CLumoCtrl::AlarmDeregister()
{
    return registerAlarms(false);
}

}  // namespace lumo
