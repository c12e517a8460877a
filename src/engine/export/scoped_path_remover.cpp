/*
 * Cleans up on scope exit by the path's own type, read with lstat, so a link to a folder is
 * unlinked and its target kept.
 */
#include "engine/export/scoped_path_remover.h"

#include <sys/stat.h>
#include <unistd.h>

#include "engine/export/remove_tree.h"

namespace velmar::gamedev::engine::demo_export {

scoped_path_remover::~scoped_path_remover() {
    if (path_.empty()) return;
    struct stat info {};
    if (::lstat(path_.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode))
        resource_archive::remove_tree(path_);
    else
        ::unlink(path_.c_str());
}

}  // namespace velmar::gamedev::engine::demo_export
