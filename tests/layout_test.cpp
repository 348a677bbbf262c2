// The main window's box layout: requested sizes and placement of columns, rows and overlays.
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel::ui {
namespace {

Node sized(int control, int w, int h) {
    Node node = leaf(control);
    node.natural = {w, h};
    return node;
}

const Node& child(const Node& node, std::size_t i) { return node.children.at(i); }

TEST(WindowLayout, ColumnAsksForWidestChildAndSumOfHeightsWithMargins) {
    Node a = sized(0, 50, 10);
    a.margin = {2, 3, 4, 5};
    Node root = column({a, sized(1, 80, 20)});
    root.margin = {14, 14, 14, 2};
    EXPECT_EQ(requested(root), (Size{28 + 80, 16 + 18 + 20}));
}

TEST(WindowLayout, BorderAndPaddingAddOnBothSides) {
    Node panel = column({sized(0, 100, 20)});
    panel.border = 1;
    panel.padding = {12, 12, 12, 12};
    panel.margin = {14, 6, 14, 6};
    EXPECT_EQ(requested(panel), (Size{100 + 24 + 2 + 28, 20 + 24 + 2 + 12}));
    place(panel, {0, 0, 300, requested(panel).h});
    EXPECT_EQ(panel.box, (Box{14, 6, 272, 46}));
    // The content starts inside border and padding and fills the inner width.
    Node& content = panel.children[0];
    EXPECT_EQ(content.box.x, 14 + 1 + 12);
    EXPECT_EQ(content.box.y, 6 + 1 + 12);
}

TEST(WindowLayout, ColumnChildrenFillTheWidthOnlyWhenAsked) {
    Node wide = sized(0, 40, 10);
    wide.fill = true;
    Node narrow = sized(1, 40, 10);
    Node root = column({wide, narrow});
    place(root, {0, 0, 200, 20});
    EXPECT_EQ(child(root, 0).box, (Box{0, 0, 200, 10}));
    EXPECT_EQ(child(root, 1).box, (Box{0, 10, 40, 10}));
}

struct ShareCase {
    const char* name;
    int row_width;
    std::vector<int> grow;
    std::vector<int> expected_widths;
};

class RowShare : public ::testing::TestWithParam<ShareCase> {};

TEST_P(RowShare, SpareWidthGoesToGrowersByWeightAndTheRowEndsAtItsEdge) {
    const ShareCase& c = GetParam();
    std::vector<Node> children;
    for (std::size_t i = 0; i < c.grow.size(); ++i) {
        Node node = sized(static_cast<int>(i), 30, 10);
        node.grow = c.grow[i];
        children.push_back(node);
    }
    Node root = row(children);
    place(root, {0, 0, c.row_width, 10});
    int x = 0;
    for (std::size_t i = 0; i < c.expected_widths.size(); ++i) {
        EXPECT_EQ(child(root, i).box.x, x) << "child " << i;
        EXPECT_EQ(child(root, i).box.w, c.expected_widths[i]) << "child " << i;
        x += child(root, i).box.w;
    }
    if (c.row_width >= 30 * static_cast<int>(c.grow.size()) && c.grow != std::vector<int>(c.grow.size(), 0)) {
        EXPECT_EQ(x, c.row_width);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowShare,
    ::testing::Values(ShareCase{"equal", 120, {1, 1, 1}, {40, 40, 40}},
                      ShareCase{"remainder_to_last", 121, {1, 1, 1}, {40, 40, 41}},
                      ShareCase{"weighted", 150, {1, 2, 0}, {50, 70, 30}},
                      ShareCase{"no_growers_stay_natural", 200, {0, 0}, {30, 30}},
                      ShareCase{"too_narrow_keeps_natural", 50, {1, 1}, {30, 30}}),
    [](const auto& info) { return info.param.name; });

TEST(WindowLayout, RowGapsAreMarginsOutsideTheEqualShares) {
    // The control panel: three growers, 5 px to the right of the first two.
    Node rec = sized(0, 84, 28);
    rec.grow = 1;
    rec.margin.right = 5;
    Node play = rec;
    play.control = 1;
    Node stop = sized(2, 84, 28);
    stop.grow = 1;
    Node root = row({rec, play, stop});
    place(root, {0, 0, 376, 28});
    EXPECT_EQ(child(root, 0).box, (Box{0, 0, 122, 28}));
    EXPECT_EQ(child(root, 1).box, (Box{127, 0, 122, 28}));
    EXPECT_EQ(child(root, 2).box, (Box{254, 0, 122, 28}));
}

TEST(WindowLayout, RowCentresShortChildrenAndStretchesFillingOnes) {
    Node tall = sized(0, 10, 30);
    Node label = sized(1, 10, 14);
    Node arrows = sized(2, 10, 0);
    arrows.fill = true;
    Node root = row({tall, label, arrows});
    place(root, {0, 0, 100, 30});
    EXPECT_EQ(child(root, 1).box, (Box{10, 8, 10, 14}));
    EXPECT_EQ(child(root, 2).box, (Box{20, 0, 10, 30}));
}

TEST(WindowLayout, OverlayAsksForTheLargerChildAndPlacesBothInTheSameBox) {
    Node speed = row({sized(0, 100, 22), sized(1, 49, 14)});
    Node interval = row({sized(2, 60, 14), sized(3, 50, 20), sized(4, 18, 14)});
    Node slot = overlay({speed, interval});
    slot.margin.top = 8;
    EXPECT_EQ(requested(slot), (Size{149, 8 + 22}));
    Node root = column({sized(5, 10, 16), slot, sized(6, 10, 16)});
    place(root, {0, 0, 300, requested(root).h});
    const Node& placed = child(root, 1);
    EXPECT_EQ(child(placed, 0).box, child(placed, 1).box);
    EXPECT_EQ(child(placed, 0).box, (Box{0, 24, 300, 22}));
    // What follows the slot does not move whichever row is shown.
    EXPECT_EQ(child(root, 2).box.y, 16 + 8 + 22);
}

TEST(WindowLayout, VisitsEveryNodeOnce) {
    Node root = column({row({sized(0, 1, 1), sized(1, 1, 1)}), overlay({sized(2, 1, 1)})});
    int leaves = 0;
    int nodes = 0;
    for_each_node(root, [&](const Node& node) {
        ++nodes;
        if (node.flow == Flow::leaf) ++leaves;
    });
    EXPECT_EQ(nodes, 6);
    EXPECT_EQ(leaves, 3);
}

}  // namespace
}  // namespace quorvel::ui
