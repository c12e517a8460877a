#pragma once

namespace velmar::gamedev::engine {

struct project;

// Gives every key that shares its identity with an earlier key of the same list a fresh one, so that each
// list names its keys apart (records built by copying one key, a copy no command told apart). Lists whose
// keys are already apart are only read, so they stay shared with the snapshots that hold them.
void make_key_identities_distinct(project& p);

}  // namespace velmar::gamedev::engine
