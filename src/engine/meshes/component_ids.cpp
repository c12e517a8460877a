/*
 * Hands out component ids and turns ids named by a caller into mesh indices. The resolve functions
 * scan the topology's id lists, which run parallel to the vertices and faces, and append the ids
 * they could not match to unresolved. Allocation rests on one counter stored in the topology;
 * component_id_source draws from that same counter and adds a set of taken ids once the counter
 * could repeat one.
 */
#include "engine/meshes/component_ids.h"

#include <algorithm>
#include <limits>

namespace velmar::gamedev::engine::assets {

std::uint64_t allocate_component_id(editable_mesh_topology& topology) {
    std::uint64_t id = topology.next_component_id;
    // 0 is never handed out; resolve_vertex_targets relies on it not naming a shared point.
    if (id == 0) id = 1;
    topology.next_component_id = id + 1;  // wraps to 0, which the next call reads as 1
    return id;
}

void fit_topology(const renderer::mesh& mesh, editable_mesh_topology& topology) {
    // Only lengths are compared, so lists of the right size keep their ids whatever they hold.
    if (topology.vertex_ids.size() != mesh.vertices.size() || topology.logical_ids.size() != mesh.vertices.size() ||
        topology.face_ids.size() != mesh.triangles.size() || topology.face_corner_ids.size() != mesh.triangles.size()) {
        refresh_topology_ids(mesh, topology);
    }
}

id_list parse_sorted_id_list(const std::string& text) {
    id_list ids;
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    std::size_t start = 0;
    // The bound is inclusive, so empty text or a trailing comma gives one last empty piece, which
    // is dropped for having no digits; start then passes the size and ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::size_t i = start;
        // strtoull's blanks: space, \t, \n, \v, \f, \r.
        while (i < end && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
        bool negative = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        const std::size_t first_digit = i;
        std::uint64_t value = 0;
        bool overflow = false;
        for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
            const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
            // Tests before multiplying, as the product itself would wrap. At value
            // 1844674407370955161 a digit 5 just fits the largest 64-bit number, while a 6
            // overflows. The remaining digits are still read, but the piece is dropped.
            if (value > (top - digit) / 10) overflow = true;
            if (!overflow) value = value * 10 + digit;
        }
        // A minus sign wraps as unsigned, so "-1" gives the largest value. Text after the digits
        // is ignored: "12abc" gives 12.
        if (i != first_digit && !overflow) ids.push_back(negative ? 0 - value : value);
        start = end + 1;
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

namespace {

// Appends without clearing, so ids already in unresolved stay. Callers pass sorted, unique
// targets, which reports each missing id once per call.
void append_missing(const id_list& targets, const std::unordered_set<std::uint64_t>& found, id_list& unresolved) {
    for (std::uint64_t id : targets) {
        if (found.count(id) == 0) unresolved.push_back(id);
    }
}

}  // namespace

id_list resolve_face_targets(const editable_mesh_topology& topology, const id_list& targets, id_list& unresolved) {
    const std::unordered_set<std::uint64_t> wanted(targets.begin(), targets.end());
    std::unordered_set<std::uint64_t> found;
    id_list faces;
    // Walks the faces, not the targets, so the result is ascending and a shared id selects each
    // face that has it: face ids {10, 20, 10} with targets {10, 30} give faces {0, 2} and leave 30
    // unresolved.
    for (std::size_t i = 0; i < topology.face_ids.size(); ++i) {
        if (wanted.count(topology.face_ids[i]) != 0) {
            faces.push_back(i);
            found.insert(topology.face_ids[i]);
        }
    }
    std::vector<std::uint64_t> sorted(targets.begin(), targets.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    append_missing(sorted, found, unresolved);
    return faces;
}

id_list resolve_vertex_targets(const renderer::mesh& mesh, const editable_mesh_topology& topology,
                               const std::string& component, const id_list& targets, id_list& unresolved) {
    const std::size_t vertex_count = mesh.vertices.size();
    // Targets are not looked at here, and none is reported as unresolved.
    if (component == "object") {
        id_list all(vertex_count);
        for (std::size_t i = 0; i < vertex_count; ++i) all[i] = i;
        return all;
    }
    const std::unordered_set<std::uint64_t> wanted(targets.begin(), targets.end());
    std::unordered_set<std::uint64_t> found;
    std::vector<char> selected(vertex_count, 0);
    const std::size_t logical_count = std::min(vertex_count, topology.logical_ids.size());
    const std::size_t id_count = std::min(vertex_count, topology.vertex_ids.size());

    if (component == "vertex") {
        for (std::size_t i = 0; i < logical_count; ++i) {
            // Vertex targets are matched against logical ids, not against vertex_ids.
            if (wanted.count(topology.logical_ids[i]) != 0) {
                selected[i] = 1;
                found.insert(topology.logical_ids[i]);
            }
        }
    } else if (component == "corner") {
        const std::size_t faces = std::min(mesh.triangles.size(), topology.face_corner_ids.size());
        for (std::size_t f = 0; f < faces; ++f) {
            for (int c = 0; c < 3; ++c) {
                const std::uint64_t id = topology.face_corner_ids[f][c];
                const std::uint32_t v = mesh.triangles[f].indices[c];
                // A corner on a vertex past the mesh is not marked as found, so its id ends up
                // unresolved.
                if (wanted.count(id) != 0 && v < vertex_count) {
                    selected[v] = 1;
                    found.insert(id);
                }
            }
        }
    } else if (component == "edge") {
        std::unordered_set<std::uint64_t> ends;
        for (const editable_mesh_edge& e : topology.edges) {
            if (wanted.count(e.id) == 0) continue;
            found.insert(e.id);
            // Edge ends are matched against vertex_ids below, unlike vertex targets. The edge
            // counts as found even if no vertex carries either end.
            ends.insert(e.vertex_a);
            ends.insert(e.vertex_b);
        }
        if (!ends.empty()) {
            for (std::size_t i = 0; i < id_count; ++i) {
                if (ends.count(topology.vertex_ids[i]) != 0) selected[i] = 1;
            }
        }
    } else if (component == "face") {
        // The misses are thrown away here because the common step at the end reports them; passing
        // unresolved would list them twice.
        id_list ignored;
        for (std::uint64_t f : resolve_face_targets(topology, targets, ignored)) {
            if (f >= mesh.triangles.size()) continue;
            for (std::uint32_t v : mesh.triangles[f].indices) {
                if (v < vertex_count) selected[v] = 1;
            }
            found.insert(topology.face_ids[f]);
        }
    }

    // A selected point moves with all of its split copies.
    std::unordered_set<std::uint64_t> logical;
    for (std::size_t i = 0; i < logical_count; ++i) {
        // Logical id 0 links nothing. With logical ids {5, 0, 5, 0} and vertices 0 and 1 selected,
        // vertex 2 joins through id 5 but vertex 3 stays out.
        if (selected[i] && topology.logical_ids[i] != 0) logical.insert(topology.logical_ids[i]);
    }
    if (!logical.empty()) {
        for (std::size_t i = 0; i < logical_count; ++i) {
            if (logical.count(topology.logical_ids[i]) != 0) selected[i] = 1;
        }
    }
    id_list sorted(targets.begin(), targets.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // An unknown component name has found nothing by now, so all its targets become unresolved.
    append_missing(sorted, found, unresolved);

    id_list out;
    for (std::size_t i = 0; i < vertex_count; ++i) {
        if (selected[i]) out.push_back(i);
    }
    return out;
}

void component_id_source::reserve_present() {
    guarded_ = true;
    for_each_component_id(topology_, [this](std::uint64_t id) { taken_.insert(id); });
}

std::uint64_t component_id_source::next() {
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    // The check runs once, at the first request. With 40 as the highest id present, a counter of
    // 41 is used directly, while 40 or less switches to skipping taken ids for the rest of this
    // object's life.
    if (!checked_) {
        checked_ = true;
        std::uint64_t highest = 0;
        for_each_component_id(topology_, [&highest](std::uint64_t id) { highest = std::max(highest, id); });
        const std::uint64_t counter = topology_.next_component_id == 0 ? 1 : topology_.next_component_id;
        if (counter <= highest) reserve_present();
    }
    if (!guarded_) {
        const std::uint64_t id = allocate_component_id(topology_);
        // Wrapping past the top: from now on the low ids may be taken.
        if (id == top) {
            reserve_present();
            // The caller has not stored this id yet, so the scan just made cannot have seen it.
            taken_.insert(id);
        }
        return id;
    }
    std::uint64_t id = allocate_component_id(topology_);
    while (taken_.count(id) != 0) id = allocate_component_id(topology_);
    // Recording each id handed out keeps it from coming back if the counter wraps again.
    taken_.insert(id);
    return id;
}

}  // namespace velmar::gamedev::engine::assets
