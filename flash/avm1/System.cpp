// System (capabilities as Flash Player 10 on Linux reports them, security as a local player
// answers, IME, clipboard and settings stubs), Mouse and Key. Mouse and Key keep their listener
// lists (AsBroadcaster; the player's input calls them) and answer from the player's input state.
#include <string>
#include <utility>
#include <string_view>

#include "flash/avm1/Builtins.h"
#include "flash/display/MoviePlayer.h"
#include "flash/swf/Movie.h"
#include "flash/avm1/Function.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"
#include "flash/avm1/Stage.h"

namespace flash::avm1 {
namespace {

// The flags every method installed below is given.
constexpr uint32_t kMethod = PropFlag::DontEnum | PropFlag::DontDelete;

// A stub that returns undefined. It serves both as a no-op method and as the empty constructor of
// stub classes.
Value Nothing(Machine&, const Value&, std::span<const Value>) { return Value(); }

// The values are fixed here and are not read from the machine the player runs on.
void InstallCapabilities(Machine& machine, Object* system) {
    Object* caps = machine.NewObject();
    // Flash Player makes them in this order (for..in lists them backwards).
    const std::pair<const char*, Value> values[] = {
        {"hasAccessibility", Value(false)},
        {"pixelAspectRatio", Value(1)},
        {"screenColor", Value("color")},
        {"screenDPI", Value(72)},
        {"screenResolutionY", Value(864)},
        {"screenResolutionX", Value(1536)},
        {"hasTLS", Value(true)},
        {"hasVideoEncoder", Value(true)},
        {"hasAudioEncoder", Value(true)},
        {"hasMP3", Value(true)},
        {"hasAudio", Value(true)},
        {"serverString",
         Value("A=t&SA=t&SV=t&EV=t&MP3=t&AE=t&VE=t&ACC=f&PR=t&SP=t&SB=f&DEB=f&V=LNX%2010%2C0%2C45%"
               "2C2&M=Adobe%20Linux&R=1536x864&COL=color&AR=1.0&OS=Linux&L=en&IME=f&PT=StandAlone&"
               "AVD=f&LFD=f&WD=f&TLS=t&ML=5.1&DP=72")},
        {"version", Value("LNX 10,0,45,2")},
        {"hasStreamingAudio", Value(true)},
        {"hasStreamingVideo", Value(true)},
        {"hasEmbeddedVideo", Value(true)},
        {"hasPrinting", Value(true)},
        {"hasScreenPlayback", Value(true)},
        {"hasScreenBroadcast", Value(false)},
        {"isDebugger", Value(false)},
        {"playerType", Value("StandAlone")},
        {"avHardwareDisable", Value(false)},
        {"localFileReadDisable", Value(false)},
        {"windowlessDisable", Value(false)},
        {"maxLevelIDC", Value("5.1")},
        {"isEmbeddedInAcrobat", Value(false)},
        {"manufacturer", Value("Adobe Linux")},
        {"os", Value("Linux")},
        {"cpuArchitecture", Value("x86")},
        {"cpuAddressSize", Value(64)},
        {"language", Value("en")},
        {"hasIME", Value(false)},
        {"supports32BitProcesses", Value(false)},
        {"supports64BitProcesses", Value(true)},
    };
    // Defined with no flags, so for..in lists them, in the order the existing comment describes.
    for (const auto& [name, value] : values) caps->Define(name, value);
    // Hidden from for..in and read-only, unlike the rest.
    caps->Define("_internal", Value(0), PropFlag::DontEnum | PropFlag::ReadOnly);
    system->Define("capabilities", Value(caps), PropFlag::DontEnum);
}

void InstallSecurity(Machine& machine, Object* system) {
    Object* security = machine.NewObject();
    // allowDomain grants what it is given: false only without an argument.
    security->DefineNative(
        "allowDomain",
        [](Machine&, const Value&, std::span<const Value> args) { return Value(!args.empty()); },
        kMethod);
    // These three do nothing and answer undefined.
    security->DefineNative("allowInsecureDomain", Nothing, kMethod);
    security->DefineNative("loadPolicyFile", Nothing, kMethod);
    security->DefineNative("chooseLocalSwfPath", Nothing, kMethod);
    security->DefineNative(
        "escapeDomain",
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            // Hands back its argument as a string, or undefined without one.
            if (args.empty()) return Value();
            return Value(m.ToString(args[0]));
        },
        kMethod);
    // A local movie's sandbox: with the network when its FileAttributes ask for it, else with
    // local files.
    security->DefineAccessor(
        "sandboxType",
        machine.NewNative([](Machine& m, const Value&, std::span<const Value>) -> Value {
            // Read on each access, not at install time. The first FileAttributes tag decides the
            // answer. With no player, no movie or no such tag, the answer is "localWithFile".
            const display::MoviePlayer* player = m.Player();
            const swf::Movie* movie = player ? player->GetMovie() : nullptr;
            if (movie) {
                for (const swf::Tag& tag : movie->tags) {
                    if (const auto* a = std::get_if<swf::FileAttributes>(&tag.body)) {
                        return Value(a->useNetwork ? "localWithNetwork" : "localWithFile");
                    }
                }
            }
            return Value("localWithFile");
        }),
        nullptr, kMethod);
    // A class whose constructor does nothing.
    security->Define("PolicyFileResolver",
                     Value(static_cast<Object*>(machine.NewClass(Nothing))), kMethod);
    system->Define("security", Value(security), PropFlag::DontEnum);
}

void InstallIme(Machine& machine, Object* system) {
    Object* ime = machine.NewObject();
    // IME gets the broadcaster's listener methods like Mouse and Key.
    InitializeBroadcaster(machine, ime);
    // Each mode's value is its own name. They are read-only, hidden and undeletable.
    const std::pair<const char*, const char*> modes[] = {
        {"ALPHANUMERIC_FULL", "ALPHANUMERIC_FULL"}, {"ALPHANUMERIC_HALF", "ALPHANUMERIC_HALF"},
        {"CHINESE", "CHINESE"},
        {"JAPANESE_HIRAGANA", "JAPANESE_HIRAGANA"},
        {"JAPANESE_KATAKANA_FULL", "JAPANESE_KATAKANA_FULL"},
        {"JAPANESE_KATAKANA_HALF", "JAPANESE_KATAKANA_HALF"},
        {"KOREAN", "KOREAN"},
        {"UNKNOWN", "UNKNOWN"},
    };
    for (const auto& [name, value] : modes) {
        ime->Define(name, Value(value), PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::ReadOnly);
    }
    // getEnabled and every setter answer false. getConversionMode always answers "KOREAN".
    auto no = [](Machine&, const Value&, std::span<const Value>) { return Value(false); };
    ime->DefineNative("getEnabled", no, kMethod);
    ime->DefineNative("setEnabled", no, kMethod);
    ime->DefineNative("getConversionMode",
                      [](Machine&, const Value&, std::span<const Value>) { return Value("KOREAN"); },
                      kMethod);
    ime->DefineNative("setConversionMode", no, kMethod);
    ime->DefineNative("setCompositionString", no, kMethod);
    ime->DefineNative("doConversion", no, kMethod);
    system->Define("IME", Value(ime), PropFlag::DontEnum);
}

// Capabilities, security and IME hang off System, which is then defined as a hidden global.
void InstallSystem(Machine& machine) {
    Object* system = machine.NewObject();
    InstallCapabilities(machine, system);
    InstallSecurity(machine, system);
    InstallIme(machine, system);
    system->Define("useCodepage", Value(false), PropFlag::DontEnum);
    // Only movies of SWF 6 and later see exactSettings.
    system->Define("exactSettings", Value(true), PropFlag::DontEnum | PropFlag::OnlySwf6Up);
    system->DefineNative("showSettings", Nothing, kMethod);
    // Answers true. Nothing is done with the arguments.
    system->DefineNative(
        "setClipboard", [](Machine&, const Value&, std::span<const Value>) { return Value(true); },
        kMethod);
    // System.Product: products the player could launch or download; offline it does neither.
    Object* product = machine.NewClass(Nothing);
    // The prototype's methods are added only if the class has an object prototype.
    if (Object* proto = product->Get("prototype").GetObject()) {
        proto->DefineNative("launch", Nothing, kMethod);
        proto->DefineNative("download", Nothing, kMethod);
    }
    system->Define("Product", Value(product), PropFlag::DontEnum);
    machine.Global()->Define("System", Value(system), PropFlag::DontEnum);
}

void InstallMouse(Machine& machine) {
    Object* mouse = machine.NewObject();
    // Gives Mouse the broadcaster's listener methods.
    InitializeBroadcaster(machine, mouse);
    // show and hide answer whether the pointer was visible before: 1 or 0.
    mouse->DefineNative(
        "show",
        [](Machine& m, const Value&, std::span<const Value>) {
            // std::exchange returns the old state. Starting visible, hide() answers 1, show() then
            // answers 0, and a second hide() while hidden answers 0.
            return Value(std::exchange(m.GetStage().settings.mouseVisible, true) ? 1 : 0);
        },
        kMethod);
    mouse->DefineNative(
        "hide",
        [](Machine& m, const Value&, std::span<const Value>) {
            return Value(std::exchange(m.GetStage().settings.mouseVisible, false) ? 1 : 0);
        },
        kMethod);
    machine.Global()->Define("Mouse", Value(mouse), PropFlag::DontEnum);
    // Mouse is also recorded in Builtins, so that pointer keeps naming this object even if a
    // script rebinds the global.
    machine.MutableProtos().mouse = mouse;
}

void InstallKey(Machine& machine) {
    Object* key = machine.NewObject();
    InitializeBroadcaster(machine, key);
    // SWF 5 movies see no listener methods on Key.
    key->SetFlags("addListener", PropFlag::OnlySwf6Up, 0);
    key->SetFlags("removeListener", PropFlag::OnlySwf6Up, 0);
    const std::pair<const char*, int> codes[] = {
        {"ALT", 18},      {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46},
        {"DOWN", 40},     {"END", 35},      {"ENTER", 13},    {"ESCAPE", 27},  {"HOME", 36},
        {"INSERT", 45},   {"LEFT", 37},     {"PGDN", 34},     {"PGUP", 33},    {"RIGHT", 39},
        {"SHIFT", 16},    {"SPACE", 32},    {"TAB", 9},       {"UP", 38},
    };
    for (const auto& [name, code] : codes) {
        // Key code constants are read-only, hidden and undeletable.
        key->Define(name, Value(code), PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::ReadOnly);
    }
    auto no = [](Machine&, const Value&, std::span<const Value>) { return Value(false); };
    key->DefineNative(
        "isDown",
        [](Machine& m, const Value&, std::span<const Value> args) {
            display::MoviePlayer* player = m.Player();
            // No player or no argument answers false. NaN fails the range test, and a fraction is
            // truncated, so 65.7 checks key 65. Codes outside 0 to 255 answer false.
            if (!player || args.empty()) return Value(false);
            const double code = m.ToNumber(args[0]);
            if (!(code >= 0 && code < 256)) return Value(false);
            return Value(player->Input().KeyIsDown(int(code)));
        },
        kMethod);
    key->DefineNative(
        "isToggled",
        [](Machine& m, const Value&, std::span<const Value> args) {
            display::MoviePlayer* player = m.Player();
            // Same checks as isDown, but it asks for the key's toggle state.
            if (!player || args.empty()) return Value(false);
            const double code = m.ToNumber(args[0]);
            if (!(code >= 0 && code < 256)) return Value(false);
            return Value(player->Input().KeyIsToggled(int(code)));
        },
        kMethod);
    // Always false.
    key->DefineNative("isAccessible", no, kMethod);
    key->DefineNative(
        "getAscii",
        [](Machine& m, const Value&, std::span<const Value>) {
            display::MoviePlayer* player = m.Player();
            // Answered from the player's input state. Without a player the answer is 0.
            return Value(player ? double(player->Input().LastCharacter()) : 0.0);
        },
        kMethod);
    key->DefineNative(
        "getCode",
        [](Machine& m, const Value&, std::span<const Value>) {
            display::MoviePlayer* player = m.Player();
            // The last key code from the player's input state. Without a player the answer is 0.
            return Value(player ? double(player->Input().LastKeyCode()) : 0.0);
        },
        kMethod);
    machine.Global()->Define("Key", Value(key), PropFlag::DontEnum);
    machine.MutableProtos().key = key;
}

}  // namespace

// Installs System, Mouse, Key and Selection, in that order.
void InstallSystemMouseKey(Machine& machine) {
    InstallSystem(machine);
    InstallMouse(machine);
    InstallKey(machine);
    InstallSelection(machine);
}

}  // namespace flash::avm1
