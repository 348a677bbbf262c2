#include "app/window_controls_win32.h"

#include <algorithm>
#include <stdexcept>

#include "hotkeys/hotkeys.h"
#include "ui/slider_win32.h"
#include "ui/toggle_win32.h"

namespace quorvel {

namespace theme = ui::theme;
using ui::column;
using ui::FontId;
using ui::Node;
using ui::row;

namespace {

// Ids 1 and 2 are what the dialog manager sends for Enter and Esc; controls stay clear of them.
constexpr int FIRST_CONTROL_ID = 100;

// Layout pixels; they stay the same at every DPI.
constexpr int MARGIN_X = 14;
constexpr int PANEL_PAD = 12;
constexpr int ENTRY_PAD_X = 3;  // text inside an entry's frame
constexpr int ENTRY_PAD_Y = 2;

// The option whose radio buttons choose which lines are shown.
const OptionField MODE{&OptionTexts::fixed};

void set_style_bit(HWND hwnd, LONG_PTR bit, bool on) {
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    SetWindowLongPtrW(hwnd, GWL_STYLE, on ? style | bit : style & ~bit);
}

}  // namespace

const std::vector<ControlDecl>& control_table() {
    using enum ControlKind;
    static const std::vector<ControlDecl> controls{
        {.kind = label, .text = theme::APP_NAME, .font = FontId::title, .ink = theme::INK, .fill = theme::BG,
         .group = Group::header, .fill_line = true},
        {.kind = label, .text = IDLE_STATUS, .font = FontId::mono, .ink = theme::INK3, .fill = theme::BG,
         .group = Group::header, .gap_above = 2, .fill_line = true, .role = Role::status},

        {.kind = button, .text = RECORD_LABEL, .ink = theme::INK, .fill = theme::BLUE, .chars = 12,
         .group = Group::controls, .margin = {0, 0, 5, 0}, .grow = 1, .button = ButtonId::record},
        {.kind = button, .text = PLAY_LABEL, .ink = theme::INK, .fill = theme::BLUE, .chars = 12,
         .group = Group::controls, .same_line = true, .margin = {0, 0, 5, 0}, .grow = 1, .button = ButtonId::play},
        {.kind = button, .text = STOP_LABEL, .ink = theme::INK, .fill = theme::SECONDARY, .chars = 12,
         .group = Group::controls, .same_line = true, .grow = 1, .button = ButtonId::stop},
        {.kind = label, .text = NO_RECORDING_INFO, .font = FontId::mono, .ink = theme::INK3,
         .group = Group::controls, .gap_above = 10, .fill_line = true, .role = Role::info},

        {.kind = label, .text = "REPEAT", .font = FontId::heading, .ink = theme::CYAN, .group = Group::repeat,
         .fill_line = true},
        {.kind = spin_box, .chars = 8, .group = Group::repeat, .gap_above = 8, .option = &OptionTexts::repeat},
        {.kind = label, .text = "times", .group = Group::repeat, .same_line = true, .margin = {8, 0, 16, 0}},
        {.kind = check, .text = "Forever", .group = Group::repeat, .same_line = true,
         .option = &OptionTexts::forever},
        {.kind = label, .text = "Pause between passes", .group = Group::repeat, .gap_above = 8},
        {.kind = entry, .chars = 6, .group = Group::repeat, .same_line = true, .margin = {8, 0, 8, 0},
         .option = &OptionTexts::gap},
        {.kind = label, .text = "sec", .group = Group::repeat, .same_line = true},

        {.kind = label, .text = "SPEED", .font = FontId::heading, .ink = theme::CYAN, .group = Group::speed,
         .fill_line = true},
        {.kind = radio, .text = "Use recorded timing", .group = Group::speed, .gap_above = 6,
         .option = &OptionTexts::fixed, .radio_value = false},
        {.kind = radio, .text = "Fixed interval (ignore recorded gaps)", .group = Group::speed, .gap_above = 6,
         .option = &OptionTexts::fixed, .radio_value = true},
        {.kind = slider, .group = Group::speed, .gap_above = 8, .grow = 1, .shown_when_fixed = false,
         .option = &OptionTexts::speed},
        {.kind = label, .text = speed_label(OptionTexts{}.speed), .font = FontId::mono, .ink = theme::AMBER,
         .chars = 7, .center = true, .group = Group::speed, .same_line = true, .shown_when_fixed = false,
         .role = Role::speed_label},
        {.kind = label, .text = "Click every", .group = Group::speed, .shown_when_fixed = true},
        {.kind = entry, .chars = 7, .group = Group::speed, .same_line = true, .margin = {8, 0, 8, 0},
         .shown_when_fixed = true, .option = &OptionTexts::interval},
        {.kind = label, .text = "ms", .group = Group::speed, .same_line = true, .shown_when_fixed = true},
        {.kind = check, .text = "Replay cursor movement (needed for drags)", .group = Group::speed, .gap_above = 10,
         .option = &OptionTexts::move},

        {.kind = button, .text = "Save", .ink = theme::INK, .fill = theme::SECONDARY, .chars = 8,
         .group = Group::files, .margin = {2, 0, 2, 0}, .grow = 1, .button = ButtonId::save},
        {.kind = button, .text = "Load", .ink = theme::INK, .fill = theme::SECONDARY, .chars = 8,
         .group = Group::files, .same_line = true, .margin = {2, 0, 2, 0}, .grow = 1, .button = ButtonId::load},
        {.kind = button, .text = "Clear", .ink = theme::INK, .fill = theme::SECONDARY, .chars = 8,
         .group = Group::files, .same_line = true, .margin = {2, 0, 2, 0}, .grow = 1, .button = ButtonId::clear},

        {.kind = label, .text = hotkey_footer(), .font = FontId::footer, .ink = theme::INK3, .fill = theme::BG,
         .group = Group::footer, .fill_line = true},
        {.kind = label, .text = "Hotkeys work even when this window is not focused.", .font = FontId::footer,
         .ink = theme::FOOTER2, .fill = theme::BG, .group = Group::footer, .fill_line = true},
    };
    return controls;
}

ui::Control& WindowControls::Made::main() const { return spin ? spin->entry() : *control; }

std::vector<HWND> WindowControls::Made::windows() const {
    if (spin) return {spin->entry().hwnd(), spin->arrows().hwnd()};
    return {control->hwnd()};
}

template <class T>
T& WindowControls::Made::as() const {
    return dynamic_cast<T&>(main());
}

WindowControls::WindowControls(HWND parent, ui::Theme& theme, Handlers handlers)
    : _parent(parent), _theme(theme), _handlers(std::move(handlers)) {
    const std::vector<ControlDecl>& table = control_table();
    _controls.reserve(table.size());
    int next_id = FIRST_CONTROL_ID;
    for (const ControlDecl& decl : table) _make(decl, next_id);
    // The radio buttons of one option are one group, which the next control ends: the arrow keys
    // move within it (move_choice), Tab reaches only the chosen one (show_mode_lines).
    for (std::size_t i = 0; i < _controls.size(); ++i) {
        const Made& made = _controls[i];
        if (made.decl->kind != ControlKind::radio) continue;
        const bool first = i == 0 || _controls[i - 1].decl->kind != ControlKind::radio ||
                           _controls[i - 1].decl->option != made.decl->option;
        if (first) set_style_bit(made.main().hwnd(), WS_GROUP, true);
        if (i + 1 < _controls.size() && _controls[i + 1].decl->option != made.decl->option)
            set_style_bit(_controls[i + 1].main().hwnd(), WS_GROUP, true);
    }
}

void WindowControls::_make(const ControlDecl& decl, int& next_id) {
    // A control that shows an option starts from the option's default.
    const OptionTexts defaults;
    const auto* text_field = std::get_if<std::string OptionTexts::*>(&decl.option);
    const auto* switch_field = std::get_if<bool OptionTexts::*>(&decl.option);
    const auto* number_field = std::get_if<double OptionTexts::*>(&decl.option);
    const std::wstring text = ui::widen(text_field ? defaults.**text_field : decl.text);
    const bool on = decl.kind == ControlKind::radio ? decl.radio_value : true;
    const bool checked = switch_field && defaults.**switch_field == on;

    Made made{&decl, nullptr, nullptr};
    const HWND parent = _parent;
    switch (decl.kind) {
    case ControlKind::label:
        made.control = std::make_unique<ui::Label>(parent, next_id++, _theme, text,
                                                   ui::LabelStyle{decl.font, decl.ink, decl.fill, decl.chars, decl.center});
        break;
    case ControlKind::button: {
        auto button = std::make_unique<ui::ThemedButton>(
            parent, next_id++, _theme, ui::ThemedButton::Args{.text = text, .ink = decl.ink, .fill = decl.fill, .chars = decl.chars});
        if (decl.button)
            button->on_click = [this, id = *decl.button] { _handlers.on_button(id); };
        made.control = std::move(button);
        break;
    }
    case ControlKind::check:
    case ControlKind::radio: {
        const bool radio = decl.kind == ControlKind::radio;
        auto toggle = std::make_unique<ui::Toggle>(
            parent, next_id++, _theme,
            ui::Toggle::Args{.kind = radio ? ui::ToggleKind::radio : ui::ToggleKind::check, .text = text, .checked = checked});
        if (radio)
            toggle->on_click = [this, &decl] {
                if (decl.option == MODE) show_mode_lines(decl.radio_value);
                else _choose(decl.option, decl.radio_value);
            };
        made.control = std::move(toggle);
        break;
    }
    case ControlKind::entry:
        made.control = std::make_unique<ui::Entry>(parent, next_id++, _theme, ui::Entry::Args{.text = text, .chars = decl.chars});
        break;
    case ControlKind::spin_box:
        made.spin = std::make_unique<ui::SpinBox>(parent, next_id, _theme, ui::Entry::Args{.text = text, .chars = decl.chars});
        next_id += 2;
        break;
    case ControlKind::slider: {
        auto slider = std::make_unique<ui::Slider>(parent, next_id++, _theme, number_field ? defaults.**number_field : 0.0);
        slider->on_change = [this](double value) { label(Role::speed_label).set_text(ui::widen(speed_label(value))); };
        made.control = std::move(slider);
        break;
    }
    }
    if (auto* entry = dynamic_cast<ui::Entry*>(&made.main()))
        entry->on_focus_change = [this, entry] { _handlers.on_focus_change(*entry); };
    _controls.push_back(std::move(made));
}

// Lines stack in their group, each the row of its controls (or the control alone); a line of the
// other mode than the line before it shares that line's place.
Node WindowControls::lay_out() {
    struct Line {
        std::vector<Node> nodes;
        int gap_above = 0;
        std::optional<bool> shown_when_fixed;
    };
    const auto take_turns = [](const Line& a, const Line& b) {
        return a.shown_when_fixed && b.shown_when_fixed && *a.shown_when_fixed != *b.shown_when_fixed;
    };
    std::vector<Node> groups;
    std::vector<Line> lines;
    std::optional<Group> group;
    const auto end_group = [&] {
        if (!group) return;
        std::vector<Node> places;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Line& line = lines[i];
            Node node = line.nodes.size() == 1 ? std::move(line.nodes.front()) : row(std::move(line.nodes));
            if (i > 0 && take_turns(lines[i - 1], line)) {
                // A line itself is never an overlay: one here is the shared place, already made.
                Node& before = places.back();
                if (before.flow != ui::Flow::overlay) {
                    const int gap = lines[i - 1].gap_above;
                    before.margin.top -= gap;
                    before = ui::overlay({std::move(before)});
                    before.margin.top = gap;
                }
                before.children.push_back(std::move(node));
                continue;
            }
            node.margin.top += line.gap_above;
            places.push_back(std::move(node));
        }
        groups.push_back(_group(*group, std::move(places)));
        lines.clear();
    };
    for (const Made& made : _controls) {
        const ControlDecl& decl = *made.decl;
        if (decl.group != group) {
            end_group();
            group = decl.group;
        }
        if (!decl.same_line || lines.empty()) lines.push_back({{}, decl.gap_above, decl.shown_when_fixed});
        lines.back().nodes.push_back(_node_of(made));
    }
    end_group();
    return column(std::move(groups));
}

Node WindowControls::_node_of(const Made& made) {
    const ControlDecl& decl = *made.decl;
    Node node = made.spin ? _spin_frame(*made.spin)
                : decl.kind == ControlKind::entry ? _entry_frame(made.as<ui::Entry>())
                                                  : _leaf(*made.control);
    node.margin = decl.margin;
    node.grow = decl.grow;
    node.fill = decl.fill_line;
    return node;
}

Node WindowControls::_group(Group group, std::vector<Node> lines) {
    switch (group) {
    case Group::header: {
        Node header = column(std::move(lines));
        header.margin = {MARGIN_X, 14, MARGIN_X, 2};
        return header;
    }
    case Group::footer: {
        Node footer = column(std::move(lines));
        footer.margin = {MARGIN_X, 4, MARGIN_X, 12};
        return footer;
    }
    default:
        return _panel(std::move(lines));
    }
}

Node WindowControls::_leaf(ui::Control& control) {
    Node node = ui::leaf(static_cast<int>(_placed.size()));
    _placed.push_back(&control);
    return node;
}

Node WindowControls::_entry_frame(ui::Entry& entry) {
    Node frame = column({_leaf(entry)});
    frame.fill = false;
    frame.border = 1;
    frame.padding = {ENTRY_PAD_X, ENTRY_PAD_Y, ENTRY_PAD_X, ENTRY_PAD_Y};
    frame.decoration = static_cast<int>(_decorations.size());
    _decorations.push_back({theme::BG, theme::LINE, &entry});
    return frame;
}

Node WindowControls::_spin_frame(ui::SpinBox& spin) {
    Node text = _leaf(spin.entry());
    text.margin = {ENTRY_PAD_X, ENTRY_PAD_Y, ENTRY_PAD_X, ENTRY_PAD_Y};
    Node arrows = _leaf(spin.arrows());
    arrows.fill = true;
    Node frame = row({text, arrows});
    frame.fill = false;
    frame.border = 1;
    frame.decoration = static_cast<int>(_decorations.size());
    _decorations.push_back({theme::BG, theme::LINE, &spin.entry()});
    return frame;
}

Node WindowControls::_panel(std::vector<Node> children) {
    Node node = column(std::move(children));
    node.margin = {MARGIN_X, 6, MARGIN_X, 6};
    node.border = 1;
    node.padding = {PANEL_PAD, PANEL_PAD, PANEL_PAD, PANEL_PAD};
    node.decoration = static_cast<int>(_decorations.size());
    _decorations.push_back({theme::PANEL, theme::LINE, nullptr});
    return node;
}

HWND WindowControls::_choose(const OptionField& option, bool value) {
    HWND chosen = nullptr;
    for (const Made* made : _radios_of(option)) {
        const bool on = made->decl->radio_value == value;
        made->as<ui::Toggle>().set_checked(on);
        set_style_bit(made->main().hwnd(), WS_TABSTOP, on);
        if (on) chosen = made->main().hwnd();
    }
    return chosen;
}

void WindowControls::show_mode_lines(bool fixed) {
    const HWND choice = _choose(MODE, fixed);
    const HWND focus = GetFocus();
    bool focus_hidden = false;
    for (const Made& made : _controls) {
        const ControlDecl& decl = *made.decl;
        if (!decl.shown_when_fixed) continue;
        const bool shown = *decl.shown_when_fixed == fixed;
        for (HWND window : made.windows()) {
            focus_hidden = focus_hidden || (!shown && window == focus);
            ShowWindow(window, shown ? SW_SHOWNA : SW_HIDE);
        }
    }
    // Keys must not go on reaching a control nobody can see.
    if (focus_hidden && choice) SetFocus(choice);
    InvalidateRect(_parent, nullptr, FALSE);
}

std::vector<const WindowControls::Made*> WindowControls::_radios_of(const OptionField& option) const {
    std::vector<const Made*> radios;
    for (const Made& made : _controls)
        if (made.decl->kind == ControlKind::radio && made.decl->option == option) radios.push_back(&made);
    return radios;
}

bool WindowControls::move_choice(HWND focus, bool back) {
    for (const Made& made : _controls) {
        if (made.decl->kind != ControlKind::radio || made.main().hwnd() != focus) continue;
        // The dialog manager moves the focus between owner-drawn radio buttons without choosing:
        // an arrow chooses the one it moves to, as with the system's radio buttons.
        const std::vector<const Made*> group = _radios_of(made.decl->option);
        const std::size_t at = static_cast<std::size_t>(std::find(group.begin(), group.end(), &made) - group.begin());
        const Made& next = *group[(at + (back ? group.size() - 1 : 1)) % group.size()];
        SetFocus(next.main().hwnd());
        next.main().command(BN_CLICKED);
        return true;
    }
    return false;
}

const WindowControls::Made* WindowControls::_find(ButtonId id) const {
    for (const Made& made : _controls)
        if (made.decl->button == id) return &made;
    return nullptr;
}

ui::ThemedButton& WindowControls::button(ButtonId id) const {
    const Made* made = _find(id);
    if (!made) throw std::logic_error("The window has no such button.");
    return made->as<ui::ThemedButton>();
}

ui::Label& WindowControls::label(Role role) const {
    for (const Made& made : _controls)
        if (made.decl->role == role) return made.as<ui::Label>();
    throw std::logic_error("The window has no such label.");
}

OptionTexts WindowControls::option_texts() const {
    OptionTexts texts;
    for (const Made& made : _controls) {
        const ControlDecl& decl = *made.decl;
        if (const auto* text = std::get_if<std::string OptionTexts::*>(&decl.option))
            texts.**text = ui::narrow(made.as<ui::Entry>().text());
        else if (const auto* number = std::get_if<double OptionTexts::*>(&decl.option))
            texts.**number = made.as<ui::Slider>().value();
        else if (const auto* on = std::get_if<bool OptionTexts::*>(&decl.option)) {
            const bool checked = made.as<ui::Toggle>().checked();
            // A radio button speaks for its option only while it is the chosen one.
            if (decl.kind != ControlKind::radio) texts.**on = checked;
            else if (checked) texts.**on = decl.radio_value;
        }
    }
    return texts;
}

}  // namespace quorvel
