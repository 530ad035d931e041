#pragma once

#include "platform/net/endpoint.h"

#include <netinet/in.h>
#include <optional>

// Small wrappers around the BSD socket calls shared by the socket classes.
namespace platform::net::detail {

sockaddr_in toSockaddr(const Endpoint& endpoint);
Endpoint fromSockaddr(const sockaddr_in& address);

// A new IPv4 socket of the given type (SOCK_DGRAM / SOCK_STREAM), already
// non-blocking and close-on-exec; -1 with errno on failure.
int openSocket(int type);

bool bindTo(int fd, const Endpoint& local);

bool setIntOption(int fd, int level, int name, int value);
// The option's value, or -1 with errno on failure.
int intOption(int fd, int level, int name);

std::optional<Endpoint> localEndpointOf(int fd);
std::optional<Endpoint> peerEndpointOf(int fd);

}  // namespace platform::net::detail
