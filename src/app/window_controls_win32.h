#pragma once
// The main window's controls, declared once: what each one is, how it looks, where it sits and what
// it is for. The window walks this table to make, lay out and read them; their ids, their order on
// the screen and the tab order are the table's order.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/view.h"
#include "ui/button_win32.h"
#include "ui/entry_win32.h"
#include "ui/label_win32.h"
#include "ui/layout.h"
#include "ui/spin_box_win32.h"
#include "ui/theme.h"
#include "ui/theme_win32.h"

namespace quorvel {

enum class ControlKind { label, button, check, radio, entry, spin_box, slider };

// The window's parts, from the top. A header and a footer sit on the background; the rest are panels.
enum class Group { header, controls, repeat, speed, files, footer };

// What the window itself finds a control by, beyond a button's ButtonId and an option's field.
enum class Role { none, status, info, speed_label };

// The OptionTexts field a control shows and the controller reads: a text for an entry or a spin box,
// a switch for a check box or a radio button, a number for the slider.
using OptionField =
    std::variant<std::monostate, std::string OptionTexts::*, bool OptionTexts::*, double OptionTexts::*>;

struct ControlDecl {
    ControlKind kind = ControlKind::label;
    // UTF-8. A control that shows an option starts from that option's default instead.
    std::string text{};
    // Labels' font; buttons' and labels' colours.
    ui::FontId font = ui::FontId::normal;
    ui::theme::Color ink = ui::theme::INK2;
    ui::theme::Color fill = ui::theme::PANEL;
    int chars = 0;  // width in "0"s of its font; a label with none is as wide as its first text
    bool center = false;

    // Where it sits: in its group, on the line it starts or, with same_line, on the line before.
    Group group = Group::header;
    bool same_line = false;
    int gap_above = 0;  // above the line it starts
    ui::Edges margin{};  // around it on its line
    int grow = 0;       // as ui::Node: its share of a line's spare width
    bool fill_line = false;  // as ui::Node::fill: the full width when alone on its line, else the line's height
    // A line shown only in one mode: the recorded-timing lines and the fixed-interval lines take
    // turns in one place.
    std::optional<bool> shown_when_fixed{};

    // What it is for.
    OptionField option{};
    bool radio_value = true;  // a radio button: the value it gives its option
    std::optional<ButtonId> button{};
    Role role = Role::none;
};

const std::vector<ControlDecl>& control_table();

// The table's controls, made in one parent window: found by what they are for, laid out and read.
// Every made control stays reachable here, so a state that several of them take (enabled or not)
// is set by walking them.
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
        std::function<void(const ui::Entry&)> on_focus_change;  // the frame to paint again
    };

    WindowControls(HWND parent, ui::Theme& theme, Handlers handlers);
    WindowControls(const WindowControls&) = delete;
    WindowControls& operator=(const WindowControls&) = delete;

    // The layout tree: its leaves index placed(), its decorations decorations(). Called once.
    ui::Node lay_out();
    const std::vector<ui::Control*>& placed() const { return _placed; }
    ui::Control& at_leaf(int control) const { return *_placed[static_cast<std::size_t>(control)]; }
    const Decoration& decoration(int index) const { return _decorations[static_cast<std::size_t>(index)]; }

    // The option fields as they stand.
    OptionTexts option_texts() const;
    // Shows the lines of one mode, and chooses its radio button: the one of its group that Tab reaches.
    void show_mode_lines(bool fixed);
    // The arrow keys on a radio button: the focus moves to the next one of its group (the one before,
    // with `back`), wrapping round, and chooses it. False when `focus` is no radio button.
    bool move_choice(HWND focus, bool back);
    ui::ThemedButton& button(ButtonId id) const;
    ui::Label& label(Role role) const;

private:
    // One row of the table, made: a spin box is two windows, every other kind one.
    struct Made {
        const ControlDecl* decl = nullptr;
        std::unique_ptr<ui::Control> control;
        std::unique_ptr<ui::SpinBox> spin;
        // The window that holds the text, the value or the focus.
        ui::Control& main() const;
        std::vector<HWND> windows() const;
        template <class T>
        T& as() const;
    };

    void _make(const ControlDecl& decl, int& next_id);
    // The radio buttons of one option, in the table's order.
    std::vector<const Made*> _radios_of(const OptionField& option) const;
    // Checks the radio buttons of `option` that give it `value`, unchecks the others; the one checked,
    // the one of its group that Tab reaches.
    HWND _choose(const OptionField& option, bool value);
    ui::Node _node_of(const Made& made);
    ui::Node _group(Group group, std::vector<ui::Node> lines);
    ui::Node _leaf(ui::Control& control);
    ui::Node _entry_frame(ui::Entry& entry);
    ui::Node _spin_frame(ui::SpinBox& spin);
    ui::Node _panel(std::vector<ui::Node> children);
    const Made* _find(ButtonId id) const;

    HWND _parent;
    ui::Theme& _theme;
    Handlers _handlers;
    std::vector<Made> _controls;        // in the table's order
    std::vector<ui::Control*> _placed;  // by layout leaf
    std::vector<Decoration> _decorations;
};

}  // namespace quorvel
