#pragma once

// The project text format: nested blocks of "keyword { key values... }".
//
// Reading a block (the caller has consumed the keyword):
//
//   my_record read_my_record(tokenizer& tok) {
//       my_record r;                                   // defaults
//       read_block(tok, "my_record", [&](const std::string& key) {
//           if (key == "id") r.id = read_text(tok);
//           else if (key == "time") r.time = read_double(tok);
//           else if (key == "keyframe") r.keys.push_back(read_my_key(tok));
//           else return false;                         // "Unexpected my_record token '{}'"
//           return true;
//       });
//       return r;                                      // a throw leaves nothing half-built outside
//   }
//
// Writing a block at some level of an outer writer `w`:
//
//   void write_my_record(const block_writer& w, const my_record& r) {
//       block_writer b = w.open("my_record");          // "my_record {" at w's level
//       b.text("id", r.id);                            // lines one level deeper
//       b.time("time", r.time);
//       for (const auto& k : r.keys) write_my_key(b, k);
//       b.close();                                     // "}" back at w's level
//   }
//
// Top level: tokenizer tok(text); expect_token(tok, "project"); read the
// block; then expect_end_of_text(tok).
// Errors are std::runtime_error with the format's messages.

#include "engine/project/format_block.h"
#include "engine/project/format_enums.h"
#include "engine/project/format_tokenizer.h"
#include "engine/project/format_values.h"
