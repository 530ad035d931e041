/*
 * Translates errno values and getaddrinfo() results into SocketErrorCode numbers with two
 * switches, the second passing EAI_SYSTEM on to the first; both have a default, so an unlisted
 * value still gets a code.
 */
#include "stream/rtsp/socket_error_codes.h"

#include <cerrno>
#include <netdb.h>

namespace stream::rtsp {

int socketErrorFromErrno(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return kSockAccessDenied;
    case EINVAL: return kSockInvalidArgument;
    case EMFILE:
    case ENFILE: return kSockTooManySockets;
    // On Linux EWOULDBLOCK has the value of EAGAIN, so a case of its own would be a duplicate
    // label.
    case EAGAIN:
    case EINPROGRESS: return kSockWouldBlock;
    case EAFNOSUPPORT: return kSockAddressFamily;
    case EADDRINUSE: return kSockAddressInUse;
    case EADDRNOTAVAIL: return kSockAddressNotAvailable;
    case ENETDOWN: return kSockNetworkDown;
    case ENETUNREACH: return kSockNetworkUnreachable;
    case ECONNABORTED: return kSockConnectionAborted;
    case ECONNRESET:
    case EPIPE: return kSockConnectionReset;
    case ENOBUFS:
    case ENOMEM: return kSockNoBuffers;
    case ENOTCONN: return kSockNotConnected;
    case ETIMEDOUT: return kSockTimedOut;
    case ECONNREFUSED: return kSockConnectionRefused;
    case EHOSTDOWN: return kSockHostDown;
    case EHOSTUNREACH: return kSockHostUnreachable;
    // An error of 0 ends here too, so call this only after a failure.
    default: return kSockSystemCallFailure;
    }
}

int socketErrorFromResolver(int eaiError, int error)
{
    switch (eaiError) {
    case EAI_AGAIN: return kSockTryAgain;
    case EAI_FAIL: return kSockNoRecovery;
    case EAI_MEMORY: return kSockNoBuffers;
    // The caller must save errno before another call changes it.
    case EAI_SYSTEM: return socketErrorFromErrno(error);
    default: return kSockHostNotFound;  // EAI_NONAME, EAI_NODATA, EAI_FAMILY, ...
    }
}

}  // namespace stream::rtsp
