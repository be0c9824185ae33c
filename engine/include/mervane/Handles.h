// Opaque handles shared by the engine and its callers.
#pragma once

#include <cstdint>

extern "C" {
// A window handle: an opaque reference to a message target. The engine only stores and passes
// on the handles it is given. A value that must mean something to another process (the main
// window handed to later instances) travels as its low 32 bits.
typedef struct HWND__* HWND;
}
