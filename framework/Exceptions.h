// The framework's exceptions. A command that throws ends where it stands; the
// command dispatcher reports what the user must learn and the program runs on.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "framework/AfxTypes.h"

// Memory could not be had: a failed allocation, or a request refused by a bound.
// Derives from std::bad_alloc so that both are handled alike.
class CMemoryException : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "Out of memory."; }
};

// Raised once the user has been told already (a failed data exchange).
class CUserException {};

// The text a caught exception shows the user: its own message where it has one
// that is meant for users, else the fallback string.
std::string AfxExceptionMessage(std::exception_ptr e, UINT nFallbackID);
