#include "app/window_controls_win32.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace quorvel {

namespace {

// Ids 1 and 2 are what the dialog manager sends for Enter and Esc; controls stay clear of them.
constexpr int FIRST_CONTROL_ID = 100;

void set_style_bit(HWND hwnd, LONG_PTR bit, bool on) {
    // Reading is the window's own; a write, even of the same style, goes to the window server.
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    const LONG_PTR wanted = on ? style | bit : style & ~bit;
    if (wanted != style) SetWindowLongPtrW(hwnd, GWL_STYLE, wanted);
}

const RadioDecl* radio_of(const ControlRow& row) { return std::get_if<RadioDecl>(&row.what); }

bool same_option(const ControlRow& a, const ControlRow& b) {
    const RadioDecl* x = radio_of(a);
    const RadioDecl* y = radio_of(b);
    return x && y && x->option == y->option;
}

// The radio buttons of one option are one group, which the next control ends: the arrow keys move
// within it (move_choice), Tab reaches only the chosen one (_choose).
bool starts_group(const std::vector<ControlRow>& table, std::size_t i) {
    const bool after_other = i == 0 || !same_option(table[i - 1], table[i]);
    return after_other && (radio_of(table[i]) || (i > 0 && radio_of(table[i - 1])));
}

// What a label shows first and how, for its size and its window alike.
std::wstring first_text(const LabelDecl& decl) {
    return ui::widen(decl.shows ? decl.words(default_option_texts().*decl.shows) : decl.text);
}
ui::LabelStyle label_style(const LabelDecl& decl) { return {decl.font, decl.ink, decl.fill, decl.chars, decl.center}; }

// The size of the control a row makes (of a spin box's arrows, with `arrows`).
ui::Size measure_row(ui::Theme& theme, const ControlRow& row, bool arrows) {
    return std::visit(
        [&](const auto& decl) {
            using Decl = std::decay_t<decltype(decl)>;
            if constexpr (std::is_same_v<Decl, LabelDecl>)
                return ui::Label::measure(theme, first_text(decl), label_style(decl));
            else if constexpr (std::is_same_v<Decl, ButtonDecl>)
                return ui::ThemedButton::measure(theme, {.chars = decl.chars});
            else if constexpr (std::is_same_v<Decl, CheckDecl> || std::is_same_v<Decl, RadioDecl>)
                return ui::Toggle::measure(theme, {.text = ui::widen(decl.text)});
            else if constexpr (std::is_same_v<Decl, EntryDecl> || std::is_same_v<Decl, SpinDecl>)
                return arrows ? ui::SpinArrows::measure(theme) : ui::Entry::measure(theme, {.chars = decl.chars});
            else
                return ui::Slider::measure(theme);
        },
        row.what);
}

// Calls visit(node, leaf) for each of the layout's leaves.
template <class Visit>
void for_each_leaf(TableLayout& layout, Visit&& visit) {
    ui::for_each_node(layout.root, [&](ui::Node& node) {
        if (node.flow == ui::Flow::leaf && node.control >= 0)
            visit(node, layout.leaves[static_cast<std::size_t>(node.control)]);
    });
}

}  // namespace

std::vector<HWND> WindowControls::Made::windows() const {
    if (spin) return {spin->entry().hwnd(), spin->arrows().hwnd()};
    return {control->hwnd()};
}

TableLayout WindowControls::measured(ui::Theme& theme) {
    const std::vector<ControlRow>& table = control_table();
    TableLayout layout = quorvel::lay_out(table);
    for_each_leaf(layout, [&](ui::Node& node, const LeafOf& leaf) {
        node.natural = measure_row(theme, table[leaf.row], leaf.arrows);
    });
    return layout;
}

WindowControls::WindowControls(HWND parent, ui::Theme& theme, Handlers handlers, Fitted fitted,
                               const std::function<bool(ButtonId)>& made_muted)
    : _parent(parent), _theme(theme), _handlers(std::move(handlers)) {
    const std::vector<ControlRow>& table = control_table();
    TableLayout& layout = fitted.layout;
    // Each window made at its place takes no move after, which would be messages to every control.
    ui::place(layout.root, fitted.client);
    std::vector<ui::Box> boxes(table.size());
    std::vector<ui::Box> arrows(table.size());
    for_each_leaf(layout, [&](const ui::Node& node, const LeafOf& leaf) { (leaf.arrows ? arrows : boxes)[leaf.row] = node.box; });

    const OptionTexts start = default_option_texts();
    _controls.reserve(table.size());
    int next_id = FIRST_CONTROL_ID;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::optional<ShownWhen> when = shown_when(table, i);
        _make(table[i], next_id, boxes[i], arrows[i], !when || start.*when->option == when->value, starts_group(table, i),
              made_muted);
    }
    for (const LeafOf& leaf : layout.leaves) {
        const Made& made = _controls[leaf.row];
        _placed.push_back(leaf.arrows ? &made.spin->arrows() : &made.main());
    }
    for (const DecorationOf& look : layout.decorations)
        _decorations.push_back({look.fill, look.border, look.focus_row ? _controls[*look.focus_row].entry : nullptr});
    _root = std::move(layout.root);

    for (const ControlRow& row : table)
        if (const RadioDecl* radio = radio_of(row); radio && radio->start) _choose(radio->option, radio->value);
}

void WindowControls::_make(const ControlRow& row, int& next_id, const ui::Box& box, const ui::Box& arrows, bool shown,
                           bool group, const std::function<bool(ButtonId)>& made_muted) {
    Made made{.row = &row};
    // The row's first window begins its group; a spin box's arrows go with their field.
    const auto place = [&](const ui::Box& at) {
        return ui::ChildPlace{.parent = _parent, .id = next_id++, .box = at, .shown = shown, .group = std::exchange(group, false)};
    };
    std::visit(
        [&](const auto& decl) {
            using Decl = std::decay_t<decltype(decl)>;
            if constexpr (std::is_same_v<Decl, LabelDecl>) {
                auto label = std::make_unique<ui::Label>(place(box), _theme, first_text(decl), label_style(decl));
                made.label = label.get();
                made.control = std::move(label);
            } else if constexpr (std::is_same_v<Decl, ButtonDecl>) {
                const std::wstring text = ui::widen(decl.text);
                ui::ChildPlace at = place(box);
                at.enabled = !made_muted(decl.id);
                auto button = std::make_unique<ui::ThemedButton>(
                    at, _theme,
                    ui::ThemedButton::Args{.text = text, .ink = decl.ink, .fill = decl.fill, .chars = decl.chars});
                button->on_click = [this, id = decl.id] { _handlers.on_button(id); };
                made.button = button.get();
                made.control = std::move(button);
            } else if constexpr (std::is_same_v<Decl, CheckDecl> || std::is_same_v<Decl, RadioDecl>) {
                constexpr bool radio = std::is_same_v<Decl, RadioDecl>;
                const std::wstring text = ui::widen(decl.text);
                auto toggle = std::make_unique<ui::Toggle>(
                    place(box), _theme,
                    ui::Toggle::Args{.kind = radio ? ui::ToggleKind::radio : ui::ToggleKind::check,
                                     .text = text,
                                     .checked = decl.start});
                if constexpr (radio)
                    toggle->on_click = [this, option = decl.option, value = decl.value] { _choose(option, value); };
                else
                    toggle->on_click = [this] { _handlers.on_option_change(); };
                made.toggle = toggle.get();
                made.control = std::move(toggle);
            } else if constexpr (std::is_same_v<Decl, EntryDecl>) {
                const std::wstring text = ui::widen(decl.range.start);
                auto entry =
                    std::make_unique<ui::Entry>(place(box), _theme, ui::Entry::Args{.text = text, .chars = decl.chars});
                made.entry = entry.get();
                made.control = std::move(entry);
            } else if constexpr (std::is_same_v<Decl, SpinDecl>) {
                const std::wstring text = ui::widen(decl.range.start);
                const ui::ChildPlace field = place(box);
                made.spin = std::make_unique<ui::SpinBox>(field, place(arrows), _theme,
                                                          ui::Entry::Args{.text = text, .chars = decl.chars},
                                                          ui::SpinRange{decl.range.min, decl.range.max});
                made.entry = &made.spin->entry();
            } else if constexpr (std::is_same_v<Decl, SliderDecl>) {
                auto slider = std::make_unique<ui::Slider>(
                    place(box), _theme,
                    ui::Slider::Args{.min = decl.range.min,
                                     .max = decl.range.max,
                                     .steps_per_unit = decl.range.steps_per_unit,
                                     .value = decl.range.start});
                slider->on_change = [this, option = decl.option](double value) { _show_value(option, value); };
                made.slider = slider.get();
                made.control = std::move(slider);
            }
        },
        row.what);
    if (ui::Entry* entry = made.entry) entry->on_focus_change = [this, entry] { _handlers.on_focus_change(*entry); };
    _controls.push_back(std::move(made));
}

void WindowControls::_show_value(double OptionTexts::*option, double value) {
    for (const Made& made : _controls) {
        const auto* label = std::get_if<LabelDecl>(&made.row->what);
        if (label && label->shows == option) made.label->set_text(ui::widen(label->words(value)));
    }
}

void WindowControls::_choose(bool OptionTexts::*option, bool value) {
    HWND chosen = nullptr;
    for (const Made& made : _controls) {
        const RadioDecl* radio = radio_of(*made.row);
        if (!radio || radio->option != option) continue;
        const bool on = radio->value == value;
        made.toggle->set_checked(on);
        set_style_bit(made.toggle->hwnd(), WS_TABSTOP, on);
        if (on) chosen = made.toggle->hwnd();
    }
    const std::vector<ControlRow>& table = control_table();
    const HWND focus = GetFocus();
    bool focus_hidden = false;
    bool changed = false;
    for (std::size_t i = 0; i < _controls.size(); ++i) {
        const std::optional<ShownWhen> when = shown_when(table, i);
        if (!when || when->option != option) continue;
        const bool shown = when->value == value;
        for (HWND window : _controls[i].windows()) {
            // The window's own flag: a control of a parent not shown yet is not visible either.
            if (((GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0) == shown) continue;
            changed = true;
            focus_hidden = focus_hidden || (!shown && window == focus);
            ShowWindow(window, shown ? SW_SHOWNA : SW_HIDE);
        }
    }
    // Keys must not go on reaching a control nobody can see.
    if (focus_hidden && chosen) SetFocus(chosen);
    if (changed) InvalidateRect(_parent, nullptr, FALSE);
}

bool WindowControls::move_choice(HWND focus, bool back) {
    std::vector<const Made*> group;
    const Made* at = nullptr;
    for (const Made& made : _controls)
        if (made.toggle && made.toggle->hwnd() == focus) at = &made;
    if (!at || !radio_of(*at->row)) return false;
    for (const Made& made : _controls)
        if (same_option(*made.row, *at->row)) group.push_back(&made);
    // The dialog manager moves the focus between owner-drawn radio buttons without choosing: an
    // arrow chooses the one it moves to, as with the system's radio buttons.
    const std::size_t i = static_cast<std::size_t>(std::find(group.begin(), group.end(), at) - group.begin());
    const Made& next = *group[(i + (back ? group.size() - 1 : 1)) % group.size()];
    SetFocus(next.toggle->hwnd());
    next.toggle->command(BN_CLICKED);
    return true;
}

const WindowControls::Made* WindowControls::_find(ButtonId id) const {
    for (const Made& made : _controls)
        if (made.button && std::get<ButtonDecl>(made.row->what).id == id) return &made;
    return nullptr;
}

ui::ThemedButton& WindowControls::button(ButtonId id) const {
    const Made* made = _find(id);
    if (!made) throw std::logic_error("The window has no such button.");
    return *made->button;
}

ui::ThemedButton* WindowControls::button_of(HWND hwnd) const {
    for (const Made& made : _controls)
        if (made.button && made.button->hwnd() == hwnd) return made.button;
    return nullptr;
}

ui::Label& WindowControls::label(Role role) const {
    for (const Made& made : _controls) {
        const auto* label = std::get_if<LabelDecl>(&made.row->what);
        if (label && label->role == role) return *made.label;
    }
    throw std::logic_error("The window has no such label.");
}

std::vector<HWND> WindowControls::_tab_order() const {
    std::vector<HWND> order;
    for (const Made& made : _controls)
        for (HWND window : made.windows()) order.push_back(window);
    return order;
}

bool WindowControls::can_take_focus(HWND hwnd) const {
    const std::vector<HWND> order = _tab_order();
    // Its own style, not IsWindowVisible: a hidden window's controls can hold the focus too.
    const LONG_PTR wanted = WS_VISIBLE | WS_TABSTOP;
    return hwnd && std::find(order.begin(), order.end(), hwnd) != order.end() &&
           (GetWindowLongPtrW(hwnd, GWL_STYLE) & (wanted | WS_DISABLED)) == wanted;
}

HWND WindowControls::nearest_focus(HWND from) const {
    const std::vector<HWND> order = _tab_order();
    const auto at = std::find(order.begin(), order.end(), from);
    if (!from || at == order.end()) return nullptr;
    const std::ptrdiff_t i = at - order.begin();
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(order.size());
    for (std::ptrdiff_t d = 1; d < n; ++d)
        for (const std::ptrdiff_t j : {i - d, i + d})
            if (j >= 0 && j < n && can_take_focus(order[static_cast<std::size_t>(j)]))
                return order[static_cast<std::size_t>(j)];
    return nullptr;
}

void WindowControls::set_option_enabled(std::string OptionTexts::*field, bool enabled) {
    for (const Made& made : _controls) {
        const auto* entry = std::get_if<EntryDecl>(&made.row->what);
        const auto* spin = std::get_if<SpinDecl>(&made.row->what);
        if (!(entry && entry->option == field) && !(spin && spin->option == field)) continue;
        for (HWND window : made.windows()) {
            // As it is already (the controller's first look at start-up), it is not painted again.
            if ((IsWindowEnabled(window) != FALSE) == enabled) continue;
            // A disabled control keeps no focus: the keys move on to the nearest one that can act.
            if (!enabled && GetFocus() == window)
                if (HWND next = nearest_focus(window)) SetFocus(next);
            EnableWindow(window, enabled ? TRUE : FALSE);
            InvalidateRect(window, nullptr, TRUE);
        }
    }
}

OptionTexts WindowControls::option_texts() const {
    OptionTexts texts;
    for (const Made& made : _controls) {
        std::visit(
            [&](const auto& decl) {
                using Decl = std::decay_t<decltype(decl)>;
                if constexpr (std::is_same_v<Decl, EntryDecl> || std::is_same_v<Decl, SpinDecl>)
                    texts.*decl.option = ui::narrow(made.entry->text());
                else if constexpr (std::is_same_v<Decl, SliderDecl>)
                    texts.*decl.option = made.slider->value();
                else if constexpr (std::is_same_v<Decl, CheckDecl>)
                    texts.*decl.option = made.toggle->checked();
                // A radio button speaks for its option only while it is the chosen one.
                else if constexpr (std::is_same_v<Decl, RadioDecl>) {
                    if (made.toggle->checked()) texts.*decl.option = decl.value;
                }
            },
            made.row->what);
    }
    return texts;
}

}  // namespace quorvel
