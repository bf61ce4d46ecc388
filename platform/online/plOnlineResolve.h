// The lobby service's address as the player gives it: an IPv4 address, or
// a host name looked up (the system's resolver, IPv4) within a time limit.
#pragma once
#include <cstdint>
#include <string>

// The IPv4 address of `host` in *address. False, with *why, when it is not
// an address nor a host name, no host of that name is found, or the lookup
// takes longer than timeoutMs.
bool plOnlineResolve(const std::string& host, uint32_t timeoutMs, std::string* address, std::string* why);
