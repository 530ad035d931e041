// The camera control's serial control port methods.

#include "lumo/control/lumo_ctrl.h"

namespace lumo {

namespace {

// Shared by SetControlPortMode and GetControlPortMode, whose commands use the same result words. A
// result not listed in the table is left to mapCommandResult.
std::int16_t mapPortMode(int result)
{
    return mapCommandResult(result, {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusCameraFailure}});
}

constexpr std::uint32_t kSpeedUnit = 100;  // the camera keeps the speed in hundreds

}  // namespace

std::int16_t CLumoCtrl::SetControlPortConfig(std::int16_t PortNo, std::int16_t DeviceType,
                                             const PortRecord& PortSetting)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // The speed is changed in a copy, because the caller's record is const and keeps its speed
        // in full units.
        PortRecord sent = PortSetting;
        // A speed of 9600 goes out as 96. The division is an integer one, so a remainder below 100
        // is dropped.
        sent.speed = PortSetting.speed / kSpeedUnit;
        // Words 2 and 3 both blame a parameter here, and the camera's own failure is word 4.
        // GetControlPortConfig has that failure at word 3, so the two tables cannot be merged.
        return mapCommandResult(
            camera.cl_set_port_config(static_cast<std::uint16_t>(PortNo), static_cast<std::uint16_t>(DeviceType), sent),
            {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusBadParameter}, {3, kStatusBadParameter},
             {4, kStatusCameraFailure}});
    });
}

std::int16_t CLumoCtrl::GetControlPortConfig(std::int16_t PortNo, std::int16_t& DeviceType, PortRecord& PortSetting)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        std::uint16_t type = 0;
        // Starts from the caller's record, so that a field the query does not fill keeps the
        // caller's value when the record is copied back.
        PortRecord record = PortSetting;
        const int result = camera.cl_get_port_config(static_cast<std::uint16_t>(PortNo), &type, &record);
        // The device type and the record are handed over together and only on success, so the
        // caller never sees one without the other.
        if (result == 0) {
            DeviceType = static_cast<std::int16_t>(type);
            PortSetting = record;
        }
        return mapCommandResult(
            result, {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusBadParameter}, {3, kStatusCameraFailure}});
    });
}

std::int16_t CLumoCtrl::SetControlPortMode(std::int16_t Command, std::int16_t PortNo1, std::int16_t PortNo2)
{
    // The three numbers are passed on without a range check of their own; a refusal comes back
    // through mapPortMode.
    return withCameraChannel([&](CLumoCamera& camera) {
        return mapPortMode(camera.cl_set_port_mode(static_cast<std::uint16_t>(Command),
                                                   static_cast<std::uint16_t>(PortNo1),
                                                   static_cast<std::uint16_t>(PortNo2)));
    });
}

std::int16_t CLumoCtrl::GetControlPortMode(std::int16_t PortNo, std::int16_t& PortStatus)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        std::uint16_t mode = 0;
        const int result = camera.cl_get_port_mode(static_cast<std::uint16_t>(PortNo), &mode);
        // PortStatus is written only on success and otherwise keeps the caller's value.
        if (result == 0)
            PortStatus = static_cast<std::int16_t>(mode);
        return mapPortMode(result);
    });
}

// Sends the first SendCommandSize bytes of SendCommand and lets the camera object write the answer
// straight into AckCommand. AckCommandSize is purely an output: the room for the answer is given
// by the span's own size.
std::int16_t CLumoCtrl::PassThroughCommand(std::int16_t PortNo, std::int16_t NoOfCommand,
                                           std::span<const std::uint8_t> SendCommand, std::int16_t SendCommandSize,
                                           std::span<std::uint8_t> AckCommand, std::int16_t& AckCommandSize,
                                           std::int32_t Timeout)
{
    // The size must fit the span because first() below requires it. Zero is allowed and sends an
    // empty command.
    if (SendCommandSize < 0 || static_cast<std::size_t>(SendCommandSize) > SendCommand.size())
        return kStatusBadParameter;
    return withCameraChannel([&](CLumoCamera& camera) {
        std::uint16_t reported = 0;
        std::size_t copied = 0;
        const int result = camera.cl_pass_through_cmd(
            static_cast<std::uint8_t>(PortNo), static_cast<std::uint8_t>(NoOfCommand),
            SendCommand.first(static_cast<std::size_t>(SendCommandSize)), Timeout, AckCommand, &reported, &copied);
        // The smaller of the two counts is reported, so the caller never reads past the copied
        // bytes: 10 copied and 12 reported gives 10. The size is also set for positive results
        // such as a refusal; a negative result leaves it alone.
        if (result >= 0)
            AckCommandSize = static_cast<std::int16_t>(std::min<std::size_t>(copied, reported));
        // Several words share a status: 2 and 5 are camera failures, while 3, 4 and kBadArgument
        // are bad parameters.
        return mapCommandResult(result, {{0, kStatusOk},
                                         {1, kStatusRefused},
                                         {2, kStatusCameraFailure},
                                         {5, kStatusCameraFailure},
                                         {3, kStatusBadParameter},
                                         {4, kStatusBadParameter},
                                         {kBadArgument, kStatusBadParameter}});
    });
}

}  // namespace lumo
