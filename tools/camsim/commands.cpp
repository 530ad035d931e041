/*
 * Builds table entries for the command groups and assembles the full table. The groups fill one
 * table in turn, so a code added twice keeps the later entry.
 */
#include "tools/camsim/commands.h"

#include <utility>

#include "tools/camsim/frame_server.h"

namespace camsim {

// Clearing passwordField matters: left true, decodeRequest would raise the 4-byte minimum to 12.
CommandEntry shortCommand(std::uint16_t code, const char* name, Handler handler)
{
    CommandEntry entry;
    entry.code = code;
    entry.name = name;
    entry.requestLength = kRequestHeaderLength;
    entry.passwordField = false;
    entry.requiredLevel = kOpenAccess;
    entry.handler = std::move(handler);
    return entry;
}

// Keeps the entry defaults: password field, user level and refused value 1.
CommandEntry headerCommand(std::uint16_t code, const char* name, std::size_t requestLength,
                          Handler handler)
{
    CommandEntry entry;
    entry.code = code;
    entry.name = name;
    entry.requestLength = requestLength;
    entry.handler = std::move(handler);
    return entry;
}

CommandTable standardCommandTable(std::shared_ptr<FrameServer> frames)
{
    // Block and frame commands must share one server, which holds block pages for resend; it is
    // therefore created before either group and moved only at its last use.
    if (!frames)
        frames = std::make_shared<FrameServer>();
    CommandTable table;
    addDeviceCommands(table);
    addMotorCommands(table);
    addPictureCommands(table);
    addImageModeCommands(table);
    addPasswordCommands(table);
    addNetworkCommands(table);
    addLocalRecordingCommands(table);
    addMotionCommands(table);
    addAlarmCommands(table);
    addPortCommands(table);
    addServerCommands(table);
    addBlockCommands(table, frames);
    addMulticastStreamCommands(table);
    addFrameCommands(table, std::move(frames));
    return table;
}

}  // namespace camsim
