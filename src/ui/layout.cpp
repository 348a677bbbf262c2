#include "ui/layout.h"

#include <algorithm>

namespace quorvel::ui {

namespace {

Node container(Flow flow, std::vector<Node> children) {
    Node node;
    node.flow = flow;
    node.children = std::move(children);
    node.fill = true;
    return node;
}

Size content_size(const Node& node) {
    Size size;
    switch (node.flow) {
    case Flow::leaf:
        return node.natural;
    case Flow::column:
        for (const Node& child : node.children) {
            const Size c = requested(child);
            size.w = std::max(size.w, c.w);
            size.h += c.h;
        }
        return size;
    case Flow::row:
        for (const Node& child : node.children) {
            const Size c = requested(child);
            size.w += c.w;
            size.h = std::max(size.h, c.h);
        }
        return size;
    case Flow::overlay:
        for (const Node& child : node.children) {
            const Size c = requested(child);
            size.w = std::max(size.w, c.w);
            size.h = std::max(size.h, c.h);
        }
        return size;
    }
    return size;
}

Box shrink(Box box, const Edges& edges, int border) {
    box.x += edges.left + border;
    box.y += edges.top + border;
    box.w = std::max(0, box.w - edges.left - edges.right - 2 * border);
    box.h = std::max(0, box.h - edges.top - edges.bottom - 2 * border);
    return box;
}

void place_row(Node& node, const Box& content) {
    int natural = 0;
    int weights = 0;
    int last_grower = -1;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        natural += requested(node.children[i]).w;
        if (node.children[i].grow > 0) {
            weights += node.children[i].grow;
            last_grower = static_cast<int>(i);
        }
    }
    const int spare = std::max(0, content.w - natural);
    int handed_out = 0;
    int x = content.x;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        Node& child = node.children[i];
        const Size want = requested(child);
        int share = 0;
        if (weights > 0 && child.grow > 0) {
            // The last grower takes the rounding remainder, so the row ends exactly at the edge.
            share = static_cast<int>(i) == last_grower ? spare - handed_out : spare * child.grow / weights;
            handed_out += share;
        }
        const int h = child.fill ? content.h : want.h;
        place(child, Box{x, content.y + (content.h - h) / 2, want.w + share, h});
        x += want.w + share;
    }
}

}  // namespace

Node column(std::vector<Node> children) { return container(Flow::column, std::move(children)); }
Node row(std::vector<Node> children) { return container(Flow::row, std::move(children)); }
Node overlay(std::vector<Node> children) { return container(Flow::overlay, std::move(children)); }

Node leaf(int control) {
    Node node;
    node.control = control;
    return node;
}

Size requested(const Node& node) {
    Size size = content_size(node);
    size.w += node.padding.left + node.padding.right + 2 * node.border + node.margin.left + node.margin.right;
    size.h += node.padding.top + node.padding.bottom + 2 * node.border + node.margin.top + node.margin.bottom;
    return size;
}

void place(Node& node, Box outer) {
    node.box = shrink(outer, node.margin, 0);
    const Box content = shrink(node.box, node.padding, node.border);
    switch (node.flow) {
    case Flow::leaf:
        return;
    case Flow::column: {
        int y = content.y;
        for (Node& child : node.children) {
            const Size want = requested(child);
            place(child, Box{content.x, y, child.fill ? content.w : want.w, want.h});
            y += want.h;
        }
        return;
    }
    case Flow::row:
        place_row(node, content);
        return;
    case Flow::overlay:
        for (Node& child : node.children) place(child, content);
        return;
    }
}

void for_each_node(const Node& node, const std::function<void(const Node&)>& visit) {
    visit(node);
    for (const Node& child : node.children) for_each_node(child, visit);
}

void for_each_node(Node& node, const std::function<void(Node&)>& visit) {
    visit(node);
    for (Node& child : node.children) for_each_node(child, visit);
}

}  // namespace quorvel::ui
