// Moving the keyboard focus with Tab and Shift+Tab, as Flash Player orders the objects.
//
// The candidates are the visible objects of the display list in depth order, each before its
// children: buttons, clips and input text fields whose tabEnabled allows them (an undefined
// tabEnabled: buttons yes, input text fields yes, clips with a tabIndex or while they act as
// buttons; a field that is not an input field never). A clip whose tabChildren is defined and false hides its children
// (the main timeline's too); invisible objects hide theirs.
//
// When any candidate has a tabIndex, only those with one take part, in the order of their
// indices (equal indices in display list order). Otherwise the order is automatic: by 6y + x of
// the top left corner of each object's stage bounds (a button's hit area), in twips; of objects
// sharing a value only the first in display list order takes part.
//
// Tab gives the focus to the object after the focused one (the first when the focus is on none
// of them), Shift+Tab to the one before; the order wraps around. The new object first becomes
// the pointer's target (rollOut and rollOver run at once), then takes the focus.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "flash/avm1/Focus.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/Object.h"
#include "flash/avm1/Stage.h"
#include "flash/display/Button.h"
#include "flash/display/DisplayText.h"
#include "flash/display/Interaction.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"
#include "flash/swf/Types.h"

namespace flash::avm1 {
namespace {

// A bound on the candidates gathered, so that a hostile movie cannot make a Tab press costly.
constexpr size_t kMaxCandidates = 100000;

struct Candidate {
    display::DisplayObject* object = nullptr;
    std::optional<int32_t> tabIndex;
};

// A property of an object's script object: undefined when it has none.
Value PropertyOf(Machine& m, display::DisplayObject& object, const char* name) {
    Object* script = m.GetStage().ObjectOf(object);
    return script ? script->Get(name) : Value();
}

bool ActsAsButton(Machine& m, display::MovieClip& clip) {
    constexpr uint32_t kButtonEvents = swf::ClipEvent::Press | swf::ClipEvent::Release |
                                       swf::ClipEvent::ReleaseOutside | swf::ClipEvent::RollOver |
                                       swf::ClipEvent::RollOut | swf::ClipEvent::DragOver |
                                       swf::ClipEvent::DragOut;
    const swf::ClipActions* actions = clip.ClipActions();
    if (actions && (actions->allEvents & kButtonEvents) && m.SwfVersion() >= 5) return true;
    return m.GetStage().InteractivityOf(clip).buttonMode;
}

bool Tabbable(Machine& m, display::DisplayObject& object) {
    bool byDefault = false;
    if (auto* field = dynamic_cast<display::EditTextObject*>(&object)) {
        if (!field->Field().Editable()) return false;
        byDefault = true;
    } else if (dynamic_cast<display::Button*>(&object)) {
        byDefault = true;
    } else if (display::MovieClip* clip = object.AsMovieClip()) {
        if (!clip->Parent()) return false;
        const Value index = PropertyOf(m, object, "tabIndex");
        byDefault = !index.IsUndefined() || ActsAsButton(m, *clip);
    } else {
        return false;
    }
    const Value enabled = PropertyOf(m, object, "tabEnabled");
    return enabled.IsUndefined() ? byDefault : m.ToBoolean(enabled);
}

void Gather(Machine& m, display::MovieClip& clip, std::vector<Candidate>& out) {
    const Value children = PropertyOf(m, clip, "tabChildren");
    if (!children.IsUndefined() && !m.ToBoolean(children)) return;
    // The list may change while getters run: the children are held first.
    std::vector<display::DisplayObjectPtr> list;
    for (const auto& [depth, child] : clip.Children()) list.push_back(child);
    for (const auto& child : list) {
        if (out.size() >= kMaxCandidates) return;
        if (!child->Visible() || child->PendingRemoval() || !child->OnStage()) continue;
        if (!child->Scriptable()) continue;
        if (Tabbable(m, *child)) {
            Candidate candidate{child.get(), std::nullopt};
            const Value index = PropertyOf(m, *child, "tabIndex");
            if (!index.IsUndefined() && !index.IsNull()) candidate.tabIndex = m.ToInt32(index);
            out.push_back(candidate);
        }
        if (display::MovieClip* inner = child->AsMovieClip()) Gather(m, *inner, out);
    }
}

// 6y + x of the top left corner of the object's stage bounds, in twips.
int64_t AutomaticKey(display::DisplayObject& object) {
    render::Rect local;
    if (auto* button = dynamic_cast<display::Button*>(&object)) {
        local = button->HitBounds();
    } else {
        local = object.LocalBounds();
    }
    const render::Matrix toStage = object.StageMatrix();
    render::Rect bounds;
    if (local.Empty()) {
        const render::Point origin = toStage.Apply(render::Point{0, 0});
        bounds = {origin.x, origin.y, origin.x, origin.y};
    } else {
        bounds = toStage.Apply(local);
    }
    auto twips = [](double v) {
        if (!std::isfinite(v)) return int64_t(0);
        return int64_t(std::llround(std::clamp(v, -1e12, 1e12)));
    };
    return twips(bounds.yMin) * 6 + twips(bounds.xMin);
}

std::vector<display::DisplayObject*> TabOrder(Machine& m, display::MoviePlayer& player) {
    std::vector<Candidate> candidates;
    if (display::MovieClip* root = player.Root(); root && root->Visible()) {
        Gather(m, *root, candidates);
    }
    std::vector<display::DisplayObject*> order;
    const bool custom = std::any_of(candidates.begin(), candidates.end(),
                                    [](const Candidate& c) { return c.tabIndex.has_value(); });
    if (custom) {
        std::erase_if(candidates, [](const Candidate& c) { return !c.tabIndex; });
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return *a.tabIndex < *b.tabIndex; });
        for (const Candidate& c : candidates) order.push_back(c.object);
        return order;
    }
    std::vector<std::pair<int64_t, display::DisplayObject*>> keyed;
    keyed.reserve(candidates.size());
    for (const Candidate& c : candidates) keyed.emplace_back(AutomaticKey(*c.object), c.object);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i > 0 && keyed[i].first == keyed[i - 1].first) continue;
        order.push_back(keyed[i].second);
    }
    return order;
}

template <typename Body>
void Guarded(Machine& m, Body&& body) {
    try {
        body();
    } catch (const ScriptThrow& thrown) {
        std::string text = "[object]";
        try {
            text = m.ToString(thrown.value);
        } catch (...) {
        }
        m.Trace("Warning: Uncaught exception, " + text);
    } catch (const ScriptAbort& abort) {
        m.Log(abort.reason);
    }
}

}  // namespace

display::DisplayObject* Machine::KeyboardFocus(display::MoviePlayer& player) {
    if (player_ != &player) return nullptr;
    display::DisplayObject* focus = nullptr;
    Guarded(*this, [&] { focus = FocusedObject(*this); });
    return focus;
}

bool Machine::FocusRectShown(display::MoviePlayer& player) {
    if (player_ != &player) return false;
    return GetStage().settings.focusRect;
}

void Machine::TabFocus(display::MoviePlayer& player, bool reverse) {
    if (player_ != &player) return;
    Guarded(*this, [&] {
        const std::vector<display::DisplayObject*> order = TabOrder(*this, player);
        if (order.empty()) return;
        display::DisplayObject* current = FocusedObject(*this);
        const auto at = std::find(order.begin(), order.end(), current);
        display::DisplayObject* next = nullptr;
        if (at == order.end()) {
            next = reverse ? order.back() : order.front();
        } else if (reverse) {
            next = at == order.begin() ? order.back() : *(at - 1);
        } else {
            next = at + 1 == order.end() ? order.front() : *(at + 1);
        }
        const std::shared_ptr<display::DisplayObject> keep = next->shared_from_this();
        player.Input().HoverFocus(next);
        player.RunActions();
        if (!next->OnStage()) return;
        SetKeyboardFocus(*this, next, FocusCause::Tab);
    });
}

}  // namespace flash::avm1
