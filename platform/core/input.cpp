// The portable core's pointer, focus and message-box operations, and the
// test seams for message boxes and forced failures (one state record,
// InputState).  Depends on core/internal.h, msgbox_layout.h (a box's default
// button) and seams.h; the backend shows boxes and moves the pointer.
// KVX_MESSAGE_BOXES=stderr in the environment shows no box: each goes to
// standard error as one line and is answered with its default button.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/core/internal.h"
#include "platform/core/msgbox_layout.h"
#include "platform/seams.h"

namespace plat {

namespace {
// The input unit's state: the message-box answerer with the boxes it
// recorded, and the armed forced failures (operation name -> how many).
struct InputState {
    bool answering = false;
    std::int32_t answer = 0;
    std::vector<seams::RecordedBox> boxes;
    std::map<std::string, int> armed;
};
InputState& state() {
    static InputState s;
    return s;
}
}  // namespace

void core_reset_input() { state() = InputState{}; }

HWND GetForegroundWindow() { return backend().focus_window(); }

BOOL GetCursorPos(POINT* p) {
    if (p == nullptr) return 0;
    POINT q{0, 0};
    if (!backend().get_cursor_pos(q)) return 0;
    *p = q;
    return 1;
}

BOOL SetCursorPos(std::int32_t x, std::int32_t y) {
    backend().set_cursor_pos(x, y);
    return 1;
}

std::int32_t MessageBoxA(HWND, const char* text, const char* caption, UINT style) {
    if (text == nullptr) text = "";
    if (caption == nullptr) caption = "Error";
    InputState& s = state();
    if (s.answering) {
        s.boxes.push_back(seams::RecordedBox{text, caption, style});
        return s.answer;
    }
    if (const char* mode = std::getenv("KVX_MESSAGE_BOXES"); mode != nullptr && std::strcmp(mode, "stderr") == 0) {
        // Unattended runs: no box, one line, the default button's answer.
        const msgbox::Box box(text, style);
        const msgbox::Button& def = box.buttons[box.focus];
        std::string line = box.text;
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        std::fprintf(stderr, "kvx: message box \"%s\": %s [answered %s]\n", caption, line.c_str(), def.label);
        std::fflush(stderr);
        return def.id;
    }
    const std::int32_t r = backend().message_box(text, caption, style);
    if (r == 0) {
        // No box could be shown: the caption and the text go to standard error.
        std::fprintf(stderr, "%s\n%s\n", caption, text);
        std::fflush(stderr);
    }
    return r;
}

namespace seams {
void answer_message_boxes(std::int32_t answer) {
    state().answering = true;
    state().answer = answer;
}
void stop_answering_message_boxes() { state().answering = false; }
const std::vector<RecordedBox>& recorded_boxes() { return state().boxes; }
void clear_recorded_boxes() { state().boxes.clear(); }

void fail_next(const char* operation) {
    if (operation != nullptr) ++state().armed[operation];
}
bool take_failure(const char* operation) {
    if (operation == nullptr) return false;
    auto& armed = state().armed;
    auto it = armed.find(operation);
    if (it == armed.end()) return false;
    if (--it->second <= 0) armed.erase(it);
    return true;
}
void clear_failures() { state().armed.clear(); }
}  // namespace seams

}  // namespace plat
