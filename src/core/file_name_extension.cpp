#include "core/file_name_extension.h"

#include <string>

namespace velmar::gamedev::core {

std::filesystem::path with_extension(const std::filesystem::path& file, std::string_view extension) {
    if (extension.empty() || !file.has_filename()) return file;
    const std::string name = file.filename().string();
    if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        return file;
    std::filesystem::path out = file;
    out += std::string(extension);
    return out;
}

}  // namespace velmar::gamedev::core
