/*
 * Covers the text form of an editable mesh and the component ids that go with it. Reading parses
 * vertices, faces and edges into an object_asset, checks face indices and then runs the id
 * refresh, which fills gaps from a single counter; writing prints mesh and topology back. Later
 * tests call the refresh and the consistency check directly on small meshes. Fresh ids are given
 * in a fixed order, namely vertices, logical ids, faces, corners, edges, so the expected numbers
 * can be counted by hand. An id of 0 means that none has been assigned yet.
 */
#include "engine/project/editable_mesh.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/project/object_asset.h"
#include "engine/project/project_format.h"
#include "engine/project/project_test_util.h"

namespace velmar::gamedev::engine {
namespace {

using project_format::tokenizer;

object_asset read_snapshot(const std::string& block) {
    tokenizer tok(block);
    object_asset asset;
    // The tokenizer must stand at the opening brace; a caller holding a full written block first
    // takes the editable_mesh keyword off.
    project_format::read_editable_mesh(tok, asset);
    return asset;
}

std::string read_error(const std::string& block) {
    return project_test::error_of([&] { read_snapshot(block); });
}

std::string written(const object_asset& asset) {
    std::ostringstream out;
    project_format::write_editable_mesh(out, asset);
    return out.str();
}

// Mixes stored and missing ids on purpose: the second vertex has none, the third lacks only its
// logical id and lies on the first, the middle corner is 0, and the edge names its ends in
// descending order.
const char* const k_triangle = R"({
  next_component_id 10
  vertex { id 3 logical_id 4 position 0 0 0 normal 0 0 1 color 1 2 3 4 uv 0.5 0.25 }
  vertex { position 1 0 0 }
  vertex { id 5 position 0 0 0 }
  face { id 7 corners 8 0 9 indices 0 1 2 alpha 256 double_sided true material_slot 65537 }
  edge { id 20 vertices 5 3 }
})";

TEST(EditableMeshRead, EmptyBlockGivesDefaults) {
    const object_asset a = read_snapshot("{ }");
    EXPECT_TRUE(a.editable_mesh->vertices.empty());
    EXPECT_EQ(a.editable_mesh->shading_model, 0);
    EXPECT_EQ(a.editable_mesh->fake_phong_intensity, 1.0f);
    EXPECT_TRUE(a.editable_mesh->fake_phong_per_pixel);
    // With no components there is nothing to number, so the refresh leaves the topology at its
    // defaults.
    EXPECT_EQ(a.editable_topology, editable_mesh_topology{});
}

TEST(EditableMeshRead, ValuesIdsAndRefresh) {
    const object_asset a = read_snapshot(k_triangle);
    const renderer::mesh& m = a.editable_mesh;
    ASSERT_EQ(m.vertices.size(), 3u);
    EXPECT_EQ(m.vertices[0].color, (renderer::color_u8{1, 2, 3, 4}));
    EXPECT_EQ(m.vertices[0].uv.v, 0.25f);
    EXPECT_EQ(m.vertices[1].normal, (core::vec3{0, 1, 0}));  // block default
    EXPECT_EQ(m.vertices[1].base_normal, (core::vec3{0, 1, 0}));
    EXPECT_EQ(m.triangles[0].alpha, 0);          // 256 keeps its low 8 bits
    EXPECT_EQ(m.triangles[0].material_slot, 1);  // 65537 keeps its low 16 bits
    EXPECT_EQ(m.triangles[0].double_sided, 1);
    // The block has no key for bounds, so they are worked out from the vertex positions during
    // reading.
    EXPECT_EQ(m.bounds.max, (core::vec3{1, 0, 0}));

    const editable_mesh_topology& t = a.editable_topology;
    // Counter 10; vertex 1 has no id -> 10; vertex 2 shares vertex 0's position -> logical 4;
    // vertex 1 logical -> 11; face 7 kept; corner 0 -> 12.
    EXPECT_THAT(t.vertex_ids, ::testing::ElementsAre(3u, 10u, 5u));
    EXPECT_THAT(t.logical_ids, ::testing::ElementsAre(4u, 11u, 4u));
    EXPECT_THAT(t.face_ids, ::testing::ElementsAre(7u));
    EXPECT_EQ(t.face_corner_ids[0], (std::array<std::uint64_t, 3>{8, 12, 9}));
    // Edges by (smaller, larger) vertex id; the stored 3-5 edge keeps id 20.
    ASSERT_EQ(t.edges.size(), 3u);
    EXPECT_EQ(t.edges[0], (editable_mesh_edge{20, 3, 5}));
    // Corner 0 took 12, leaving the counter at 13, and the stored edge id 20 lifts it to 21. The
    // face's sides then run (3, 10) with 21, (10, 5) with 22 and (5, 3) with its stored 20, so the
    // counter ends at 23.
    EXPECT_EQ(t.edges[1], (editable_mesh_edge{21, 3, 10}));
    EXPECT_EQ(t.edges[2], (editable_mesh_edge{22, 5, 10}));
    EXPECT_EQ(t.next_component_id, 23u);
}

TEST(EditableMeshRead, AFreshIdSkipsAFaceIdTheCounterHasNotReachedYet) {
    // Counter 5 below the stored face id 9. Counted straight on, the third point's logical id
    // would be 9, the second face's id, and the counter would end at 22; the refresh skips 9
    // (ids name one component of any kind), so everything after it is one higher: 23.
    const object_asset a = read_snapshot(R"({
  next_component_id 5
  vertex { id 1 position 0 0 0 }
  vertex { id 2 position 1 0 0 }
  vertex { position 1 1 0 }
  vertex { position 0 0 0 }
  face { indices 0 1 2 }
  face { id 9 indices 1 2 3 }
})");
    const editable_mesh_topology& t = a.editable_topology;
    EXPECT_THAT(t.vertex_ids, ::testing::ElementsAre(1u, 2u, 5u, 6u));
    // The fourth point lies on the first and takes over its 7, using up no number of its own.
    EXPECT_THAT(t.logical_ids, ::testing::ElementsAre(7u, 8u, 10u, 7u));
    EXPECT_THAT(t.face_ids, ::testing::ElementsAre(11u, 9u));
    EXPECT_EQ(t.face_corner_ids[0], (std::array<std::uint64_t, 3>{12, 13, 14}));
    EXPECT_EQ(t.face_corner_ids[1], (std::array<std::uint64_t, 3>{15, 16, 17}));
    // Two triangles have six sides but share the one between vertices 2 and 5, which leaves five
    // edges. They take 18 to 22 in side order.
    ASSERT_EQ(t.edges.size(), 5u);
    EXPECT_EQ(t.edges.front(), (editable_mesh_edge{18, 1, 2}));
    EXPECT_EQ(t.next_component_id, 23u);
    EXPECT_TRUE(topology_ids_consistent(a.editable_mesh, t));
}

TEST(EditableMeshRead, SaveAndLoadKeepsEveryIdAndDropsBaseSlots) {
    object_asset a = read_snapshot(k_triangle);
    a.editable_mesh.write().vertices[0].base_position = {7, 7, 7};
    const std::string text = written(a);
    tokenizer tok(text);
    // Consumes the keyword so that the reader finds the brace next.
    ASSERT_EQ(tok.next_token(), "editable_mesh");
    object_asset b;
    project_format::read_editable_mesh(tok, b);
    // Each id was stored in the text, so the refresh after loading finds no gap and renumbers
    // nothing.
    EXPECT_EQ(b.editable_topology, a.editable_topology);
    // The base position is not written. The 7 7 7 set above is lost and 0 0 0, the vertex's own
    // position, comes back.
    EXPECT_EQ(b.editable_mesh->vertices[0].base_position, (core::vec3{0, 0, 0}));
    EXPECT_EQ(b.editable_mesh->vertices[0].color, a.editable_mesh->vertices[0].color);
    EXPECT_EQ(written(b), text);
}

TEST(EditableMeshRead, ErrorsWordForWord) {
    struct error_case {
        const char* text;
        const char* message;
    };
    // Index 3 is one past the last of three vertices. A -1 is not refused as a number but as a
    // missing vertex, since unsigned parsing wraps it to a huge index. 18446744073709551616 and
    // 4294967296 are each one more than 64 and 32 bits can hold, which gives the separate range
    // message.
    const error_case cases[] = {
        {"{ vertex { } vertex { } vertex { } face { indices 0 1 3 } }",
         "Editable mesh face references a missing vertex"},
        {"{ face { indices 0 1 -1 } }", "Editable mesh face references a missing vertex"},
        {"{ vertex { id abc } }", "line 1: id expects a whole number, found 'abc'"},
        {"{ vertex { id 18446744073709551616 } }", "line 1: id expects a whole number in range, found '18446744073709551616'"},
        {"{ face { indices 4294967296 0 0 } }", "line 1: indices expects a whole number in range, found '4294967296'"},
        {"{ face { indices x 0 0 } }", "line 1: indices expects a whole number, found 'x'"},
        {"{", "Unexpected EOF inside editable_mesh"},
        {"{ vertex { id 1", "Unexpected EOF inside editable vertex"},
        {"{ edge {", "Unexpected EOF inside editable edge"},
        {"{ face {", "Unexpected EOF inside editable face"},
        {"{ polygon }", "Unexpected editable_mesh token 'polygon'"},
        {"{ vertex { weight 1 } }", "Unexpected editable vertex token 'weight'"},
        {"{ edge { ends 1 2 } }", "Unexpected editable edge token 'ends'"},
        {"{ face { normal 0 0 1 } }", "Unexpected editable face token 'normal'"},
        {"vertex", "Expected '{' at line 1, got 'vertex'"},
        {"{ vertex x }", "Expected '{' at line 1, got 'x'"},
    };
    for (const error_case& c : cases) EXPECT_EQ(read_error(c.text), c.message) << c.text;
}

TEST(EditableMeshRead, UnsignedDecimalsReadLikeTheLibrary) {
    // Parsing follows the C library's unsigned conversion: leading blanks and a sign are accepted,
    // a minus wraps round, and reading stops at the first non-digit.
    EXPECT_EQ(project_format::parse_u64("12abc"), 12u);
    EXPECT_EQ(project_format::parse_u64("  +7"), 7u);
    EXPECT_EQ(project_format::parse_u64("-1"), 18446744073709551615u);
    EXPECT_EQ(project_format::parse_u32("-1"), 4294967295u);
    EXPECT_EQ(project_format::parse_u32("4294967295"), 4294967295u);
    // At least one digit is required; a lone sign is not enough.
    EXPECT_THROW(project_format::parse_u64(""), std::runtime_error);
    EXPECT_THROW(project_format::parse_u64("-"), std::runtime_error);
}

TEST(EditableMeshWrite, ShortIdListsWriteZerosThatReadBackFresh) {
    object_asset a;
    // Only the mesh is filled and no refresh runs, so the id lists are shorter than the vertex and
    // triangle lists. The writer has to put 0 for the absent entries instead of reading past the
    // end.
    a.editable_mesh.write().vertices.resize(3);
    a.editable_mesh.write().triangles.resize(1);
    a.editable_mesh.write().triangles[0].indices[1] = 1;
    a.editable_mesh.write().triangles[0].indices[2] = 2;
    a.editable_mesh.write().shading_model = 9;
    const std::string text = written(a);
    EXPECT_NE(text.find("        id 0\n        logical_id 0\n"), std::string::npos);
    EXPECT_NE(text.find("        corners 0 0 0\n"), std::string::npos);
    EXPECT_NE(text.find("      shading_model default_model\n"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("    editable_mesh {\n      next_component_id 1\n", 0), 0u);

    tokenizer tok(text);
    tok.next_token();
    object_asset b;
    project_format::read_editable_mesh(tok, b);
    // The zeros read back as missing ids, and the counter of 1 hands out 1, 2, 3 before the
    // logical ids begin at 4.
    EXPECT_THAT(b.editable_topology->vertex_ids, ::testing::ElementsAre(1u, 2u, 3u));
    // All three vertices sit at the origin: one logical id.
    EXPECT_THAT(b.editable_topology->logical_ids, ::testing::ElementsAre(4u, 4u, 4u));
}

// The three positions differ, so each vertex gets a logical id of its own. The first index relies
// on its default of 0.
renderer::mesh one_triangle() {
    renderer::mesh m;
    m.vertices.resize(3);
    m.vertices[1].position = {1, 0, 0};
    m.vertices[2].position = {0, 1, 0};
    m.triangles.resize(1);
    m.triangles[0].indices[1] = 1;
    m.triangles[0].indices[2] = 2;
    return m;
}

TEST(RefreshIds, FreshIdsInStepOrderAndIdempotent) {
    const renderer::mesh m = one_triangle();
    editable_mesh_topology t;
    // A counter of 0 has to count as 1, because 0 is reserved for a missing id.
    t.next_component_id = 0;
    refresh_topology_ids(m, t);
    EXPECT_THAT(t.vertex_ids, ::testing::ElementsAre(1u, 2u, 3u));
    EXPECT_THAT(t.logical_ids, ::testing::ElementsAre(4u, 5u, 6u));
    EXPECT_THAT(t.face_ids, ::testing::ElementsAre(7u));
    EXPECT_EQ(t.face_corner_ids[0], (std::array<std::uint64_t, 3>{8, 9, 10}));
    // Ids follow the sides in triangle order, (1, 2), (2, 3), (3, 1), as 11, 12, 13, but the list
    // is sorted by vertex pair. That puts 13 before 12.
    EXPECT_THAT(t.edges, ::testing::ElementsAre(editable_mesh_edge{11, 1, 2}, editable_mesh_edge{13, 1, 3},
                                                editable_mesh_edge{12, 2, 3}));
    EXPECT_EQ(t.next_component_id, 14u);
    // A second run must change nothing, since loading also refreshes and would otherwise renumber
    // a saved mesh.
    const editable_mesh_topology before = t;
    refresh_topology_ids(m, t);
    EXPECT_EQ(t, before);
}

TEST(RefreshIds, StoredEdgesLaterKeyWinsIncompleteOnesAreIgnored) {
    const renderer::mesh m = one_triangle();
    editable_mesh_topology t;
    t.vertex_ids = {1, 2, 3};
    t.logical_ids = {4, 5, 6};
    t.face_ids = {7};
    t.face_corner_ids = {{8, 9, 10}};
    // One above the highest corner id. The 51 expected below can therefore come only from stored
    // edge 50; had the ignored 90 counted, fresh ids would start at 91.
    t.next_component_id = 11;
    t.edges = {
        {40, 2, 1},   // key (1, 2), replaced below by the later edge with the same key
        {30, 1, 2},   // (1, 2) keeps 30
        {90, 0, 3},   // an end of 0: ignored, does not raise the counter
        {0, 2, 3},    // an id of 0: ignored
        {50, 7, 8},   // joins no side of a face: dropped, but its id still raises the counter
    };
    refresh_topology_ids(m, t);
    // Sides in triangle order: (1,2) stored -> 30, (2,3) fresh -> 51, (3,1) fresh -> 52; listed by key.
    EXPECT_THAT(t.edges, ::testing::ElementsAre(editable_mesh_edge{30, 1, 2}, editable_mesh_edge{52, 1, 3},
                                                editable_mesh_edge{51, 2, 3}));
    EXPECT_EQ(t.next_component_id, 53u);
}

TEST(RefreshIds, SidesWithAnIndexPastTheVertexIdsAreSkipped) {
    // Not reachable through the reader (it rejects such faces), but the refresh is public.
    renderer::mesh m = one_triangle();
    m.triangles.push_back(m.triangles[0]);
    // The second triangle is now 0, 1, 7. With three vertex ids, sides (1, 7) and (7, 0) have no
    // id at one end.
    m.triangles[1].indices[2] = 7;
    editable_mesh_topology t;
    refresh_topology_ids(m, t);
    // Face 2 adds only its (0, 1) side, which face 1 already has.
    EXPECT_EQ(t.edges.size(), 3u);
    // The face still gets an id although two of its sides were skipped.
    EXPECT_EQ(t.face_ids.size(), 2u);
}

TEST(TopologyConsistency, RefreshedIsConsistentAndEachFlawIsFound) {
    const renderer::mesh m = one_triangle();
    editable_mesh_topology good;
    // Gives vertices 1 to 3, logical ids 4 to 6, face 7, corners 8 to 10, edges 11 to 13 and
    // counter 14. Each row below breaks one rule of this state.
    refresh_topology_ids(m, good);
    EXPECT_TRUE(topology_ids_consistent(m, good));

    struct flaw {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*apply)(editable_mesh_topology&);
    };
    const flaw flaws[] = {
        {"short vertex list", [](editable_mesh_topology& t) { t.vertex_ids.pop_back(); }},
        {"zero face id", [](editable_mesh_topology& t) { t.face_ids[0] = 0; }},
        {"corner repeats a vertex id", [](editable_mesh_topology& t) { t.face_corner_ids[0][1] = t.vertex_ids[0]; }},
        {"logical id equals a face id", [](editable_mesh_topology& t) { t.logical_ids[2] = t.face_ids[0]; }},
        {"zero logical id", [](editable_mesh_topology& t) { t.logical_ids[0] = 0; }},
        {"edge id repeats a corner id", [](editable_mesh_topology& t) { t.edges[0].id = t.face_corner_ids[0][0]; }},
        {"edge to a missing vertex", [](editable_mesh_topology& t) { t.edges[0].vertex_b = 99; }},
        {"stale extra edge", [](editable_mesh_topology& t) { t.edges.push_back({50, 1, 1}); }},
        {"missing edge", [](editable_mesh_topology& t) { t.edges.pop_back(); }},
        {"zero counter", [](editable_mesh_topology& t) { t.next_component_id = 0; }},
    };
    for (const flaw& f : flaws) {
        // Starting from a new copy keeps one flaw from hiding whether the next is found.
        editable_mesh_topology t = good;
        f.apply(t);
        EXPECT_FALSE(topology_ids_consistent(m, t)) << f.what;
    }
    // Coincident vertices may share a logical id.
    renderer::mesh welded = one_triangle();
    // The fourth vertex belongs to no triangle, so it adds no edge. Sharing is allowed among
    // logical ids only; the flaws above show that a logical id equal to a face id is refused.
    welded.vertices.push_back(welded.vertices[0]);
    editable_mesh_topology shared;
    refresh_topology_ids(welded, shared);
    EXPECT_EQ(shared.logical_ids[3], shared.logical_ids[0]);
    EXPECT_TRUE(topology_ids_consistent(welded, shared));
}

TEST(RefreshIds, NanNeverSharesAndCounterSaturates) {
    renderer::mesh m;
    m.vertices.resize(2);
    m.vertices[0].position = {std::nanf(""), 0, 0};
    m.vertices[1].position = {std::nanf(""), 0, 0};
    editable_mesh_topology t;
    t.next_component_id = 0;  // counts as 1
    refresh_topology_ids(m, t);
    // NaN compares unequal to itself, so two NaN positions never match and each vertex gets its
    // own logical id after vertex ids 1 and 2.
    EXPECT_THAT(t.logical_ids, ::testing::ElementsAre(3u, 4u));

    // -0 and +0 are the same position.
    m.vertices[0].position = {-0.0f, 1, 2};
    m.vertices[1].position = {0.0f, 1, 2};
    editable_mesh_topology fresh;
    refresh_topology_ids(m, fresh);
    // Holds because the two zeros compare equal; a key built from the raw bits would keep these
    // vertices apart.
    EXPECT_EQ(fresh.logical_ids[0], fresh.logical_ids[1]);

    editable_mesh_topology huge;
    // The first id is already the largest 64-bit value. One more would overflow to 0, so the
    // counter stays at the top.
    huge.vertex_ids = {18446744073709551615u, 0};
    refresh_topology_ids(m, huge);
    EXPECT_EQ(huge.next_component_id, 18446744073709551615u);
}

TEST(RefreshIds, NeverHandsOutAnIdAlreadyPresent) {
    const renderer::mesh m = one_triangle();
    const std::uint64_t top = 18446744073709551615u;
    // Each row gives a starting counter and partial vertex ids, then the ids, face id and counter
    // expected after the refresh.
    struct row {
        const char* what;
        std::uint64_t counter;
        std::vector<std::uint64_t> vertex_ids;
        std::vector<std::uint64_t> expected_vertex_ids;
        std::uint64_t expected_face_id;
        std::uint64_t expected_counter;
    };
    // Traced for the first row: vertices take 1 and 3, logical ids 4 to 6, the face 7, corners 8
    // to 10 and edges 11 to 13, leaving 14. In the second, fresh ids run from 1 to 12 with the
    // face at 6, yet the counter remains at the top.
    const row rows[] = {
        // A stored counter of 1 below a present id 2: vertex 1 skips 2.
        {"counter too low", 1, {0, 0, 2}, {1, 3, 2}, 7, 14},
        // Saturated: the top id is present and fresh ids wrap round to 1, 2, ...
        {"counter saturated", top, {top, 0, 0}, {top, 1, 2}, 6, top},
        {"counter sound", 20, {0, 0, 5}, {20, 21, 5}, 25, 32},
    };
    for (const row& r : rows) {
        editable_mesh_topology t;
        t.next_component_id = r.counter;
        // Only the vertex ids are preset; the refresh has to grow the other lists to fit the mesh.
        t.vertex_ids = r.vertex_ids;
        refresh_topology_ids(m, t);
        EXPECT_EQ(t.vertex_ids, r.expected_vertex_ids) << r.what;
        EXPECT_THAT(t.face_ids, ::testing::ElementsAre(r.expected_face_id)) << r.what;
        EXPECT_EQ(t.next_component_id, r.expected_counter) << r.what;
        // Catches duplicates among logical, corner and edge ids, which the comparisons above do
        // not look at.
        EXPECT_TRUE(topology_ids_consistent(m, t)) << r.what;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine
