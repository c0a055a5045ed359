#pragma once
// Whether the session bus is there and answering, found out within a bounded time.
//
// Connecting to the session bus through Qt waits without a limit for a bus that accepts the
// connection and never answers (a hung or stopped bus daemon). A check run by a timer must end
// all the same, so before connecting we open the bus socket ourselves, authenticate and say
// Hello as a client does, and wait a bounded time for the bus to answer the Hello.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

// One place a bus address names: a socket path, or a name in the abstract socket namespace.
struct BusSocketAddress {
    std::string path;
    bool abstract = false;
};

// The unix-socket addresses of a D-Bus address text ("unix:path=/run/user/1000/bus;..."), in
// order, with their %-escapes decoded. Addresses of other transports are left out, and
// `otherTransports` (when given) says whether there were any.
std::vector<BusSocketAddress> busSocketAddresses(std::string_view addressText,
                                                 bool* otherTransports = nullptr);

// Whether the session bus of this process's environment answers the start of a connection, its
// Hello included, within `timeout`. When the address names only transports this probe does not
// speak, the bus is taken as answering and Qt decides.
bool sessionBusAnswers(std::chrono::milliseconds timeout);

// For the start of the program, before Qt makes its application: when a socket of the session
// bus takes the connection and then does not answer the Hello within `timeout`, the bus is set
// aside for this process (its address in the environment becomes one no bus library connects
// to), so that nothing in the process, Qt's own accessibility bridge included, waits on that bus
// for as long as libdbus would. True when it did so. A bus that answers, or none at all, is left
// as it is.
bool setAsideSilentSessionBus(std::chrono::milliseconds timeout);

} // namespace pricewren
