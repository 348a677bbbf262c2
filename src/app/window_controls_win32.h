#pragma once
// The controls of the window's table (app/window_table.h), made in one parent window: found by what
// they are for, laid out and read. Every made control stays reachable here, so a state that several
// of them take (enabled or not) is set by walking them.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/view.h"
#include "app/window_table.h"
#include "ui/button_win32.h"
#include "ui/entry_win32.h"
#include "ui/label_win32.h"
#include "ui/layout.h"
#include "ui/slider_win32.h"
#include "ui/spin_box_win32.h"
#include "ui/theme_win32.h"
#include "ui/toggle_win32.h"

namespace quorvel {

class WindowControls {
public:
    // What the panels and the entries' frames paint under the controls.
    struct Decoration {
        COLORREF fill = 0;
        COLORREF border = 0;
        const ui::Entry* focus = nullptr;  // the entry whose keyboard focus lights the border; hidden with it
    };
    struct Handlers {
        std::function<void(ButtonId)> on_button;
        std::function<void()> on_option_change;  // a check box was ticked or cleared
        std::function<void(const ui::Entry&)> on_focus_change;  // the frame to paint again
    };

    // The table's layout with each control measured from its row at the theme's dpi: what the window
    // is sized for before it, or any control, exists.
    static TableLayout measured(ui::Theme& theme);
    // The table as measured() and the client box it fills.
    struct Fitted {
        TableLayout layout;
        ui::Box client;
    };

    // Makes each control at its place in `fitted` and, on a line of an option's other value, hidden,
    // and each button for which `made_muted` says so disabled: at start-up no control moves, and none
    // is shown, hidden, enabled or disabled after it is made.
    WindowControls(HWND parent, ui::Theme& theme, Handlers handlers, Fitted fitted,
                   const std::function<bool(ButtonId)>& made_muted);
    WindowControls(const WindowControls&) = delete;
    WindowControls& operator=(const WindowControls&) = delete;

    // The table's layout tree, placed: its leaves index placed(), its decorations decoration(). Called once.
    ui::Node lay_out() { return std::move(_root); }
    const std::vector<ui::Control*>& placed() const { return _placed; }
    ui::Control& at_leaf(int control) const { return *_placed[static_cast<std::size_t>(control)]; }
    const Decoration& decoration(int index) const { return _decorations[static_cast<std::size_t>(index)]; }

    // The option fields as they stand.
    OptionTexts option_texts() const;
    // The arrows keys on a radio button: the focus moves to the next one of its group (the one before,
    // with `back`), wrapping round, and chooses it. False when `focus` is no radio button.
    bool move_choice(HWND focus, bool back);
    ui::ThemedButton& button(ButtonId id) const;
    // The table's button with this window, or nullptr.
    ui::ThemedButton* button_of(HWND hwnd) const;
    ui::Label& label(Role role) const;
    // One of the table's windows that can take the focus: shown, enabled, a tab stop.
    bool can_take_focus(HWND hwnd) const;
    // The control nearest to `from` in the tab order that can take the focus, the one before it
    // first; nullptr when none can, or `from` is none of the table's.
    HWND nearest_focus(HWND from) const;
    // Mutes the field that shows `field`, or lets it act again; the focus leaves it first.
    void set_option_enabled(std::string OptionTexts::* field, bool enabled);

private:
    // One row of the table, made: a spin box is two windows, every other kind one. The typed
    // pointers are the kinds the window reads or changes after making them.
    struct Made {
        const ControlRow* row = nullptr;
        std::unique_ptr<ui::Control> control{};
        std::unique_ptr<ui::SpinBox> spin{};
        ui::Label* label = nullptr;
        ui::ThemedButton* button = nullptr;
        ui::Toggle* toggle = nullptr;
        ui::Entry* entry = nullptr;
        ui::Slider* slider = nullptr;
        // The window that holds the text, the value or the focus.
        ui::Control& main() const { return spin ? spin->entry() : *control; }
        std::vector<HWND> windows() const;
    };

    // Makes a row's control at `box` (a spin box's arrows at `arrows`), shown or not.
    void _make(const ControlRow& row, int& next_id, const ui::Box& box, const ui::Box& arrows, bool shown, bool group,
               const std::function<bool(ButtonId)>& made_muted);
    // Chooses the radio buttons of `option` that give it `value` (the one of its group that Tab
    // reaches) and shows the lines shown for that value, hiding the others.
    void _choose(bool OptionTexts::*option, bool value);
    // The labels that show `option`, in its words.
    void _show_value(double OptionTexts::*option, double value);
    const Made* _find(ButtonId id) const;
    // Every window of the table, in its order.
    std::vector<HWND> _tab_order() const;

    HWND _parent;
    ui::Theme& _theme;
    Handlers _handlers;
    std::vector<Made> _controls;  // in the table's order
    ui::Node _root;
    std::vector<ui::Control*> _placed;  // by layout leaf
    std::vector<Decoration> _decorations;
};

}  // namespace quorvel
