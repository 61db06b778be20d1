#pragma once

// Storage for one IPv4 or IPv6 socket address (28 bytes, as sockaddr_in6).

#include <netinet/in.h>
#include <sys/socket.h>

namespace tov::socket {

union SocketAddress {
    sockaddr any;
    sockaddr_in v4;
    sockaddr_in6 v6;
};

// The port of an address in host order; 0 for a family other than IPv4 or IPv6.
int portOf(const SocketAddress& address);

} // namespace tov::socket
