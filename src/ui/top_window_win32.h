#pragma once
// The window-class plumbing of a top-level window: the class registered once, the object found
// from the handle from WM_NCCREATE on and forgotten at WM_NCDESTROY, and nothing unwinding through
// the system's window procedure.
#include <windows.h>

#include <functional>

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
    // Messages go to `handler`, which may be called during this constructor already. A failure to
    // create the window throws.
    TopWindow(HINSTANCE instance, const TopWindowStyle& style, Handler handler);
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

private:
    static LRESULT CALLBACK _proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    Handler _handler;
    HWND _hwnd = nullptr;
    bool _ending = false;
};

}  // namespace quorvel::ui
