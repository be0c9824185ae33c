/*
 * Holds an input script and replays it one recorded frame at a time. LoadInputScript may run on
 * any thread and swaps the stored script under g_ScriptLock. ArmInputScript copies it, under the
 * same lock, into state that only the player thread touches, so a later load never changes a
 * replay already running. Each ReplayInputStep then sends events up to the next Wait.
 */
#include "engine/player/InputReplay.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "engine/core/Records.h"
#include "engine/player/ControlSite.h"
#include "engine/platform/SharedWord.h"
#include "engine/player/PlayerThread.h"
#include "flash/control/InputScript.h"

namespace mervane {
namespace {

// Written by the caller before a recording starts, read on the player thread while it runs.
std::mutex g_ScriptLock;
std::vector<input::Event> g_Script;
// Player thread only.
std::vector<input::Event> g_Armed;
size_t g_Next = 0;
bool g_Active = false;

}  // namespace

bool LoadInputScript(const std::string& path, std::string* error) {
    std::vector<input::Event> events;
    // An empty path skips reading, so the stored script is replaced by an empty one.
    if (!path.empty() && !input::ReadInputScript(path, &events, error)) return false;
    std::lock_guard lock(g_ScriptLock);
    g_Script = std::move(events);
    return true;
}

void ArmInputScript() {
    std::lock_guard lock(g_ScriptLock);
    g_Armed = g_Script;
    g_Next = 0;
    // An empty script never becomes active, so ReplayInputStep returns false at once.
    g_Active = !g_Armed.empty();
}

void DisarmInputScript() {
    g_Active = false;
    g_Armed.clear();
    g_Next = 0;
}

bool ReplayInputStep() {
    if (!g_Active || !g_Flash.m_pOleInPlaceObjectWindowless) return false;
    // Stage pixels to the control's pixels: the movie fitted into the player's frame.
    const double stageWidth = Word(g_TaskInfo.m_SrcWidth).load();
    const double stageHeight = Word(g_TaskInfo.m_SrcHeight).load();
    const double width = std::max(1, g_Player.playerWidth);
    const double height = std::max(1, g_Player.playerHeight);
    const auto toClient = [&](double& x, double& y) {
        input::StageToClient(stageWidth, stageHeight, width, height, x, y);
    };
    bool sent = false;
    while (g_Next < g_Armed.size()) {
        const input::Event& event = g_Armed[g_Next++];
        // The Wait is consumed because g_Next was already advanced, so the next step resumes right
        // after it.
        if (event.kind == input::Event::Kind::Wait) return sent;
        flash::SendInputEvent(*g_Flash.m_pOleInPlaceObjectWindowless, event, toClient);
        sent = true;
    }
    // The script ran out without a Wait, so later steps send nothing.
    g_Active = false;
    return sent;
}

}  // namespace mervane

extern "C" BOOL32 SetInputScript(const char* path, char* reason, int32_t capacity) {
    std::string error;
    if (mervane::LoadInputScript(path ? path : "", &error)) return 1;
    if (reason && capacity > 0) {
        // The reason is cut to capacity - 1 bytes and always ends in 0; with capacity 8, a 20-byte
        // reason keeps 7 bytes.
        const size_t n = std::min(error.size(), size_t(capacity) - 1);
        error.copy(reason, n);
        reason[n] = 0;
    }
    return 0;
}
