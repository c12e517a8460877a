/*
 * Keeps stable ids for the vertices, faces, corners and edges of an editable mesh, and stores the
 * mesh with those ids as a text block. The id lists run parallel to the mesh's vertices and
 * triangles, and 0 marks a slot with no id yet. Reading gathers the block into local values,
 * checks the face indices, then calls refresh_topology_ids to fill empty slots and rebuild the
 * edges. Writing goes through a buffer and puts 0 where an id list is too short, which a later
 * read fills in. topology_ids_consistent tests the finished state without changing it.
 */
#include "engine/project/editable_mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "engine/project/project_format.h"

namespace velmar::gamedev::engine {

namespace {

// Hands out fresh ids and notes stored ones. A stored counter that is too low,
// or one saturated at the largest value, must not hand out an id that is
// already present: those are skipped (a sound counter never meets one, so
// its ids come out as before).
class id_counter {
public:
    // Starts at 1 at the lowest, because 0 stands for an empty slot. The present ids are first
    // scanned for their highest value, and the set of them is built only if the counter cannot be
    // relied on.
    id_counter(std::uint64_t start, const editable_mesh_topology& topology, std::size_t fresh_bound)
        : next_(start == 0 ? 1 : start) {
        std::uint64_t highest = 0;
        auto scan = [&highest](std::uint64_t id) { highest = std::max(highest, id); };
        for_each_component_id(topology, scan);
        // Sound: the counter is past every present id and cannot reach the top while filling.
        constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
        // With a highest id of 49 and room for 20 fresh ones, a counter of 50 is sound and take()
        // can simply count up. A counter of 10 is not, so each id it hands out is looked up first.
        if (next_ > highest && top - next_ > fresh_bound) return;
        checked_ = true;
        for_each_component_id(topology, [this](std::uint64_t id) { present_.insert(id); });
    }

    // A seen id pushes the counter past it (saturating: ids are never reused by wrapping to 0).
    void see(std::uint64_t id) {
        // With the counter at 5, seeing 9 moves it to 10, and seeing 3 leaves it alone.
        if (id >= next_) next_ = id == std::numeric_limits<std::uint64_t>::max() ? id : id + 1;
    }
    std::uint64_t take() {
        // No lookup is needed here: the constructor found the counter above the present ids, and
        // see() keeps it above those it is shown.
        if (!checked_) {
            const std::uint64_t id = next_;
            ++next_;
            return id;
        }
        // Search upwards from the counter, wrapping past the top to 1, for an id nobody holds.
        std::uint64_t id = next_;
        while (id == 0 || present_.count(id) != 0) ++id;
        // Needed once the search has wrapped: the counter then stays at the largest value, and the
        // next search starts there again. Without this entry it would hand out the same low id
        // twice.
        present_.insert(id);
        if (id >= next_) next_ = id == std::numeric_limits<std::uint64_t>::max() ? id : id + 1;
        return id;
    }
    // A stored id is kept as it is; only an empty slot gets a fresh one.
    void fill(std::uint64_t& slot) {
        if (slot != 0) {
            see(slot);
        } else {
            slot = take();
        }
    }
    std::uint64_t value() const { return next_; }

private:
    std::uint64_t next_;
    bool checked_ = false;
    std::unordered_set<std::uint64_t> present_;
};

// Exact position equality as a hash key: -0 and +0 compare equal, so they share a key.
struct position_key {
    std::uint32_t bits[3];
    bool operator==(const position_key&) const = default;
};

// Different positions may share a hash; the map then tells them apart with operator==.
struct position_key_hash {
    std::size_t operator()(const position_key& k) const {
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

// Both zeros map to 0, as their bit patterns differ although the floats are equal. Other values
// keep their own bits.
std::uint32_t float_key(float f) { return f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f); }

}  // namespace

// Brings the ids in line with the mesh: lists are cut or padded to its size, stored ids are kept,
// empty slots are filled and edges are rebuilt from the triangles. Vertex ids must be complete
// before the edges, which are named by them. Repeated stored ids are not looked for here;
// topology_ids_consistent does that.
void refresh_topology_ids(const renderer::mesh& mesh, editable_mesh_topology& topology) {
    const std::size_t vertex_count = mesh.vertices.size();
    const std::size_t triangle_count = mesh.triangles.size();
    // Every fresh id fills a vertex, logical, face or corner slot or names a side's edge.
    const std::size_t fresh_bound = 2 * vertex_count + 7 * triangle_count + 1;
    // The bound counts two ids per vertex and seven per triangle: one face, three corners, three
    // sides. Four vertices and two triangles give 8 + 14 + 1 = 23. The counter is built before the
    // lists are resized, so it also takes in ids that are about to be cut off.
    id_counter counter(topology.next_component_id, topology, fresh_bound);

    topology.vertex_ids.resize(vertex_count, 0);
    for (std::uint64_t& id : topology.vertex_ids) counter.fill(id);

    // The first earlier vertex at exactly this position lends its logical id (NaN never matches).
    topology.logical_ids.resize(vertex_count, 0);
    std::unordered_map<position_key, std::size_t, position_key_hash> first_at;
    first_at.reserve(vertex_count);
    for (std::size_t i = 0; i < vertex_count; ++i) {
        const core::vec3& p = mesh.vertices[i].position;
        // NaN needs its own test because the key compares bits, and two NaNs with the same bits
        // would match.
        const bool comparable = !std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z);
        const position_key key{{float_key(p.x), float_key(p.y), float_key(p.z)}};
        std::uint64_t& id = topology.logical_ids[i];
        // A stored logical id wins over the position, so vertices that have moved apart or
        // together keep the grouping they had.
        if (id != 0) {
            counter.see(id);
        } else if (auto it = comparable ? first_at.find(key) : first_at.end(); it != first_at.end()) {
            // The vertex found has a lower index, so its logical id is already filled. If vertices
            // 0 and 3 sit at the same point with empty slots and vertex 0 took 40, vertex 3 gets
            // 40 as well.
            id = topology.logical_ids[it->second];
        } else {
            id = counter.take();
        }
        // emplace does not replace an existing entry, so the first vertex at a position remains
        // the one that lends its id.
        if (comparable) first_at.emplace(key, i);
    }

    topology.face_ids.resize(triangle_count, 0);
    for (std::uint64_t& id : topology.face_ids) counter.fill(id);

    topology.face_corner_ids.resize(triangle_count, {0, 0, 0});
    for (auto& corners : topology.face_corner_ids) {
        for (std::uint64_t& id : corners) counter.fill(id);
    }

    using edge_key = std::pair<std::uint64_t, std::uint64_t>;
    // Maps each stored edge, with its ends in ascending order, to its id, so that a side finds its
    // edge whichever way the triangle runs.
    std::map<edge_key, std::uint64_t> stored;
    for (const editable_mesh_edge& e : topology.edges) {
        // An edge without an id or an end is dropped; if a triangle still has that side, it gets a
        // fresh id below.
        if (e.id == 0 || e.vertex_a == 0 || e.vertex_b == 0) continue;
        // When two stored edges join the same vertices, the later one's id is used.
        stored[{std::min(e.vertex_a, e.vertex_b), std::max(e.vertex_a, e.vertex_b)}] = e.id;
        // Runs for the stored edges before fresh edge ids are taken, so the counter is already
        // past them.
        counter.see(e.id);
    }

    std::map<edge_key, std::uint64_t> rebuilt;
    const std::size_t id_count = topology.vertex_ids.size();
    for (const renderer::triangle& t : mesh.triangles) {
        const std::uint32_t pairs[3][2] = {{t.indices[0], t.indices[1]},
                                           {t.indices[1], t.indices[2]},
                                           {t.indices[2], t.indices[0]}};
        for (const auto& pair : pairs) {
            // A side that points outside the vertex list yields no edge, which also keeps the
            // lookups below in bounds.
            if (pair[0] >= id_count || pair[1] >= id_count) continue;
            const std::uint64_t a = topology.vertex_ids[pair[0]];
            const std::uint64_t b = topology.vertex_ids[pair[1]];
            const edge_key key{std::min(a, b), std::max(a, b)};
            // A side shared by two triangles is one edge: triangles (0, 1, 2) and (2, 1, 3) have
            // six sides but five edges, given distinct vertex ids.
            if (rebuilt.count(key) != 0) continue;
            const auto old = stored.find(key);
            rebuilt.emplace(key, old != stored.end() ? old->second : counter.take());
        }
    }

    // Only sides found in the triangles come back, so edges of deleted faces disappear. The map
    // hands them over sorted by vertex ids, not in triangle order.
    topology.edges.clear();
    topology.edges.reserve(rebuilt.size());
    for (const auto& [key, id] : rebuilt) topology.edges.push_back({id, key.first, key.second});
    // Stored last, after the final take(), so the next refresh continues from there.
    topology.next_component_id = counter.value();
}

// Checks that the lists match the mesh in size, that ids are nonzero and distinct across the kinds
// of component, and that the edges are exactly the triangles' sides. It stops at the first
// failure.
bool topology_ids_consistent(const renderer::mesh& mesh, const editable_mesh_topology& topology) {
    const std::size_t vertex_count = mesh.vertices.size();
    const std::size_t face_count = mesh.triangles.size();
    if (topology.vertex_ids.size() != vertex_count || topology.logical_ids.size() != vertex_count ||
        topology.face_ids.size() != face_count || topology.face_corner_ids.size() != face_count) {
        return false;
    }
    if (topology.next_component_id == 0) return false;

    std::unordered_set<std::uint64_t> used;
    // One set serves every kind, so a face may not reuse a vertex's id either.
    auto claim = [&used](std::uint64_t id) { return id != 0 && used.insert(id).second; };
    for (std::uint64_t id : topology.vertex_ids) {
        if (!claim(id)) return false;
    }
    for (std::uint64_t id : topology.face_ids) {
        if (!claim(id)) return false;
    }
    for (const auto& corners : topology.face_corner_ids) {
        for (std::uint64_t id : corners) {
            if (!claim(id)) return false;
        }
    }
    std::unordered_set<std::uint64_t> logical;
    for (std::uint64_t id : topology.logical_ids) {
        if (id == 0) return false;
        // Vertices may share a logical id, so only its first appearance claims it. Logical ids 40,
        // 40, 41 claim 40 and 41 once each, and fail if a vertex, face or corner already holds one
        // of them.
        if (logical.insert(id).second && !claim(id)) return false;
    }

    using edge_key = std::pair<std::uint64_t, std::uint64_t>;
    const std::unordered_set<std::uint64_t> vertex_set(topology.vertex_ids.begin(), topology.vertex_ids.end());
    std::set<edge_key> edge_pairs;
    for (const editable_mesh_edge& e : topology.edges) {
        if (!claim(e.id)) return false;
        if (e.vertex_a == e.vertex_b || vertex_set.count(e.vertex_a) == 0 || vertex_set.count(e.vertex_b) == 0) {
            return false;
        }
        // Edges 5-9 and 9-5 count as the same pair, so the second is refused.
        if (!edge_pairs.insert({std::min(e.vertex_a, e.vertex_b), std::max(e.vertex_a, e.vertex_b)}).second) {
            return false;
        }
    }
    std::set<edge_key> side_pairs;
    for (const renderer::triangle& t : mesh.triangles) {
        for (int corner = 0; corner < 3; ++corner) {
            const std::uint32_t i = t.indices[corner];
            const std::uint32_t j = t.indices[(corner + 1) % 3];
            // Must come before the ids are looked up by these indices.
            if (i >= vertex_count || j >= vertex_count) return false;
            const std::uint64_t a = topology.vertex_ids[i];
            const std::uint64_t b = topology.vertex_ids[j];
            side_pairs.insert({std::min(a, b), std::max(a, b)});
        }
    }
    // Equality works both ways: a side without an edge fails, and so does an edge that no triangle
    // has. A triangle using one vertex twice also fails, since its side a-a can never be among the
    // accepted edges.
    return side_pairs == edge_pairs;
}

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

namespace {

// The digits of a stoull-style read: blanks, optional sign, digits up to the first other byte.
std::uint64_t parse_unsigned(std::string_view token, std::uint64_t max, const char* invalid, const char* range) {
    // Trailing text is ignored once a digit has been read: "12abc" gives 12, while "abc", "-" and
    // an empty token throw.
    std::size_t i = 0;
    while (i < token.size() && is_space_byte(static_cast<unsigned char>(token[i]))) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    const std::size_t first_digit = i;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        const std::uint64_t digit = static_cast<std::uint64_t>(token[i] - '0');
        // Tests before multiplying, so the sum cannot wrap unnoticed. With a max of 4294967295 and
        // a value of 429496729, a next digit of 5 still fits and 6 does not.
        if (value > (max - digit) / 10) overflow = true;
        if (!overflow) value = value * 10 + digit;
    }
    if (i == first_digit) throw value_error(invalid, "a whole number", token);
    if (overflow) throw value_error(range, "a whole number in range", token);
    // A minus wraps around within the type, as the C library's conversion does.
    if (negative && value != 0) value = max - value + 1;
    // "-1" ends up as max and "-0" stays 0. Zero is left out of the wrap because max + 1 would not
    // fit the 32-bit range.
    return value;
}

void read_vec3(tokenizer& tok, core::vec3& v) {
    float f[3];
    read_floats(tok, f, 3);
    v = {f[0], f[1], f[2]};
}

void read_uv(tokenizer& tok, renderer::texcoord& uv) {
    float f[2];
    read_floats(tok, f, 2);
    uv = {f[0], f[1]};
}

// Red goes in the lowest byte and alpha in the highest: 1, 2, 3, 4 packs to 0x04030201. unpack
// reverses this, and the two must change together.
std::uint32_t pack(const renderer::color_u8& c) {
    return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
           static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.a) << 24;
}

renderer::color_u8 unpack(std::uint32_t rgba) {
    return {static_cast<std::uint8_t>(rgba), static_cast<std::uint8_t>(rgba >> 8),
            static_cast<std::uint8_t>(rgba >> 16), static_cast<std::uint8_t>(rgba >> 24)};
}

std::uint64_t read_u64(tokenizer& tok) { return parse_u64(tok.next_token()); }

// A vertex without ids is stored with 0 in both id lists, to be filled once the whole mesh is
// read.
void read_vertex(tokenizer& tok, renderer::mesh& mesh, editable_mesh_topology& topology) {
    renderer::vertex_pcu v;
    // Used when the block has no "normal" entry.
    v.normal = {0.0f, 1.0f, 0.0f};
    std::uint64_t id = 0;
    std::uint64_t logical_id = 0;
    read_block(tok, "editable vertex", [&](const std::string& key) {
        if (key == "id") id = read_u64(tok);
        else if (key == "logical_id") logical_id = read_u64(tok);
        else if (key == "position") read_vec3(tok, v.position);
        else if (key == "normal") read_vec3(tok, v.normal);
        else if (key == "color") v.color = unpack(parse_color(tok));
        else if (key == "uv") read_uv(tok, v.uv);
        else return false;
        return true;
    });
    // The three lists grow together, so position i means the same vertex in each.
    mesh.vertices.push_back(v);
    topology.vertex_ids.push_back(id);
    topology.logical_ids.push_back(logical_id);
}

// The edge is taken as it stands, even if its ends are unknown; refresh_topology_ids later keeps
// its id only if a triangle has that side.
void read_edge(tokenizer& tok, editable_mesh_topology& topology) {
    editable_mesh_edge e;
    read_block(tok, "editable edge", [&](const std::string& key) {
        if (key == "id") {
            e.id = read_u64(tok);
        } else if (key == "vertices") {
            e.vertex_a = read_u64(tok);
            e.vertex_b = read_u64(tok);
        } else {
            return false;
        }
        return true;
    });
    topology.edges.push_back(e);
}

void read_face(tokenizer& tok, renderer::mesh& mesh, editable_mesh_topology& topology) {
    renderer::triangle t;
    std::uint64_t id = 0;
    std::array<std::uint64_t, 3> corners{0, 0, 0};
    read_block(tok, "editable face", [&](const std::string& key) {
        if (key == "id") {
            id = read_u64(tok);
        } else if (key == "corners") {
            for (std::uint64_t& c : corners) c = read_u64(tok);
        } else if (key == "indices") {
            // The range is not checked here because vertices may still follow this face in the
            // block; read_editable_mesh checks when all are in.
            for (std::uint32_t& index : t.indices) index = parse_u32(tok.next_token());
        } else if (key == "alpha") {
            // Only the low 8 bits are kept: 256 becomes 0 and -1 becomes 255.
            t.alpha = static_cast<std::uint8_t>(static_cast<std::uint32_t>(read_int(tok)));
        } else if (key == "double_sided") {
            t.double_sided = read_bool(tok) ? 1 : 0;
        } else if (key == "material_slot") {
            // Only the low 16 bits are kept, so 65536 becomes slot 0.
            t.material_slot = static_cast<std::uint16_t>(static_cast<std::uint32_t>(read_int(tok)));
        } else {
            return false;
        }
        return true;
    });
    mesh.triangles.push_back(t);
    topology.face_ids.push_back(id);
    topology.face_corner_ids.push_back(corners);
}

}  // namespace

std::uint64_t parse_u64(std::string_view token) {
    return parse_unsigned(token, std::numeric_limits<std::uint64_t>::max(), "invalid stoull argument",
                          "stoull argument out of range");
}

// The limit is applied while parsing, so the cast drops no bits: 4294967296 throws instead of
// becoming 0.
std::uint32_t parse_u32(std::string_view token) {
    return static_cast<std::uint32_t>(parse_unsigned(token, std::numeric_limits<std::uint32_t>::max(),
                                                     "invalid stoul argument", "stoul argument out of range"));
}

// Works on local values and moves them out at the end, so a throw while parsing or checking leaves
// the caller's mesh and topology as they were.
void read_editable_mesh(tokenizer& tok, renderer::mesh& mesh, editable_mesh_topology& topology) {
    renderer::mesh m;
    editable_mesh_topology top;
    read_block(tok, "editable_mesh", [&](const std::string& key) {
        if (key == "next_component_id") top.next_component_id = read_u64(tok);
        else if (key == "shading_model") m.shading_model = parse_shading_model(tok.next_token());
        else if (key == "fake_phong_intensity") m.fake_phong_intensity = read_float(tok);
        else if (key == "fake_phong_per_pixel") m.fake_phong_per_pixel = read_bool(tok);
        else if (key == "material_texture_id") m.material_texture_ids.push_back(read_text(tok));
        else if (key == "vertex") read_vertex(tok, m, top);
        else if (key == "edge") read_edge(tok, top);
        else if (key == "face") read_face(tok, m, top);
        else return false;
        return true;
    });
    const std::size_t count = m.vertices.size();
    // Waits for the end of the block, when the vertex count is final. Without it, later users of
    // the mesh could index past the vertices.
    for (const renderer::triangle& t : m.triangles) {
        if (t.indices[0] >= count || t.indices[1] >= count || t.indices[2] >= count) {
            throw std::runtime_error("Editable mesh face references a missing vertex");
        }
    }
    m.update_bounds();
    // Runs after the index check and before the moves, as it needs the complete mesh to fill ids
    // and rebuild the edges.
    refresh_topology_ids(m, top);
    mesh = std::move(m);
    topology = std::move(top);
}

namespace {

// Snapshots hold hundreds of thousands of components: their lines are formatted
// into one buffer and handed to the stream in large pieces.
class line_buffer {
public:
    // Each level is two spaces, so level 2 starts with four.
    line_buffer(std::ostream& out, int level) : out_(out), indent_(static_cast<std::size_t>(level) * 2, ' ') {}
    // Hands over whatever is left in the buffer; until then the stream may lack the end of the
    // text.
    ~line_buffer() { flush(); }

    line_buffer& open(std::string_view keyword) {
        begin_line();
        append(keyword);
        append(" {\n");
        indent_ += "  ";
        return *this;
    }
    // Must pair with an earlier open(), whose two spaces it takes off before writing the brace, so
    // that the brace lines up with the keyword.
    void close() {
        indent_.resize(indent_.size() - 2);
        begin_line();
        append("}\n");
        // Checked only when a block closes, so the buffer can pass 65536 bytes by about one block
        // before it is emptied.
        if (buffer_.size() > (1u << 16)) flush();
    }
    // Puts one space before each value: the key "vertices" with ids 5 and 9 becomes "vertices 5
    // 9".
    template <typename... Values>
    void line(std::string_view key, const Values&... values) {
        begin_line();
        append(key);
        (append_value(values), ...);
        buffer_.push_back('\n');
    }

private:
    void begin_line() { append(indent_); }
    void append(std::string_view text) { buffer_.append(text.data(), text.data() + text.size()); }
    void append_value(std::string_view text) {
        buffer_.push_back(' ');
        append(text);
    }
    void append_value(const std::string& text) { append_value(std::string_view(text)); }
    // Without this overload a plain C string could convert to either string type, and the call
    // would be ambiguous.
    void append_value(const char* text) { append_value(std::string_view(text)); }
    void append_value(float value) { append_value(format_float(value)); }
    void append_value(std::uint64_t value) {
        buffer_.push_back(' ');
        fmt::format_to(std::back_inserter(buffer_), "{}", value);
    }
    // Clearing after the write keeps the next flush from sending the same text again.
    void flush() {
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }

    std::ostream& out_;
    std::string indent_;
    fmt::memory_buffer buffer_;
};

}  // namespace

// Writes the header entries, then vertices, edges and faces. Vertex order has to match the mesh,
// because the faces refer to vertices by position, not by id.
void write_editable_mesh(std::ostream& out, const renderer::mesh& mesh, const editable_mesh_topology& topology,
                         int level) {
    line_buffer b(out, level);
    b.open("editable_mesh");
    b.line("next_component_id", topology.next_component_id);
    b.line("shading_model", shading_model_name(mesh.shading_model));
    b.line("fake_phong_intensity", mesh.fake_phong_intensity);
    b.line("fake_phong_per_pixel", format_bool(mesh.fake_phong_per_pixel));
    for (const std::string& id : mesh.material_texture_ids) b.line("material_texture_id", quote(id));

    // A mesh whose ids were not refreshed may have shorter id lists; the missing ones are written
    // as 0, which reading treats as empty.
    auto id_at = [](const std::vector<std::uint64_t>& ids, std::size_t i) -> std::uint64_t {
        return i < ids.size() ? ids[i] : 0;
    };
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const renderer::vertex_pcu& v = mesh.vertices[i];
        b.open("vertex");
        b.line("id", id_at(topology.vertex_ids, i));
        b.line("logical_id", id_at(topology.logical_ids, i));
        b.line("position", v.position.x, v.position.y, v.position.z);
        b.line("normal", v.normal.x, v.normal.y, v.normal.z);
        b.line("color", format_color(pack(v.color)));
        b.line("uv", v.uv.u, v.uv.v);
        b.close();
    }
    for (const editable_mesh_edge& e : topology.edges) {
        b.open("edge");
        b.line("id", e.id);
        b.line("vertices", e.vertex_a, e.vertex_b);
        b.close();
    }
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
        const renderer::triangle& t = mesh.triangles[i];
        // Same rule as id_at, for the three corners together.
        const std::array<std::uint64_t, 3> corners =
            i < topology.face_corner_ids.size() ? topology.face_corner_ids[i] : std::array<std::uint64_t, 3>{0, 0, 0};
        b.open("face");
        b.line("id", id_at(topology.face_ids, i));
        b.line("corners", corners[0], corners[1], corners[2]);
        // Widened to 64 bits because append_value takes float or 64-bit integers, and a narrower
        // integer would fit both equally well and not compile.
        b.line("indices", std::uint64_t{t.indices[0]}, std::uint64_t{t.indices[1]}, std::uint64_t{t.indices[2]});
        b.line("alpha", std::uint64_t{t.alpha});
        b.line("double_sided", format_bool(t.double_sided != 0));
        b.line("material_slot", std::uint64_t{t.material_slot});
        b.close();
    }
    b.close();
}

}  // namespace velmar::gamedev::engine::project_format
