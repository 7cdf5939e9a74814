// A keyframer of many nodes over many meshes, with repeated names and ids: every node gets
// the first mesh of its name, the last node of its parent id as parent, and the child
// lists that rule gives. Run under a CTest time limit that a loader comparing every node
// with every other, or searching the meshes per node, does not meet.
#include "tests/scene3ds/chunk_writer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct ManyNodesCase {
    uint32_t nodes;
    uint32_t meshes;
};

void PrintTo(const ManyNodesCase& c, std::ostream* out)
{
    *out << c.nodes << " nodes, " << c.meshes << " meshes";
}

class ManyNodes : public ::testing::TestWithParam<ManyNodesCase> {};

}  // namespace

TEST_P(ManyNodes, EveryNodeGetsItsMeshParentAndChildren)
{
    const uint32_t n = GetParam().nodes;
    const uint32_t meshes = GetParam().meshes;
    Scene scene;
    ASSERT_EQ(loadBytes(manyNodesFile(n, meshes), scene), 1);
    ASSERT_EQ(scene.nodeCount, n);
    ASSERT_EQ(scene.meshCount, meshes);
    const SceneNode* nodes = scene.nodes;
    const uint32_t period = MANY_NODES_ID_PERIOD;
    // The last node holding id x, and the node at index i if it exists.
    const auto lastWithId = [&](uint32_t x) { return &nodes[x + period * ((n - 1 - x) / period)]; };
    const auto nodeAt = [&](uint32_t i) { return i < n ? &nodes[i] : nullptr; };
    for (uint32_t i = 0; i < n; ++i) {
        const SceneNode& node = nodes[i];
        SCOPED_TRACE(i);
        const uint32_t name = i % (3 * meshes / 4);
        ASSERT_EQ(node.mesh, name < meshes / 2 ? &scene.meshes[name] : nullptr);
        ASSERT_EQ(node.parent, i == 0 ? nullptr : lastWithId((i - 1) / 2));
        // Children of id x are 2x + 1, then 2x + 2; the later one heads the list.
        const uint32_t id = i % period;
        ASSERT_EQ(node.firstChild, nodeAt(2 * id + 2) ? nodeAt(2 * id + 2) : nodeAt(2 * id + 1));
        ASSERT_EQ(node.nextSibling, i > 0 && i % 2 == 0 ? &nodes[i - 1] : nullptr);
    }
}

// Unique ids, then ids held by two nodes each for most of the tree.
INSTANTIATE_TEST_SUITE_P(Loader, ManyNodes,
                         ::testing::Values(ManyNodesCase{60000, 30000}, ManyNodesCase{130000, 60000}),
                         [](const ::testing::TestParamInfo<ManyNodesCase>& info) {
                             return std::to_string(info.param.nodes) + "Nodes" +
                                    std::to_string(info.param.meshes) + "Meshes";
                         });
