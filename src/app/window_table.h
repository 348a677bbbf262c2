#pragma once
// The main window's controls, declared once: what each one is, how it looks, where it sits, what it
// is for and, for an option, its range and where it starts. The window walks this table to make, lay
// out and read them (window_controls_win32.h); their ids, their order on the screen and the tab
// order are the table's order. Nothing here needs the system: the table and its layout are tested
// natively, and each kind of control takes only the fields that kind has.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/view.h"
#include "ui/layout.h"
#include "ui/theme.h"

namespace quorvel {

// Waits beyond this are indistinguishable from forever and would only strain timer arithmetic.
inline constexpr double MAX_WAIT_SECONDS = 1e9;

// An option's range and start. A text that is no number reads as the start.
struct WholeRange {
    const char* start;
    std::int64_t min;
    std::int64_t max;  // of the arrows; a typed number may go past it
};
struct DecimalRange {
    const char* start;
    double min_seconds;
    double max_seconds;
    double per_second;  // the text's unit: 1 for seconds, 1000 for milliseconds
};
struct SliderRange {
    double start;
    double min;
    double max;
    int steps_per_unit;  // the slider moves in whole steps of 1/steps_per_unit
};

inline constexpr WholeRange REPEAT_RANGE{"1", 1, 100000};
inline constexpr DecimalRange GAP_RANGE{"0.0", 0.0, MAX_WAIT_SECONDS, 1.0};
inline constexpr DecimalRange INTERVAL_RANGE{"100", 0.0, MAX_WAIT_SECONDS, 1000.0};
inline constexpr SliderRange SPEED_RANGE{1.0, 0.25, 20.0, 20};

// The window's parts, from the top. A header and a footer sit on the background; the rest are panels.
enum class Group { header, controls, repeat, speed, files, footer };

// What the window finds a label by, to set its text.
enum class Role { none, status, info };

// The kinds of control, each with its own fields. Texts are UTF-8.
struct LabelDecl {
    std::string text{};
    ui::FontId font = ui::FontId::normal;
    ui::theme::Color ink = ui::theme::INK2;
    ui::theme::Color fill = ui::theme::PANEL;
    int chars = 0;  // width in "0"s of its font; none: as wide as its first text
    bool center = false;
    Role role = Role::none;
    // A label that shows a number option in `words` follows it; its first text is the option's start.
    double OptionTexts::*shows = nullptr;
    std::string (*words)(double) = nullptr;
};
struct ButtonDecl {
    ButtonId id;
    std::string text{};
    ui::theme::Color ink = ui::theme::INK;
    ui::theme::Color fill = ui::theme::SECONDARY;
    int chars = 0;
};
struct CheckDecl {
    std::string text{};
    bool OptionTexts::*option;
    bool start;
};
// One of the radio buttons that choose a switch option: chosen, it gives the option `value`.
struct RadioDecl {
    std::string text{};
    bool OptionTexts::*option;
    bool value;
    bool start = false;  // chosen when the window opens; one of each option's
};
struct EntryDecl {
    std::string OptionTexts::*option;
    DecimalRange range;
    int chars;
};
struct SpinDecl {
    std::string OptionTexts::*option;
    WholeRange range;
    int chars;
};
struct SliderDecl {
    double OptionTexts::*option;
    SliderRange range;
};
using ControlDecl = std::variant<LabelDecl, ButtonDecl, CheckDecl, RadioDecl, EntryDecl, SpinDecl, SliderDecl>;

// A line shown only while a switch option has a value: the recorded-timing lines and the
// fixed-interval lines take turns in one place.
struct ShownWhen {
    bool OptionTexts::*option;
    bool value;
    friend bool operator==(const ShownWhen&, const ShownWhen&) = default;
};

// Where a control sits: in its group, on the line it starts or, with same_line, on the line before.
struct Place {
    Group group = Group::header;
    bool same_line = false;
    int gap_above = 0;       // above the line it starts
    ui::Edges margin{};      // around it on its line
    int grow = 0;            // as ui::Node: its share of a line's spare width
    bool fill_line = false;  // as ui::Node::fill: the full width when alone on its line, else the line's height
    std::optional<ShownWhen> shown_when{};  // on the line it starts
};

struct ControlRow {
    ControlDecl what;
    Place where;
};

const std::vector<ControlRow>& control_table();

// When the line that `row` sits on is shown; always when nothing.
std::optional<ShownWhen> shown_when(const std::vector<ControlRow>& rows, std::size_t row);

// The table's buttons, in its order.
std::vector<ButtonId> table_buttons();
// The option fields as the window opens.
OptionTexts default_option_texts();

// The table as a layout tree. A leaf names the row whose window sits there (a spin box has two: its
// text, then its arrows); a decoration is what the window paints under the controls: the panels
// and the entries' frames, whose border lights while their entry has the focus.
struct LeafOf {
    std::size_t row;
    bool arrows = false;
};
struct DecorationOf {
    ui::theme::Color fill;
    ui::theme::Color border;
    std::optional<std::size_t> focus_row{};
};
struct TableLayout {
    ui::Node root;  // its leaves index `leaves`, its decorations `decorations`
    std::vector<LeafOf> leaves;
    std::vector<DecorationOf> decorations;
};
TableLayout lay_out(const std::vector<ControlRow>& rows);

}  // namespace quorvel
