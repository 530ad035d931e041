#pragma once
// The socket error numbers that the stream-server road reports: the classic
// socket layer's numbers (10000 and above, 11001 and up for name
// resolution), so that the link can tell them from the engine's own result
// codes (all below 10000). A raw errno would pass for an engine code
// (ECONNRESET is 104, the engine's connect-chain time-out).

namespace stream::rtsp {

enum SocketErrorCode : int {
    kSockAccessDenied = 10013,
    kSockInvalidArgument = 10022,
    kSockTooManySockets = 10024,
    kSockWouldBlock = 10035,
    kSockAddressFamily = 10047,
    kSockAddressInUse = 10048,
    kSockAddressNotAvailable = 10049,
    kSockNetworkDown = 10050,
    kSockNetworkUnreachable = 10051,
    kSockConnectionAborted = 10053,
    kSockConnectionReset = 10054,
    kSockNoBuffers = 10055,
    kSockNotConnected = 10057,
    kSockTimedOut = 10060,
    kSockConnectionRefused = 10061,
    kSockHostDown = 10064,
    kSockHostUnreachable = 10065,
    kSockSystemCallFailure = 10107,  // any other system error
    kSockHostNotFound = 11001,
    kSockTryAgain = 11002,
    kSockNoRecovery = 11003,
};

// The code of an errno value of a socket call; never below 10000.
int socketErrorFromErrno(int error);
// The code of a getaddrinfo() result (EAI_*); EAI_SYSTEM takes errno.
int socketErrorFromResolver(int eaiError, int error);

}  // namespace stream::rtsp
