/*
 * Builds the list of control rows once, reads the buttons and the starting option values out of
 * it, and turns a list of rows into a layout tree. lay_out walks the rows in order, collects them
 * into lines and the lines into groups, and uses Builder to make the nodes. Builder appends to the
 * leaves and decorations of the TableLayout being built, and the nodes carry the indices of those
 * entries. A row's index is what ties a leaf or a focus border back to its control, so the layout
 * fits only the list it was made from.
 */
#include "app/window_table.h"

#include <type_traits>

#include "app/look.h"
#include "hotkeys/hotkeys.h"

namespace quorvel {

namespace theme = ui::theme;
using ui::column;
using ui::FontId;
using ui::Node;
using ui::row;

namespace {

// Layout pixels; they stay the same at every DPI.
constexpr int MARGIN_X = 14;
constexpr int PANEL_PAD = 12;
constexpr int ENTRY_PAD_X = 3;  // text inside an entry's frame
constexpr int ENTRY_PAD_Y = 2;

// These two name the same option with opposite values, which is what lay_out needs to put their
// lines in one place.
constexpr ShownWhen RECORDED_TIMING{&OptionTexts::fixed, false};
constexpr ShownWhen FIXED_INTERVAL{&OptionTexts::fixed, true};

}  // namespace

const std::vector<ControlRow>& control_table() {
    using enum Group;
    // Built on the first call and kept until the program ends, so references and pointers to its
    // rows stay good. hotkey_footer() is read at that moment too. A same_line row joins the line
    // of the row just above it, so moving a row can also change which line its followers sit on.
    static const std::vector<ControlRow> rows{
        {LabelDecl{.text = APP_NAME, .font = FontId::title, .ink = theme::INK, .fill = theme::BG},
         {.group = header, .fill_line = true}},
        {LabelDecl{.text = IDLE_STATUS, .font = FontId::mono, .ink = theme::INK3, .fill = theme::BG, .role = Role::status},
         {.group = header, .gap_above = 2, .fill_line = true}},

        {ButtonDecl{.id = ButtonId::record, .text = RECORD_LABEL, .fill = theme::BLUE, .chars = 12},
         {.group = controls, .margin = {0, 0, 5, 0}, .grow = 1}},
        {ButtonDecl{.id = ButtonId::play, .text = PLAY_LABEL, .fill = theme::BLUE, .chars = 12},
         {.group = controls, .same_line = true, .margin = {0, 0, 5, 0}, .grow = 1}},
        {ButtonDecl{.id = ButtonId::stop, .text = STOP_LABEL, .chars = 12},
         {.group = controls, .same_line = true, .grow = 1}},
        {LabelDecl{.text = NO_RECORDING_INFO, .font = FontId::mono, .ink = theme::INK3, .role = Role::info},
         {.group = controls, .gap_above = 10, .fill_line = true}},

        {LabelDecl{.text = "REPEAT", .font = FontId::heading, .ink = theme::CYAN}, {.group = repeat, .fill_line = true}},
        {SpinDecl{.option = &OptionTexts::repeat, .range = REPEAT_RANGE, .chars = 8}, {.group = repeat, .gap_above = 8}},
        {LabelDecl{.text = "times"}, {.group = repeat, .same_line = true, .margin = {8, 0, 16, 0}}},
        {CheckDecl{.text = "Forever", .option = &OptionTexts::forever, .start = false},
         {.group = repeat, .same_line = true}},
        {LabelDecl{.text = "Pause between passes"}, {.group = repeat, .gap_above = 8}},
        {EntryDecl{.option = &OptionTexts::gap, .range = GAP_RANGE, .chars = 6},
         {.group = repeat, .same_line = true, .margin = {8, 0, 8, 0}}},
        {LabelDecl{.text = "sec"}, {.group = repeat, .same_line = true}},

        {LabelDecl{.text = "SPEED", .font = FontId::heading, .ink = theme::CYAN}, {.group = speed, .fill_line = true}},
        {RadioDecl{.text = "Use recorded timing", .option = &OptionTexts::fixed, .value = false, .start = true},
         {.group = speed, .gap_above = 6}},
        {RadioDecl{.text = "Fixed interval (ignore recorded gaps)", .option = &OptionTexts::fixed, .value = true},
         {.group = speed, .gap_above = 6}},
        {SliderDecl{.option = &OptionTexts::speed, .range = SPEED_RANGE},
         {.group = speed, .gap_above = 8, .grow = 1, .shown_when = RECORDED_TIMING}},
        {LabelDecl{.font = FontId::mono, .ink = theme::AMBER, .chars = 7, .center = true,
                   .shows = &OptionTexts::speed, .words = speed_label},
         {.group = speed, .same_line = true}},
        {LabelDecl{.text = "Click every"}, {.group = speed, .shown_when = FIXED_INTERVAL}},
        {EntryDecl{.option = &OptionTexts::interval, .range = INTERVAL_RANGE, .chars = 7},
         {.group = speed, .same_line = true, .margin = {8, 0, 8, 0}}},
        {LabelDecl{.text = "ms"}, {.group = speed, .same_line = true}},
        {CheckDecl{.text = "Replay cursor movement (needed for drags)", .option = &OptionTexts::move, .start = true},
         {.group = speed, .gap_above = 10}},

        {ButtonDecl{.id = ButtonId::save, .text = "Save", .chars = 8},
         {.group = files, .margin = {2, 0, 2, 0}, .grow = 1}},
        {ButtonDecl{.id = ButtonId::load, .text = "Load", .chars = 8},
         {.group = files, .same_line = true, .margin = {2, 0, 2, 0}, .grow = 1}},
        {ButtonDecl{.id = ButtonId::clear, .text = "Clear", .chars = 8},
         {.group = files, .same_line = true, .margin = {2, 0, 2, 0}, .grow = 1}},

        {LabelDecl{.text = hotkey_footer(), .font = FontId::footer, .ink = theme::INK3, .fill = theme::BG},
         {.group = footer, .fill_line = true}},
        {LabelDecl{.text = "Hotkeys work even when this window is not focused.", .font = FontId::footer,
                   .ink = theme::FOOTER2, .fill = theme::BG},
         {.group = footer, .fill_line = true}},
    };
    return rows;
}

// Only the row that starts a line carries the condition, so this steps back to it: from "ms" over
// the interval entry to "Click every", which gives FIXED_INTERVAL. `row` has to be a valid index,
// as it is not checked.
std::optional<ShownWhen> shown_when(const std::vector<ControlRow>& rows, std::size_t row) {
    while (row > 0 && rows[row].where.same_line) --row;
    return rows[row].where.shown_when;
}

std::vector<ButtonId> table_buttons() {
    std::vector<ButtonId> ids;
    for (const ControlRow& row : control_table())
        if (const auto* button = std::get_if<ButtonDecl>(&row.what)) ids.push_back(button->id);
    return ids;
}

OptionTexts default_option_texts() {
    OptionTexts texts;
    for (const ControlRow& row : control_table()) {
        std::visit(
            [&](const auto& decl) {
                using Decl = std::decay_t<decltype(decl)>;
                // The branches are chosen at compile time because each kind has different fields;
                // a plain if would not compile. Labels and buttons match none and write nothing,
                // so an option without a control keeps the value OptionTexts gives it.
                if constexpr (std::is_same_v<Decl, CheckDecl>) texts.*decl.option = decl.start;
                else if constexpr (std::is_same_v<Decl, RadioDecl>) {
                    // Both radio buttons of an option point at the same field, so only the one
                    // that starts chosen may write it. For `fixed` that is the first, which gives
                    // false; without the test the second would overwrite it with true.
                    if (decl.start) texts.*decl.option = decl.value;
                } else if constexpr (std::is_same_v<Decl, EntryDecl> || std::is_same_v<Decl, SpinDecl>)
                    texts.*decl.option = decl.range.start;
                else if constexpr (std::is_same_v<Decl, SliderDecl>)
                    texts.*decl.option = decl.range.start;
            },
            row.what);
    }
    return texts;
}

namespace {

class Builder {
public:
    explicit Builder(TableLayout& out) : _out(out) {}

    Node node_of(std::size_t index, const ControlRow& row) {
        Node node = std::holds_alternative<SpinDecl>(row.what)    ? _spin_frame(index)
                    : std::holds_alternative<EntryDecl>(row.what) ? _entry_frame(index)
                                                                   : _leaf({index});
        // Set on the outermost node, so for an entry or a spin box these place the whole frame.
        // The fill here replaces the false set by the frame methods, while the border, the padding
        // and the inner leaves' margins stay.
        node.margin = row.where.margin;
        node.grow = row.where.grow;
        node.fill = row.where.fill_line;
        return node;
    }

    // Wraps the finished lines of one group. Header and footer get margins only; every other group
    // becomes a panel with a decoration of its own.
    Node group(Group group, std::vector<Node> lines) {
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

private:
    // The leaf's number is the size of the list before the push, so the node has to be made first.
    Node _leaf(LeafOf of) {
        Node node = ui::leaf(static_cast<int>(_out.leaves.size()));
        _out.leaves.push_back(of);
        return node;
    }

    int _decoration(DecorationOf look) {
        _out.decorations.push_back(look);
        return static_cast<int>(_out.decorations.size() - 1);
    }

    Node _entry_frame(std::size_t index) {
        Node frame = column({_leaf({index})});
        frame.fill = false;
        frame.border = 1;
        frame.padding = {ENTRY_PAD_X, ENTRY_PAD_Y, ENTRY_PAD_X, ENTRY_PAD_Y};
        // The row index lets the border follow the focus of this entry.
        frame.decoration = _decoration({theme::BG, theme::LINE, index});
        return frame;
    }

    Node _spin_frame(std::size_t index) {
        Node text = _leaf({index});
        // The space around the text is a margin of its leaf, not padding of the frame as for an
        // entry; padding would also hold the arrows off the border.
        text.margin = {ENTRY_PAD_X, ENTRY_PAD_Y, ENTRY_PAD_X, ENTRY_PAD_Y};
        Node arrows = _leaf({index, true});
        arrows.fill = true;
        Node frame = row({text, arrows});
        frame.fill = false;
        frame.border = 1;
        frame.decoration = _decoration({theme::BG, theme::LINE, index});
        return frame;
    }

    Node _panel(std::vector<Node> children) {
        Node node = column(std::move(children));
        node.margin = {MARGIN_X, 6, MARGIN_X, 6};
        node.border = 1;
        node.padding = {PANEL_PAD, PANEL_PAD, PANEL_PAD, PANEL_PAD};
        // Runs when the group ends, after its entries' frames have taken their indices, so a panel
        // has a higher index than the frames inside it. In index order its fill would come after
        // theirs.
        node.decoration = _decoration({theme::PANEL, theme::LINE});
        return node;
    }

    TableLayout& _out;
};

}  // namespace

// Lines stack in their group, each the row of its controls (or the control alone); a line shown
// for another value of the same option than the line before it shares that line's place.
TableLayout lay_out(const std::vector<ControlRow>& rows) {
    TableLayout out;
    Builder build(out);
    // One line being collected. The gap and the condition come from the row that starts it; those
    // of rows that join it are not read.
    struct Line {
        std::vector<Node> nodes;
        int gap_above = 0;
        std::optional<ShownWhen> shown_when;
    };
    // Only neighbouring lines are compared. Two lines in a row for the same value stack as usual,
    // and a line for the other value then shares the place of the second one only.
    const auto take_turns = [](const Line& a, const Line& b) {
        return a.shown_when && b.shown_when && a.shown_when->option == b.shown_when->option &&
               a.shown_when->value != b.shown_when->value;
    };
    std::vector<Node> groups;
    std::vector<Line> lines;
    std::optional<Group> group;
    // Closes the group collected so far and empties `lines` for the next. Before the first row
    // there is no group, and it does nothing.
    const auto end_group = [&] {
        if (!group) return;
        std::vector<Node> places;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Line& line = lines[i];
            // A lone control is not wrapped in a row, since its fill then means the full width;
            // inside a row it would mean the line's height.
            Node node = line.nodes.size() == 1 ? std::move(line.nodes.front()) : row(std::move(line.nodes));
            if (i > 0 && take_turns(lines[i - 1], line)) {
                // A line itself is never an overlay: one here is the shared place, already made.
                Node& before = places.back();
                if (before.flow != ui::Flow::overlay) {
                    // The gap was already added to the first line's own margin, so it is taken off
                    // there and put on the shared place, or it would count twice. The slider's
                    // line goes from a top margin of 8 back to 0, and the overlay around it gets
                    // 8. The nodes of lines[i - 1] have been moved out by now, but its gap is
                    // still there to read.
                    const int gap = lines[i - 1].gap_above;
                    before.margin.top -= gap;
                    before = ui::overlay({std::move(before)});
                    before.margin.top = gap;
                }
                // The gap of this line is not used: the place keeps that of its first line.
                // Nothing is added to `places`, so a further alternating line finds the same
                // overlay at the back.
                before.children.push_back(std::move(node));
                continue;
            }
            // Added rather than assigned, because a lone control brings its own margin.
            node.margin.top += line.gap_above;
            places.push_back(std::move(node));
        }
        groups.push_back(build.group(*group, std::move(places)));
        lines.clear();
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Place& where = rows[i].where;
        // The empty optional equals no group, so the first row opens one. The rows of a group have
        // to stand together: a group that comes back later would get a second node.
        if (where.group != group) {
            end_group();
            group = where.group;
        }
        // A group's first row starts a line even if it is marked same_line, as there is none to
        // join.
        if (!where.same_line || lines.empty()) lines.push_back({{}, where.gap_above, where.shown_when});
        lines.back().nodes.push_back(build.node_of(i, rows[i]));
    }
    // No later row closes the last group, so it is closed here; without this the footer would be
    // missing.
    end_group();
    out.root = column(std::move(groups));
    return out;
}

}  // namespace quorvel
