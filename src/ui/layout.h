#pragma once
// A small box layout for the main window: columns stack their children, rows put them side by
// side and share spare width by weight, overlays put every child in the same place (the two mode
// rows). Sizes are client pixels; nothing here talks to the system, so it is tested on its own.
#include <cstdint>
#include <functional>
#include <vector>

namespace quorvel::ui {

struct Size {
    int w = 0;
    int h = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

struct Edges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

enum class Flow { column, row, overlay, leaf };

struct Node {
    Flow flow = Flow::leaf;
    std::vector<Node> children;
    int control = -1;  // leaves: which control sits here
    Size natural;      // leaves: the control's own size
    Edges margin;      // outside the border
    Edges padding;     // inside the border
    int border = 0;
    int grow = 0;       // in a row: weight in the share of spare width
    bool fill = false;  // in a column: take the full width; in a row: the full height
    // Painted by the window under its controls (panels, entry frames); -1: nothing to paint.
    int decoration = -1;
    Box box;  // result of place(): the border box
};

Node column(std::vector<Node> children);
Node row(std::vector<Node> children);
Node overlay(std::vector<Node> children);
Node leaf(int control);

// The size the node asks for, margins included.
Size requested(const Node& node);
// Lays the node out in `outer` (its margin box), children included.
void place(Node& node, Box outer);

void for_each_node(const Node& node, const std::function<void(const Node&)>& visit);
void for_each_node(Node& node, const std::function<void(Node&)>& visit);

}  // namespace quorvel::ui
