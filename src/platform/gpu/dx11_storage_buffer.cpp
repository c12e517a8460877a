/*
 * Owns one GL buffer of fixed size whose contents can be rewritten from the front. Creating again
 * releases the former buffer first, and the members are set only once GL has accepted the storage.
 */
#include "platform/gpu/dx11_storage_buffer.h"

#include "platform/gpu/dx11_device.h"
#include "platform/gpu/gl_api.h"

namespace velmar::gamedev::runtime {

dx11_storage_buffer::~dx11_storage_buffer() { release(); }

bool dx11_storage_buffer::create(const dx11_device& dev, std::size_t bytes) {
    release();
    if (!dev.usable() || bytes == 0) return false;
    // Rounds up to whole 16-byte rows: 1 becomes 16, 16 stays 16 and 100 becomes 112.
    const std::size_t rounded = (bytes + 15) / 16 * 16;
    GLuint name = 0;
    bool ok = false;
    dev.run([&] {
        glGetError();
        glCreateBuffers(1, &name);
        // The storage cannot be resized afterwards, and without the dynamic flag GL would refuse
        // the glNamedBufferSubData call in update.
        glNamedBufferStorage(name, static_cast<GLsizeiptr>(rounded), nullptr, GL_DYNAMIC_STORAGE_BIT);
        ok = glGetError() == GL_NO_ERROR;
        if (!ok) glDeleteBuffers(1, &name);
    });
    if (!ok) return false;
    device = &dev;
    size = rounded;
    buffer = name;
    return true;
}

void dx11_storage_buffer::release() {
    if (device != nullptr && buffer != 0) {
        const GLuint name = buffer;
        device->run([&] { glDeleteBuffers(1, &name); });
    }
    device = nullptr;
    size = 0;
    buffer = 0;
}

bool dx11_storage_buffer::update(const void* data, std::size_t bytes) {
    if (!created() || data == nullptr || bytes > size) return false;
    if (bytes == 0) return true;
    bool ok = false;
    const bool ran = device->run([&] {
        glGetError();
        glNamedBufferSubData(buffer, 0, static_cast<GLsizeiptr>(bytes), data);
        ok = glGetError() == GL_NO_ERROR;
    });
    return ran && ok;
}

}  // namespace velmar::gamedev::runtime
