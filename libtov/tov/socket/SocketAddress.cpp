/*
 * Reads the port from the union member the family selects, converting it from network order.
 */
#include "tov/socket/SocketAddress.h"

namespace tov::socket {

int portOf(const SocketAddress& address)
{
    switch (address.any.sa_family) {
    case AF_INET:
        return ntohs(address.v4.sin_port);
    case AF_INET6:
        return ntohs(address.v6.sin6_port);
    default:
        return 0;
    }
}

} // namespace tov::socket
