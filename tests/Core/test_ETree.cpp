// Tests of ETree.
#include "Core/ETree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Node {
    std::string label;
    int depth = 0;
};

}  // namespace

// The node a2 is added before a1x but visited after it, because the whole subtree of a1 comes
// first. The root holds no value, so the callback is not called for it.
TEST(ETree, ApplyIsPreOrderAndSkipsRootWithoutValue)
{
    Node a{"a"}, a1{"a1"}, a2{"a2"}, a1x{"a1x"}, b{"b"};
    ETree<Node> root;
    ETree<Node>* na = root.addChild(&a);
    ETree<Node>* na1 = na->addChild(&a1);
    na->addChild(&a2);
    na1->addChild(&a1x);
    root.addChild(&b);

    EXPECT_EQ(root.value, nullptr);
    EXPECT_EQ(root.children.count, 2);
    EXPECT_EQ(root.children.growStep, 10);
    EXPECT_EQ(na->value, &a);

    std::vector<std::string> visited;
    root.apply([&](Node* n) { visited.push_back(n->label); });
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "a1", "a1x", "a2", "b"}));
}

TEST(ETree, ApplyVisitsRootValueFirst)
{
    Node r{"r"}, c{"c"};
    ETree<Node> root(&r);
    root.addChild(&c);
    std::vector<std::string> visited;
    root.apply([&](Node* n) { visited.push_back(n->label); });
    EXPECT_EQ(visited, (std::vector<std::string>{"r", "c"}));
}

TEST(ETree, ApplyToMember)
{
    Node a{"a"}, b{"b"}, c{"c"};
    ETree<Node> root;
    root.addChild(&a)->addChild(&b);
    root.addChild(&c);
    int next = 1;
    // The callback gets the address of each value's depth, so numbering through it records the
    // visiting order in the nodes themselves.
    root.applyToMember([&](int* depth) { *depth = next++; }, &Node::depth);
    EXPECT_EQ(a.depth, 1);
    EXPECT_EQ(b.depth, 2);
    EXPECT_EQ(c.depth, 3);
}

TEST(ETree, DestroyingTreeLeavesValuesAlone)
{
    Node a{"a"}, b{"b"};
    {
        // The inner scope destroys the tree before the labels are read again.
        ETree<Node> root;
        ETree<Node>* na = root.addChild(&a);
        // The same value hangs under 25 children, which works only because the tree does not own
        // it. With a grow step of 10 the capacity goes 10, 20, 30.
        for (int i = 0; i < 25; ++i)
            na->addChild(&b);  // grows the child array by steps
        EXPECT_EQ(na->children.capacity, 30);
    }
    EXPECT_EQ(a.label, "a");
    EXPECT_EQ(b.label, "b");
}
