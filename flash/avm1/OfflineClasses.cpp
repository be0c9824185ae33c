// The classes of devices and connections the player has none of: Camera, Microphone, Video,
// XMLSocket, ExternalInterface. They exist as Flash Player shows them without a camera, a microphone or a network:
// the methods are there and change what they may, connections fail.
//
// Camera and Microphone: get() answers the one device object of its class; the first call adds
// the device's read-only properties to the class's prototype (before it, the prototype has only
// the methods). Reading them from another object gives undefined.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Function.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"

namespace flash::avm1 {
namespace {

constexpr uint32_t kHidden = PropFlag::DontEnum | PropFlag::DontDelete;

// A camera or microphone: its settings by property name.
class Device : public Object {
public:
    Device(Machine& machine, Object* proto) : Object(machine, proto, ObjectKind::Other) {}
    void MarkChildren(Marker& marker) override {
        Object::MarkChildren(marker);
        for (const auto& [name, value] : settings) marker.Mark(value);
    }
    std::map<std::string, Value> settings;
};

Device* DeviceOf(const Value& self) { return dynamic_cast<Device*>(self.GetObject()); }

// A number argument, or `fallback` when it is missing or not a number.
double NumberArg(Machine& m, std::span<const Value> args, size_t index, double fallback) {
    if (index >= args.size() || args[index].IsUndefined()) return fallback;
    const double n = m.ToNumber(args[index]);
    return std::isnan(n) ? fallback : n;
}

double Clamp(double value, double low, double high) { return std::clamp(value, low, high); }

// Defines `name` as a static method, and the device class whose get() makes the device once.
struct DeviceClass {
    Object* proto = nullptr;
    NativeFunctionObject* ctor = nullptr;
};

DeviceClass MakeDeviceClass(Machine& machine, std::map<std::string, Value> defaults) {
    DeviceClass c;
    c.proto = machine.NewObject();
    c.ctor = machine.NewClass([](Machine&, const Value&, std::span<const Value>) { return Value(); },
                              {}, c.proto);
    Object* proto = c.proto;
    auto device = std::make_shared<Device*>(nullptr);
    c.ctor->DefineNative(
        "get", [proto, device, defaults](Machine& m, const Value&, std::span<const Value>) -> Value {
            if (*device) return Value(static_cast<Object*>(*device));
            Device* made = m.New<Device>(proto);
            made->settings = defaults;
            m.Pin(made);
            *device = made;
            for (const auto& [name, value] : defaults) {
                const std::string key = name;
                proto->DefineAccessor(
                    name,
                    m.NewNative([key](Machine&, const Value& self, std::span<const Value>) {
                        Device* d = DeviceOf(self);
                        if (!d) return Value();
                        const auto it = d->settings.find(key);
                        return it == d->settings.end() ? Value() : it->second;
                    }),
                    nullptr, kHidden);
            }
            return Value(static_cast<Object*>(made));
        },
        kHidden);
    c.ctor->Define("names", Value(machine.NewArray()), kHidden);
    return c;
}

// A device method: `body` changes the settings of the device it is called on.
template <typename Body>
void DeviceMethod(Object* proto, std::string_view name, Body body) {
    proto->DefineNative(
        name,
        [body](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            if (Device* d = DeviceOf(self)) body(m, d->settings, args);
            return Value();
        },
        kHidden);
}

using Settings = std::map<std::string, Value>;

void InstallCamera(Machine& machine) {
    DeviceClass c = MakeDeviceClass(
        machine, {{"activityLevel", Value(-1)},
                  {"bandwidth", Value(16384)},
                  {"currentFps", Value(0)},
                  {"fps", Value(-1)},
                  {"height", Value(-1)},
                  {"index", Value("0")},
                  {"motionLevel", Value(50)},
                  {"motionTimeout", Value(2000)},
                  {"muted", Value(true)},
                  {"name", Value("")},
                  {"quality", Value(0)},
                  {"width", Value(-1)}});
    // Without a camera the capture mode stays as it is.
    DeviceMethod(c.proto, "setMode", [](Machine&, Settings&, std::span<const Value>) {});
    DeviceMethod(c.proto, "setMotionLevel",
                 [](Machine& m, Settings& s, std::span<const Value> args) {
                     const double level = NumberArg(m, args, 0, s["motionLevel"].Number());
                     const double timeout = NumberArg(m, args, 1, s["motionTimeout"].Number());
                     s["motionLevel"] = Value(std::trunc(Clamp(level, 0, 100)));
                     s["motionTimeout"] = Value(std::trunc(std::max(timeout, 0.0)));
                 });
    DeviceMethod(c.proto, "setQuality", [](Machine& m, Settings& s, std::span<const Value> args) {
        const double bandwidth = NumberArg(m, args, 0, s["bandwidth"].Number());
        const double quality = NumberArg(m, args, 1, s["quality"].Number());
        s["bandwidth"] = Value(std::trunc(std::max(bandwidth, 0.0)));
        s["quality"] = Value(std::trunc(Clamp(quality, 0, 100)));
    });
    DeviceMethod(c.proto, "setKeyFrameInterval", [](Machine&, Settings&, std::span<const Value>) {});
    DeviceMethod(c.proto, "setLoopback", [](Machine&, Settings&, std::span<const Value>) {});
    DeviceMethod(c.proto, "setCursor", [](Machine&, Settings&, std::span<const Value>) {});
    machine.Global()->Define("Camera", Value(static_cast<Object*>(c.ctor)), PropFlag::DontEnum);
}

void InstallMicrophone(Machine& machine) {
    DeviceClass c = MakeDeviceClass(machine, {{"activityLevel", Value(-1)},
                                              {"gain", Value(50)},
                                              {"index", Value(0)},
                                              {"muted", Value(true)},
                                              {"name", Value("")},
                                              {"rate", Value(8)},
                                              {"silenceLevel", Value(10)},
                                              {"silenceTimeout", Value(2000)},
                                              {"useEchoSuppression", Value(0)}});
    DeviceMethod(c.proto, "setGain", [](Machine& m, Settings& s, std::span<const Value> args) {
        s["gain"] = Value(std::trunc(Clamp(NumberArg(m, args, 0, s["gain"].Number()), 0, 100)));
    });
    // The rates a microphone offers (kHz); another asks for the nearest above.
    DeviceMethod(c.proto, "setRate", [](Machine& m, Settings& s, std::span<const Value> args) {
        const double asked = NumberArg(m, args, 0, s["rate"].Number());
        double rate = 44;
        for (const double offered : {5.0, 8.0, 11.0, 22.0, 44.0}) {
            if (asked <= offered) {
                rate = offered;
                break;
            }
        }
        s["rate"] = Value(rate);
    });
    DeviceMethod(c.proto, "setSilenceLevel",
                 [](Machine& m, Settings& s, std::span<const Value> args) {
                     const double level = NumberArg(m, args, 0, s["silenceLevel"].Number());
                     s["silenceLevel"] = Value(std::trunc(Clamp(level, 0, 100)));
                     if (args.size() > 1) {
                         const double timeout = NumberArg(m, args, 1, 2000);
                         s["silenceTimeout"] = Value(std::trunc(std::max(timeout, 0.0)));
                     }
                 });
    DeviceMethod(c.proto, "setUseEchoSuppression",
                 [](Machine& m, Settings& s, std::span<const Value> args) {
                     s["useEchoSuppression"] = Value(m.ToBoolean(Arg(args, 0)));
                 });
    machine.Global()->Define("Microphone", Value(static_cast<Object*>(c.ctor)),
                             PropFlag::DontEnum);
}

// A class of plain objects whose methods do nothing and answer `result`.
NativeFunctionObject* StubClass(Machine& machine, std::string_view name) {
    NativeFunctionObject* ctor = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); });
    machine.Global()->Define(name, Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
    return ctor;
}

Object* PrototypeOf(Object* ctor) { return ctor->Get("prototype").GetObject(); }

void Method(Object* proto, std::string_view name, Value result = Value()) {
    proto->DefineNative(
        name, [result](Machine&, const Value&, std::span<const Value>) { return result; }, kHidden);
}

void InstallVideo(Machine& machine) {
    Object* proto = PrototypeOf(StubClass(machine, "Video"));
    Method(proto, "attachVideo");
    Method(proto, "clear");
}

void InstallXmlSocket(Machine& machine) {
    Object* proto = PrototypeOf(StubClass(machine, "XMLSocket"));
    // No network: a connection is refused at once.
    Method(proto, "connect", Value(false));
    Method(proto, "send");
    Method(proto, "close");
    // onData parses what arrives and hands it to onXML.
    proto->DefineNative(
        "onData",
        [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            Object* socket = self.GetObject();
            if (!socket) return Value();
            const Value xmlClass = m.Global()->Get("XML");
            Value document;
            if (!Arg(args, 0).IsUndefined() && xmlClass.IsObject()) {
                const Value text[] = {Arg(args, 0)};
                document = m.Construct(xmlClass, text);
            }
            const Value xml[] = {document};
            m.CallMethod(self, "onXML", xml);
            return Value();
        },
        kHidden);
}

// flash.external.ExternalInterface: no container to talk to. Its members are there for SWF 8
// movies only (older ones see them as own properties they cannot read).
void InstallExternalInterface(Machine& machine) {
    NativeFunctionObject* ctor = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); });
    constexpr uint32_t kStatic = kHidden | PropFlag::OnlySwf8Up;
    for (const char* name :
         {"addCallback", "_argumentsToAS", "_argumentsToXML", "_arrayToAS", "_arrayToJS",
          "_arrayToXML", "call", "_callIn", "_callOut", "_escapeXML", "_evalJS", "_initJS",
          "_jsQuoteString", "_objectID", "_objectToAS", "_objectToJS", "_objectToXML", "_toAS", "_toJS",
          "_toXML", "_unescapeXML"}) {
        Method(ctor, name);
        ctor->SetFlags(name, kStatic, 0);
    }
    ctor->Define("available", Value(false), kStatic);
    PackageObject(machine, "flash.external")
        ->Define("ExternalInterface", Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
}

}  // namespace

void InstallOfflineClasses(Machine& machine) {
    InstallCamera(machine);
    InstallMicrophone(machine);
    InstallVideo(machine);
    InstallXmlSocket(machine);
    InstallExternalInterface(machine);
}

}  // namespace flash::avm1
