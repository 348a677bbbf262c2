#pragma once
// The window-class plumbing of a top-level window: the class registered once, the object found
// from the handle from WM_NCCREATE on and forgotten at WM_NCDESTROY, the parent's messages about a
// child Control handed back to it, and nothing unwinding through the system's window procedure:
// what the window's code throws is reported instead.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace quorvel::ui {

struct TopWindowStyle {
    const wchar_t* class_name;
    const wchar_t* title;
    DWORD style;
    DWORD ex_style;
    SIZE size;
};

class TopWindow {
public:
    using Handler = std::function<LRESULT(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)>;
    // Shows an error to the user (the main window: through the controller's boxes).
    using Reporter = std::function<void(std::string_view text)>;
    // Messages go to `handler`, which may be called during this constructor already; a message
    // whose handler throws gets the system's answer, and the error goes to `report`. A failure to
    // create the window throws.
    TopWindow(HINSTANCE instance, const TopWindowStyle& style, Handler handler, Reporter report);
    // A window that goes with its owner ends no message loop: only a close or destroy() does.
    ~TopWindow();
    TopWindow(const TopWindow&) = delete;
    TopWindow& operator=(const TopWindow&) = delete;

    // nullptr once the window is gone.
    HWND hwnd() const { return _hwnd; }
    // Ends the message loop as it goes.
    void destroy();
    // Goes without ending the message loop.
    void destroy_quietly();
    // While on, the messages a child Control's window sends its parent (WM_CTLCOLOR*, WM_DRAWITEM,
    // WM_SETCURSOR, WM_COMMAND, WM_NOTIFY, WM_HSCROLL) go to that Control, not to the handler, and a
    // change of the focus cues (WM_CHANGEUISTATE) reaches every child. Off until every control is
    // made, and again before they go.
    void reflect(bool on) { _reflecting = on; }

    // Runs `fn` and reports what it throws: the one path for the errors of the window's own code and
    // of the code it calls (the controller).
    template <class Fn>
    void guard(Fn&& fn) noexcept {
        try {
            fn();
        } catch (...) {
            report(current_error_text());
        }
    }
    // Hands `text` to the reporter. A reporter that shows a box keeps to one at a time: the loop of a
    // box that is up can bring the same failure back (a paint, a resize). A reporter that throws
    // loses only its report.
    void report(std::string_view text) noexcept;
    // What the exception being handled says; only inside a catch.
    static std::string current_error_text();

private:
    static LRESULT CALLBACK _proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    // True when the message was a child Control's and `result` is its answer.
    bool _reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

    Handler _handler;
    Reporter _report;
    HWND _hwnd = nullptr;
    bool _ending = false;
    bool _reflecting = false;
};

}  // namespace quorvel::ui
