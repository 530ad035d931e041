/*
 * Turns a ViewerMessage into the English text shown to the user. viewerMessageText chooses by the
 * message's kind and hands numbered codes and session notices to lookups of their own. These
 * answer nullopt for a number without a text, so a caller can tell a silent code from an empty
 * message. viewerCodeText wraps a bare code in a message and takes the same path.
 */
#include "stream/control/viewer_messages.h"

#include <cstdio>

namespace stream::control {

namespace {

// The first `limit` characters of UTF-8 text; a character is never split.
std::string firstCharacters(const std::string& text, std::size_t limit)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a character.
        const bool startsCharacter = (byte & 0xC0) != 0x80;
        // The count is compared before it is raised, so the cut falls where character limit + 1
        // begins. With limit 2, the bytes 61 C3 A9 62 are cut at index 3, which keeps the two-byte
        // character whole.
        if (startsCharacter && characters++ == limit)
            return text.substr(0, i);
    }
    return text;
}

std::optional<std::string> codeText(const ViewerMessage& message)
{
    switch (message.code) {
    case 100:
        return "Not enough memory. End other applications.\n\nError code: 3";
    case 201:
        return "Can not create \"" + message.path + "\".\nPlease confirm your setting.\n\nError code: 11";
    case 203:
    case 204:
    case 211:
        return "Can't receive data from camera. Confirm state and conection of your system.\n\nError code: 8";
    // 232 (the reception did not stop) shows this text only during a
    // reconnect, where it is reported as 210; a view that stops after its
    // stream ended gets it as a matter of course and shows nothing.
    case 210:
        return "Can't connect to camera. Confirm state and connection of your system.\n\nError code: 7";
    case 233:
        return "Can't start cast operation.";
    case 234:
        return "Can't stop cast operation.";
    case 300: {
        char head[64];
        std::snprintf(head, sizeof head, "Error in DirectShow.(DirectShow code:0x%08X)\n\n",
                      static_cast<unsigned>(message.errorCode));
        return head + firstCharacters(message.errorText, kMaxGraphErrorChars) + "\n\nError code: 6";
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string> sessionNoticeText(int notice)
{
    switch (notice) {
    case 3:
        return "Connection between camera and PC is cut off. Confirm network connection.\n\nError code: 10";
    case 5:
        return "HDD free space is low.\nStop operation.";
    case 6:
        return "Error occured while writing to file.";
    case 7:
        return "End of stream is received.";
    case 8:
        return "Data stream ended unexpectedly.Confirm state and connection of your system.\n\nError code: 9";
    default:
        return std::nullopt;
    }
}

std::string castPortText(int requested, int used)
{
    char text[128];
    // The fixed text has 80 characters and two ints need at most 11 each, 102 in all.
    std::snprintf(text, sizeof text,
                  "HTTP port:\nThe specified port %d is in use. It will be changed to %d.\n\nError code: 5", requested,
                  used);
    return text;
}

}  // namespace

std::optional<std::string> viewerMessageText(const ViewerMessage& message)
{
    switch (message.kind) {
    case ViewerNotice::Code:
        return codeText(message);
    case ViewerNotice::FolderNotCreated:
        return "Can not create \"" + message.path + "\".\nPlease confirm your setting.";
    case ViewerNotice::CaptureStopFailed:
        return "An error occurred at CAPTURE process.\n\nError code: 12";
    case ViewerNotice::CastPortChanged:
        return castPortText(message.requestedPort, message.usedPort);
    case ViewerNotice::RegistryWriteFailed:
        return "Registry error. Please Install Orvannel.\n\nError code: 4";
    case ViewerNotice::SessionNotice:
        return sessionNoticeText(message.code);
    }
    // Reached only by a value outside the enumeration, since each listed kind returns above.
    return std::nullopt;
}

std::string viewerCodeText(int code)
{
    // The kind is Code by default, so setting the number is enough.
    ViewerMessage message;
    message.code = code;
    return viewerMessageText(message).value_or("");
}

}  // namespace stream::control
