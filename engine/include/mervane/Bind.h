// Binding the engine's functions by ordinal: the one loader of every caller (the desktop
// application and the command line). A missing entry goes to the caller's handler, which tells
// the user in its own way and ends the program; it never returns a null function.
#pragma once

#include "mervane/Exports.h"

namespace mervane {

// Called with the function's name and ordinal when the engine does not offer it. Must not return.
using MissingOrdinal = void (*)(const char* name, int ordinal);

template <typename F>
F BindOrdinal(int ordinal, const char* name, MissingOrdinal missing) {
    MervaneFunction entry =
        ordinal > 0 && ordinal < kMervaneOrdinalCount ? g_MervaneOrdinals[ordinal] : nullptr;
    if (!entry) {
        missing(name, ordinal);
        __builtin_trap();  // a handler that returns would leave the caller with nothing to call
    }
    return reinterpret_cast<F>(entry);
}

}  // namespace mervane
