// Handle numbers, the GDI object and device-context tables, the window
// destroy hooks and the live counters, kept in one state record.  Depends on
// objects.h, seams.h and the run-time support (checked arithmetic).
#include "platform/core/objects.h"

#include <unordered_map>
#include <vector>

#include "platform/seams.h"
#include "runtime/runtime.h"

namespace plat {

namespace {
struct ObjectState {
    HANDLE last_handle = 0;  // the last handle handed out (not reset)
    std::unordered_map<HANDLE, std::unique_ptr<GdiObject>> objects;
    std::unordered_map<HANDLE, DeviceContext> dcs;
    std::vector<WindowHook> destroy_hooks;
    LiveCounters live;  // kept by the units that make what is counted
};
ObjectState& state() {
    static ObjectState s;
    return s;
}
}  // namespace

HANDLE new_handle() {
    HANDLE& h = state().last_handle;
    return h = rt::add<HANDLE>(h, 1);
}

HGDIOBJ gdi_add(std::unique_ptr<GdiObject> obj) {
    if (!obj) return 0;
    const HANDLE h = new_handle();
    state().objects.emplace(h, std::move(obj));
    return h;
}

GdiObject* gdi_find(HGDIOBJ h) {
    auto& objects = state().objects;
    auto it = objects.find(h);
    return it == objects.end() ? nullptr : it->second.get();
}

bool gdi_delete(HGDIOBJ h) {
    auto& objects = state().objects;
    auto it = objects.find(h);
    if (it == objects.end() || it->second->stock || it->second->selected > 0) return false;
    objects.erase(it);
    return true;
}

std::int32_t gdi_live(GdiKind k) {
    std::int32_t n = 0;
    for (const auto& [h, o] : state().objects)
        if (o->kind() == k && !o->stock) ++n;
    return n;
}

HDC dc_add(const DeviceContext& dc) {
    const HANDLE h = new_handle();
    state().dcs.emplace(h, dc);
    return h;
}

DeviceContext* dc_find(HDC h) {
    auto& dcs = state().dcs;
    auto it = dcs.find(h);
    return it == dcs.end() ? nullptr : &it->second;
}

bool dc_remove(HDC h) { return state().dcs.erase(h) > 0; }

std::int32_t dc_live() { return static_cast<std::int32_t>(state().dcs.size()); }

void add_window_destroy_hook(WindowHook hook) {
    std::vector<WindowHook>& hooks = state().destroy_hooks;
    for (WindowHook h : hooks)
        if (h == hook) return;
    hooks.push_back(hook);
}

void run_window_destroy_hooks(HWND w) {
    for (WindowHook h : state().destroy_hooks) h(w);
}

LiveCounters& live_counters() { return state().live; }

void objects_reset() {
    ObjectState& s = state();
    // The objects are destroyed after the tables are empty, so nothing a
    // destructor does can find a half-cleared table.
    auto objects = std::move(s.objects);
    s.objects.clear();
    s.dcs.clear();
    s.destroy_hooks.clear();
    objects.clear();
}

std::int32_t GetObjectA(HGDIOBJ obj, std::int32_t size, void* out) {
    const GdiObject* o = gdi_find(obj);
    return o == nullptr ? 0 : o->describe(size, out);
}

BOOL DeleteObject(HGDIOBJ obj) { return gdi_delete(obj) ? 1 : 0; }

namespace seams {
LiveCounts live_counts() {
    LiveCounts c;
    const LiveCounters& l = live_counters();
    c.windows = l.windows;
    c.contexts = l.contexts;
    c.globals = l.globals;
    c.cursors = l.cursors;
    c.dcs = dc_live();
    c.bitmaps = gdi_live(GdiKind::Bitmap);
    c.palettes = gdi_live(GdiKind::Palette);
    c.regions = gdi_live(GdiKind::Region);
    return c;
}
}  // namespace seams

}  // namespace plat
