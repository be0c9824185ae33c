// Test program: registers with the engine through its ordinal table, prints the count and the
// window it was handed, optionally stores its own main window, then lives until stdin closes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>

#include "mervane/Exports.h"

int main(int argc, char** argv) {
    auto registerInstance =
        reinterpret_cast<PFN_RegisterInstance>(g_MervaneOrdinals[kOrdRegisterInstance]);
    auto setMainWindow = reinterpret_cast<PFN_SetMainWindow>(g_MervaneOrdinals[kOrdSetMainWindow]);
    if (!registerInstance || !setMainWindow) return 3;
    HWND window = nullptr;
    int count = registerInstance(&window);
    std::printf("%d %lu\n", count, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
    if (argc == 3 && std::strcmp(argv[1], "set-window") == 0) {
        uintptr_t value = std::strtoul(argv[2], nullptr, 10);
        setMainWindow(reinterpret_cast<HWND>(value));
        std::printf("set\n");
    }
    std::fflush(stdout);
    char buffer[64];
    while (std::fgets(buffer, sizeof(buffer), stdin)) {
    }
    return 0;
}
