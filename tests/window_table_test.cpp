// The main window's control table and its layout tree, without a window: what the Win32 side finds
// in the table (each button and label it asks for, one start per choice, every shown line switched
// by a choice) and the tree it lays the controls out by.
#include "app/window_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <type_traits>

#include "app/options.h"
#include "ui/number_text.h"

namespace quorvel {
namespace {

template <class Decl>
std::vector<const Decl*> rows_of() {
    std::vector<const Decl*> found;
    for (const ControlRow& row : control_table())
        if (const auto* decl = std::get_if<Decl>(&row.what)) found.push_back(decl);
    return found;
}

TEST(WindowTable, EveryButtonHasExactlyOneRow) {
    std::vector<ButtonId> ids = table_buttons();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<ButtonId>{ButtonId::record, ButtonId::play, ButtonId::stop, ButtonId::save,
                                          ButtonId::load, ButtonId::clear}));
}

TEST(WindowTable, EachRoleIsOneLabel) {
    std::map<Role, int> labels;
    for (const LabelDecl* label : rows_of<LabelDecl>()) ++labels[label->role];
    EXPECT_EQ(labels[Role::status], 1);
    EXPECT_EQ(labels[Role::info], 1);
}

TEST(WindowTable, TheRadioButtonsOfAnOptionSitTogetherWithOneChosenAtTheStart) {
    // The tab order's groups are runs of the table: a run broken in two would be two groups.
    const std::vector<ControlRow>& table = control_table();
    // Member pointers have no order: the options seen, each with its count of starts.
    std::vector<std::pair<bool OptionTexts::*, int>> starts;
    bool OptionTexts::*run = nullptr;
    for (const ControlRow& row : table) {
        const auto* radio = std::get_if<RadioDecl>(&row.what);
        bool OptionTexts::*option = radio ? radio->option : nullptr;
        if (option && option != run) {
            const bool seen = std::any_of(starts.begin(), starts.end(), [&](const auto& s) { return s.first == option; });
            EXPECT_FALSE(seen) << "a second run of one option's radio buttons";
            if (!seen) starts.push_back({option, 0});
        }
        if (option) {
            for (auto& [o, count] : starts) {
                if (o == option && radio->start) ++count;
            }
        }
        run = option;
    }
    ASSERT_FALSE(starts.empty());
    for (const auto& [option, count] : starts) EXPECT_EQ(count, 1);
}

TEST(WindowTable, EveryShownLineIsSwitchedByARadioButtonOfItsOption) {
    const std::vector<ControlRow>& table = control_table();
    const std::vector<const RadioDecl*> radios = rows_of<RadioDecl>();
    int lines = 0;
    for (const ControlRow& row : table) {
        if (!row.where.shown_when) continue;
        ++lines;
        EXPECT_FALSE(row.where.same_line) << "shown_when belongs to the row that starts its line";
        const ShownWhen when = *row.where.shown_when;
        EXPECT_TRUE(std::any_of(radios.begin(), radios.end(),
                                [&](const RadioDecl* r) { return r->option == when.option && r->value == when.value; }));
    }
    EXPECT_EQ(lines, 2);
    // The rows after a line's first take its condition.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].where.same_line) {
            EXPECT_EQ(shown_when(table, i), shown_when(table, i - 1)) << "row " << i;
        }
    }
}

TEST(WindowTable, AValueLabelFollowsASliderOfItsOption) {
    const std::vector<const SliderDecl*> sliders = rows_of<SliderDecl>();
    int value_labels = 0;
    for (const LabelDecl* label : rows_of<LabelDecl>()) {
        if (!label->shows) continue;
        ++value_labels;
        EXPECT_NE(label->words, nullptr);
        EXPECT_TRUE(std::any_of(sliders.begin(), sliders.end(),
                                [&](const SliderDecl* s) { return s->option == label->shows; }));
    }
    EXPECT_EQ(value_labels, 1);
}

TEST(WindowTable, EveryStartLiesInItsRangeAndReadsAsItself) {
    for (const SpinDecl* spin : rows_of<SpinDecl>()) {
        const auto start = ui::parse_whole(spin->range.start);
        ASSERT_TRUE(start) << spin->range.start;
        EXPECT_GE(*start, spin->range.min);
        EXPECT_LE(*start, spin->range.max);
    }
    for (const EntryDecl* entry : rows_of<EntryDecl>()) {
        const auto start = ui::parse_decimal(entry->range.start);
        ASSERT_TRUE(start) << entry->range.start;
        EXPECT_GE(*start / entry->range.per_second, entry->range.min_seconds);
        EXPECT_LE(*start / entry->range.per_second, entry->range.max_seconds);
    }
    for (const SliderDecl* slider : rows_of<SliderDecl>()) {
        const SliderRange r = slider->range;
        EXPECT_GE(r.start, r.min);
        EXPECT_LE(r.start, r.max);
        // On a step, as the slider can only stand on steps.
        for (double v : {r.min, r.max, r.start}) EXPECT_DOUBLE_EQ(v * r.steps_per_unit, std::round(v * r.steps_per_unit));
    }
}

TEST(WindowTable, TheWindowsStartPlaysOnePassAtTheRecordedSpeed) {
    const OptionTexts start = default_option_texts();
    // The player's own defaults are what the window starts with.
    EXPECT_EQ(gather_options(start), PlaybackOptions{});
}

// --- the layout tree ------------------------------------------------------------------------------

TEST(WindowTableLayout, EveryRowHasOneLeafInTheTablesOrderAndASpinBoxTwo) {
    const std::vector<ControlRow>& table = control_table();
    const TableLayout layout = lay_out(table);
    std::vector<LeafOf> expected;
    for (std::size_t i = 0; i < table.size(); ++i) {
        expected.push_back({i});
        if (std::holds_alternative<SpinDecl>(table[i].what)) expected.push_back({i, true});
    }
    ASSERT_EQ(layout.leaves.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(layout.leaves[i].row, expected[i].row) << "leaf " << i;
        EXPECT_EQ(layout.leaves[i].arrows, expected[i].arrows) << "leaf " << i;
    }
    // The tree's leaves, in its order, are the leaves 0, 1, 2...: the screen's order is the table's.
    int next = 0;
    ui::for_each_node(layout.root, [&](const ui::Node& node) {
        if (node.flow == ui::Flow::leaf) {
            EXPECT_EQ(node.control, next++);
        }
    });
    EXPECT_EQ(next, static_cast<int>(expected.size()));
}

TEST(WindowTableLayout, PanelsAndEntryFramesAreDecorationsAndAFrameLightsForItsOwnEntry) {
    const std::vector<ControlRow>& table = control_table();
    const TableLayout layout = lay_out(table);
    int panels = 0;
    std::vector<std::size_t> framed;
    for (const DecorationOf& look : layout.decorations) {
        if (look.focus_row) framed.push_back(*look.focus_row);
        else ++panels;
    }
    EXPECT_EQ(panels, 4);  // controls, repeat, speed, files: the header and the footer sit on the background
    std::vector<std::size_t> entries;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (std::holds_alternative<EntryDecl>(table[i].what) || std::holds_alternative<SpinDecl>(table[i].what))
            entries.push_back(i);
    EXPECT_EQ(framed, entries);
    std::set<int> used;
    ui::for_each_node(layout.root, [&](const ui::Node& node) {
        if (node.decoration >= 0) {
            EXPECT_TRUE(used.insert(node.decoration).second) << "a decoration used twice";
        }
    });
    EXPECT_EQ(used.size(), layout.decorations.size());
}

TEST(WindowTableLayout, LinesThatTakeTurnsShareOnePlace) {
    const std::vector<ControlRow>& table = control_table();
    TableLayout layout = lay_out(table);
    ui::for_each_node(layout.root, [](ui::Node& node) {
        if (node.flow == ui::Flow::leaf) node.natural = {40, 16};
    });
    ui::place(layout.root, {0, 0, 500, ui::requested(layout.root).h});
    // One shared place, holding the lines of both values, each at the place's full box.
    std::vector<const ui::Node*> places;
    ui::for_each_node(layout.root, [&](const ui::Node& node) {
        if (node.flow == ui::Flow::overlay) places.push_back(&node);
    });
    ASSERT_EQ(places.size(), 1u);
    const ui::Node& place = *places.front();
    ASSERT_EQ(place.children.size(), 2u);
    EXPECT_EQ(place.children[0].box, place.children[1].box);
    std::set<bool> values;
    for (const ui::Node& line : place.children)
        ui::for_each_node(line, [&](const ui::Node& node) {
            if (node.flow != ui::Flow::leaf) return;
            const auto when = shown_when(table, layout.leaves[static_cast<std::size_t>(node.control)].row);
            ASSERT_TRUE(when);
            values.insert(when->value);
        });
    EXPECT_EQ(values, (std::set<bool>{false, true}));
}

}  // namespace
}  // namespace quorvel
